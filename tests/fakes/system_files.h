// Names the file functions must never write through, as the system at hand can make them, and
// a full disk. Each maker gives false (the test then leaves that case out, saying why) where
// the system cannot make it: Windows has no FIFOs, and no file size limit per process.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kanalkit::fakes {

bool MakeSymlink(const std::filesystem::path& target, const std::filesystem::path& name);
// Whether MakeSymlink works here (tried once, in the temporary folder).
bool SymlinksWork();
bool MakeFifo(const std::filesystem::path& name);
// The system's null device as a path (/dev/null, NUL) and a full one, if there is one.
std::filesystem::path NullDevice();
// A device that never ends when read (/dev/zero), or empty where there is none.
std::filesystem::path EndlessDevice();

// A full disk, also for root: files of this process cannot grow beyond the given size (the
// write fails with EFBIG instead of raising SIGXFSZ) until LiftFileSizeLimit.
bool LimitFileSize(std::size_t bytes);
void LiftFileSizeLimit();

// A folder in which no name can be made, renamed or removed: without write permission, or for
// root (whom permissions do not stop) with the file system's immutable flag. False where the
// system cannot make it; LetFolderChange undoes it.
bool MakeFolderUnchangeable(const std::filesystem::path& folder);
void LetFolderChange(const std::filesystem::path& folder);

// Why the cases above are missing on this system, for the test's output.
std::string MissingOnThisSystem();

}  // namespace kanalkit::fakes
