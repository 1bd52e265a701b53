#include "fakes/system_files.h"

#include <sys/resource.h>
#include <sys/stat.h>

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

std::string MissingOnThisSystem() { return {}; }

}  // namespace kanalkit::fakes
