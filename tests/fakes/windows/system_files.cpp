#include "fakes/system_files.h"

#include <windows.h>

namespace kanalkit::fakes {

bool MakeSymlink(const std::filesystem::path& target, const std::filesystem::path& name) {
  // MinGW's std::filesystem cannot make links; the system can (developer mode or Wine).
  std::error_code ec;
  const DWORD folder = std::filesystem::is_directory(target, ec) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
  if (!CreateSymbolicLinkW(name.wstring().c_str(), target.wstring().c_str(),
                           folder | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    return false;
  }
  // Wine 8 answers success and makes nothing.
  const DWORD attributes = GetFileAttributesW(name.wstring().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool MakeFifo(const std::filesystem::path&) { return false; }

std::filesystem::path NullDevice() { return L"\\\\.\\NUL"; }
std::filesystem::path EndlessDevice() { return {}; }

bool LimitFileSize(std::size_t) { return false; }
void LiftFileSizeLimit() {}

// A folder's read-only attribute does not stop new files; only its rights (ACLs) would, and
// Wine has none.
bool MakeFolderUnchangeable(const std::filesystem::path&) { return false; }
void LetFolderChange(const std::filesystem::path&) {}

std::string MissingOnThisSystem() {
  return "not on Windows: FIFOs in a folder, a file size limit per process (RLIMIT_FSIZE), "
         "an endless device like /dev/zero, a folder without the right to create files under "
         "Wine (no ACLs); symbolic links only with developer mode or the privilege, and not "
         "under Wine 8, which reports them made and makes none";
}

}  // namespace kanalkit::fakes
