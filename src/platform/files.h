// Text files in the working directory: what a name is, a streaming byte reader that never
// hangs on a pipe or device, a line writer on a new plain file of its own, a whole-file write
// that replaces its target at once, rename, remove and German reasons for system errors.
// Built on the system's own calls (platform/posix, platform/windows), so the logic and its tests
// need no toolkit. Paths are the system's bytes on POSIX and UTF-8 on Windows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"
#include "text/byte_source.h"

namespace kanalkit {

bool FileExists(const std::string& path);
// A plain file (after links): a device or a pipe read as a text file would never end.
bool IsRegularFile(const std::string& path);

// What a name itself is; a link is reported as a link, never as what it points to.
enum class NameKind { Missing, PlainFile, Link, Folder, Fifo, Device, Other };
NameKind KindOfName(const std::string& path);

// A pseudo error number for a name that is no plain file (a folder, pipe or device); no
// system error has this number.
inline constexpr int ErrorNotPlainFile = -1;

// Two names of one file (hard links of it, or one name twice); false when either is missing.
// A link counts as itself (Links::AsNames) or as what it points to (Links::Followed).
enum class Links { AsNames, Followed };
bool IsSameFile(const std::string& first, const std::string& second, Links links);

// What stands under a name now, as a text that changes whenever the name is given to another
// file or the file is written (system, file number, size, last change); empty when missing.
// A link is taken as itself.
std::string NameIdentity(const std::string& path);
// The local time of the name's last change as YYYY-MM-DD-HHMM, or the time now when unknown.
std::string ModificationStamp(const std::string& path);
// The names in the working directory (no "." or ".."), in no particular order.
std::vector<std::string> NamesInWorkingFolder();

// Renames within the working directory, replacing a name "to" that exists (a link there is
// replaced, not followed). A link moves with its name; nothing is opened or written, and in
// one folder it cannot run out of space.
SystemResult RenameName(const std::string& from, const std::string& to);
// Removes the name; for a link the link itself, never its target.
SystemResult RemoveName(const std::string& path);
// Replaces the file with the content at once: written to a new temporary file beside it, put
// on disk, then renamed over it. Whatever the name was (a link, a pipe, a hard link to a
// user's file) nothing is written through it. On a failure the temporary file is removed and
// the target is as before.
SystemResult WriteFileAtomically(const std::string& path, std::string_view content);

// A file read in blocks: memory stays small whatever the file's size.
class InputFile : public ByteSource {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() override { Close(); }

  // Opens a plain file, also through a link. Anything else is refused without waiting (a
  // pipe swapped in after a check included) with ErrorNotPlainFile.
  SystemResult Open(const std::string& path);
  bool IsOpen() const { return descriptor_ >= 0; }
  int Next() override;
  void Close();
  // The error number of a failed read, which Next() reports as the end; 0 if none.
  int ErrorNumber() const { return errorNumber_; }

 private:
  int descriptor_ = -1;
  int errorNumber_ = 0;
  unsigned char buffer_[65536];
  std::size_t length_ = 0;
  std::size_t pos_ = 0;
};

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { (void)Close(); }

  // Creates a new plain file that must not exist yet: an existing name of any kind (a file, a
  // link, even a dangling one, a pipe) fails with EEXIST, so nothing is written through it.
  SystemResult CreateNew(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  // Writes the text and CR LF; the line is on disk when the call returns, so that a program
  // ended in the middle of a transfer leaves every completed line in the file.
  // After a failure every call fails with the first failure's error number.
  SystemResult WriteLine(std::string_view text);
  // Cuts the file to its first length bytes, for lines written that have to go again; nothing
  // more is written after a failure.
  SystemResult CutTo(std::uint64_t length);
  // Puts the file on disk and closes it; fails when a write, that or the close failed (a full
  // disk shows here).
  SystemResult Close();
  // The system's error number of the first failure, 0 if none.
  int ErrorNumber() const { return errorNumber_; }
  // A write failed: the file may end in part of a line.
  bool WriteFailed() const { return failed_; }

 private:
  // Keeps the first failure's number; every write after it fails.
  void Fail(int errorNumber);

  std::FILE* file_ = nullptr;
  bool failed_ = false;
  int errorNumber_ = 0;
};

// The changes a transfer makes to the working folder, one name at a time: the functions above
// by default. A transfer that takes one can be run against a folder that fails or stops at any
// of its changes.
class FolderChanges {
 public:
  virtual ~FolderChanges() = default;
  virtual SystemResult Rename(const std::string& from, const std::string& to) {
    return RenameName(from, to);
  }
  virtual SystemResult Remove(const std::string& path) { return RemoveName(path); }
  virtual SystemResult WriteAtomically(const std::string& path, std::string_view content) {
    return WriteFileAtomically(path, content);
  }
  virtual SystemResult CreateNew(OutputFile& file, const std::string& path) {
    return file.CreateNew(path);
  }
  virtual SystemResult WriteLine(OutputFile& file, std::string_view text) {
    return file.WriteLine(text);
  }
  virtual SystemResult CutTo(OutputFile& file, std::uint64_t length) { return file.CutTo(length); }
  virtual SystemResult Close(OutputFile& file) { return file.Close(); }
};

// The working folder as the system has it.
FolderChanges& SystemFolder();

// The absolute path of the working directory.
std::string CurrentDirectory();

// A short German text for a system error number (or ErrorNotPlainFile), for the program's
// messages: never the system's English text; an unknown number gives "Systemfehler N".
std::string ErrorReason(int errorNumber);
inline std::string ErrorReason(SystemError error) { return ErrorReason(error.number); }

}  // namespace kanalkit
