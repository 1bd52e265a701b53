/*
 * Puts real obstacles in the way of file code on POSIX: links, pipes, devices, a write limit and a
 * folder that takes no new names. The limit holds for the whole process, so LimitFileSize needs a
 * later LiftFileSizeLimit. The folder is closed in up to two stages, permissions and then the
 * immutable flag, and each is judged by trying to create a file in it.
 */
#include "fakes/system_files.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<linux/fs.h>)
#include <linux/fs.h>
#endif

#include <csignal>
#include <system_error>

namespace kanalkit::fakes {

bool MakeSymlink(const std::filesystem::path& target, const std::filesystem::path& name) {
  std::error_code ec;
  std::filesystem::create_symlink(target, name, ec);
  return !ec;
}

bool MakeFifo(const std::filesystem::path& name) { return ::mkfifo(name.c_str(), 0600) == 0; }

std::filesystem::path NullDevice() { return "/dev/null"; }
std::filesystem::path EndlessDevice() { return "/dev/zero"; }

bool LimitFileSize(std::size_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit drops. The hard one stays, so LiftFileSizeLimit can raise the soft limit
  // again without privilege.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

void LiftFileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, SIG_DFL);
}

namespace {

// Whether a new name can be made in the folder now.
bool FolderTakesNames(const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / "probe";
  const int descriptor = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (descriptor < 0) return false;
  ::close(descriptor);
  ::unlink(probe.c_str());
  return true;
}

bool SetImmutable(const std::filesystem::path& folder, bool on) {
#ifdef FS_IOC_SETFLAGS
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return false;
  // FS_IOC_SETFLAGS replaces the whole set, so the present flags are read first and the others are
  // written back unchanged.
  int flags = 0;
  bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(descriptor);
  return done;
#else
  (void)folder;
  (void)on;
  return false;
#endif
}

}  // namespace

bool MakeFolderUnchangeable(const std::filesystem::path& folder) {
  ::chmod(folder.c_str(), 0555);
  if (!FolderTakesNames(folder)) return true;
  if (SetImmutable(folder, true) && !FolderTakesNames(folder)) return true;
  LetFolderChange(folder);
  return false;
}

void LetFolderChange(const std::filesystem::path& folder) {
  // The flag goes first: chmod fails on an immutable folder, which would then stay at 0555.
  SetImmutable(folder, false);
  ::chmod(folder.c_str(), 0755);
}

std::string MissingOnThisSystem() {
  return "a folder root cannot change needs the immutable flag (ext4, btrfs, xfs, and the "
         "right to set it)";
}

}  // namespace kanalkit::fakes
