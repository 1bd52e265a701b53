// The files of the working directory on POSIX calls: paths are the system's bytes.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/system_io.h"

namespace kanalkit {

namespace {

// Bytes of a new file: rw for everyone the umask allows, as the C library creates files.
constexpr mode_t NewFileMode = 0666;

int WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// The folder part of a path, with its slash, or empty for a name in the working directory.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Puts a rename on disk as well; a folder that cannot be synced loses nothing but that.
void SyncFolder(const std::string& folder) {
  const int descriptor =
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

}  // namespace

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

NameKind KindOfName(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? NameKind::Missing : NameKind::Other;
  }
  if (S_ISLNK(status.st_mode)) return NameKind::Link;
  if (S_ISREG(status.st_mode)) return NameKind::PlainFile;
  if (S_ISDIR(status.st_mode)) return NameKind::Folder;
  if (S_ISFIFO(status.st_mode)) return NameKind::Fifo;
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return NameKind::Device;
  return NameKind::Other;
}

bool IsSameFile(const std::string& first, const std::string& second, Links links) {
  auto status = links == Links::Followed ? ::stat : ::lstat;
  struct stat one {};
  struct stat two {};
  return status(first.c_str(), &one) == 0 && status(second.c_str(), &two) == 0 &&
         one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

std::string NameIdentity(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return {};
  return std::to_string(status.st_dev) + "-" + std::to_string(status.st_ino) + "-" +
         std::to_string(status.st_size) + "-" + std::to_string(status.st_mtim.tv_sec) + "." +
         std::to_string(status.st_mtim.tv_nsec);
}

bool LastChangeTime(const std::string& path, std::time_t* time) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return false;
  *time = status.st_mtime;
  return true;
}

bool LocalTime(std::time_t time, std::tm* local) { return ::localtime_r(&time, local) != nullptr; }

std::vector<std::string> NamesInWorkingFolder() {
  std::vector<std::string> names;
  DIR* folder = ::opendir(".");
  if (folder == nullptr) return names;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(folder);
  return names;
}

SystemResult RenameName(const std::string& from, const std::string& to) {
  // Two hard links of one file: rename() would succeed and leave both names, so the new
  // file that is to take the old name's place could not be created.
  if (IsSameFile(from, to, Links::AsNames)) return RemoveName(from);
  if (::rename(from.c_str(), to.c_str()) != 0) return Failed(errno);
  return {};
}

SystemResult RemoveName(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return Failed(errno);
  return {};
}

SystemResult SyncFile(std::FILE* file) {
  if (::fsync(::fileno(file)) != 0) return Failed(errno);
  return {};
}

SystemResult CutFile(std::FILE* file, std::uint64_t length) {
  const auto at = static_cast<off_t>(length);
  if (::ftruncate(::fileno(file), at) != 0 || ::fseeko(file, at, SEEK_SET) != 0)
    return Failed(errno);
  return {};
}

SystemResult WriteFileAtomically(const std::string& path, std::string_view content) {
  std::random_device entropy;
  std::minstd_rand random(entropy());
  std::string temporary;
  int descriptor = -1;
  // A name left by an earlier run, or a link someone placed, is never opened: try another.
  for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
    temporary = TemporaryNameBeside(path, random);
    descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        NewFileMode);
    if (descriptor < 0 && errno != EEXIST) return Failed(errno);
  }
  if (descriptor < 0) return Failed(EEXIST);

  int error = WriteAll(descriptor, content);
  if (error == 0 && ::fsync(descriptor) != 0) error = errno;
  if (::close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return Failed(error);
  }
  SyncFolder(FolderOf(path));
  return {};
}

SystemResult InputFile::Open(const std::string& path) {
  Close();
  errorNumber_ = 0;
  // Non-blocking, so that a pipe without a writer cannot hold the open; O_NOCTTY, so that a
  // terminal never becomes the program's own.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return Failed(errno);
  struct stat status {};
  int error = 0;
  if (::fstat(descriptor, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error = ErrorNotPlainFile;
  }
  if (error != 0) {
    ::close(descriptor);
    return Failed(error);
  }
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  descriptor_ = descriptor;
  return {};
}

long ReadBlock(int descriptor, unsigned char* buffer, std::size_t size) {
  ssize_t got;
  do {
    got = ::read(descriptor, buffer, size);
  } while (got < 0 && errno == EINTR);
  return static_cast<long>(got);
}

void CloseDescriptor(int descriptor) { ::close(descriptor); }

SystemResult OutputFile::CreateNew(const std::string& path) {
  (void)Close();
  failed_ = false;
  errorNumber_ = 0;
  const int descriptor = ::open(
      path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, NewFileMode);
  if (descriptor >= 0) {
    file_ = ::fdopen(descriptor, "wb");
    if (file_ == nullptr) {
      errorNumber_ = errno;
      // The name was ours alone: leave nothing behind.
      ::close(descriptor);
      ::unlink(path.c_str());
    }
  } else {
    errorNumber_ = errno;
  }
  if (file_ == nullptr) return Failed(errorNumber_);
  return {};
}

std::string CurrentDirectory() {
  std::error_code ec;
  auto path = std::filesystem::current_path(ec);
  return ec ? std::string(".") : path.string();
}

}  // namespace kanalkit
