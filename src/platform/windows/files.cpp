// The files of the working directory on the Win32 wide-character calls: paths are UTF-8 bytes
// (any Unicode folder name), made wide at the call. Errors are given as the C library's numbers,
// so that the reasons are the same texts as on other systems.
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/system_io.h"
#include "platform/windows/wide_text.h"

namespace kanalkit {

namespace {

// The C library's number for a Win32 error, as the reasons know them.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case 1295:  // ERROR_DISK_QUOTA_EXCEEDED, missing from MinGW's headers
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_TOO_MANY_LINKS:
      return EMLINK;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_NOT_SUPPORTED:
      return ENOTSUP;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
      return EIO;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    default:
      return static_cast<int>(error) > 0 ? 10000 + static_cast<int>(error) : EINVAL;
  }
}

int LastError() { return ErrnoOf(GetLastError()); }

// A result from the C library's number, 0 for success.
SystemResult ResultOf(int errorNumber) {
  if (errorNumber != 0) return Failed(errorNumber);
  return {};
}

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle for asking what a name is: the name itself, or what a link leads to.
HANDLE OpenName(const std::wstring& path, Links links = Links::AsNames) {
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (links == Links::AsNames ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  return CreateFileW(path.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

// The identity of a file is its volume and file index (inode numbers are 0 here); a file with
// one link has only one name.
bool SameFile(const std::wstring& a, const std::wstring& b, Links links) {
  HANDLE first = OpenName(a, links);
  if (first == INVALID_HANDLE_VALUE) return false;
  if (a == b) {
    CloseHandle(first);
    return true;
  }
  HANDLE second = OpenName(b, links);
  BY_HANDLE_FILE_INFORMATION one{};
  BY_HANDLE_FILE_INFORMATION two{};
  // Two names of one file: one volume, one file index, and more than one link unless a link
  // was followed to it.
  const bool same = second != INVALID_HANDLE_VALUE && GetFileInformationByHandle(first, &one) &&
                    GetFileInformationByHandle(second, &two) &&
                    (links == Links::Followed || one.nNumberOfLinks > 1) &&
                    one.dwVolumeSerialNumber == two.dwVolumeSerialNumber &&
                    one.nFileIndexHigh == two.nFileIndexHigh &&
                    one.nFileIndexLow == two.nFileIndexLow;
  if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
  CloseHandle(first);
  return same;
}

// Moves the file over the target as a POSIX rename does: a read-only target (Explorer's
// "Schreibgeschützt", a file copied from a CD) is replaced too, where Windows alone refuses.
// The target keeps its attribute if the move fails.
int ReplaceName(const std::wstring& from, const std::wstring& to) {
  constexpr DWORD Replace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW(from.c_str(), to.c_str(), Replace)) return 0;
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(to.c_str());
  if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
      !(attributes & FILE_ATTRIBUTE_READONLY) || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return ErrnoOf(error);
  }
  // No attribute left is said as "normal": 0 would mean "leave them as they are".
  const DWORD cleared = attributes & ~FILE_ATTRIBUTE_READONLY;
  if (!SetFileAttributesW(to.c_str(), cleared != 0 ? cleared : FILE_ATTRIBUTE_NORMAL))
    return ErrnoOf(error);
  if (MoveFileExW(from.c_str(), to.c_str(), Replace)) return 0;
  const int again = LastError();
  SetFileAttributesW(to.c_str(), attributes);
  return again;
}

int WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return LastError();
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace

bool FileExists(const std::string& path) {
  // After links, as on other systems: a dangling link is no file.
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(Wide(path)), ec);
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(Wide(path)), ec);
}

NameKind KindOfName(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return NameKind::Missing;
  } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A symbolic link or a junction: both lead elsewhere.
    return NameKind::Link;
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    return NameKind::Folder;
  }
  // A device (NUL, COM1) or a pipe has no attributes of its own, but opens.
  HANDLE name = OpenName(wide);
  if (name == INVALID_HANDLE_VALUE) return NameKind::Other;
  const DWORD type = GetFileType(name);
  CloseHandle(name);
  switch (type) {
    case FILE_TYPE_DISK:
      return NameKind::PlainFile;
    case FILE_TYPE_CHAR:
      return NameKind::Device;
    case FILE_TYPE_PIPE:
      return NameKind::Fifo;
    default:
      return NameKind::Other;
  }
}

bool IsSameFile(const std::string& first, const std::string& second, Links links) {
  return SameFile(Wide(first), Wide(second), links);
}

std::string NameIdentity(const std::string& path) {
  HANDLE name = OpenName(Wide(path));
  if (name == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(name, &info);
  CloseHandle(name);
  if (!known) return {};
  const auto join = [](DWORD high, DWORD low) {
    return std::to_string(static_cast<unsigned long long>(high) << 32 | low);
  };
  return std::to_string(info.dwVolumeSerialNumber) + "-" +
         join(info.nFileIndexHigh, info.nFileIndexLow) + "-" +
         join(info.nFileSizeHigh, info.nFileSizeLow) + "-" +
         join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
}

bool LastChangeTime(const std::string& path, std::time_t* time) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return false;
  // 100 ns steps since 1601.
  const unsigned long long ticks =
      static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32 |
      data.ftLastWriteTime.dwLowDateTime;
  constexpr unsigned long long From1601To1970 = 116444736000000000ULL;
  if (ticks < From1601To1970) return false;
  *time = static_cast<std::time_t>((ticks - From1601To1970) / 10000000ULL);
  return true;
}

bool LocalTime(std::time_t time, std::tm* local) { return localtime_s(local, &time) == 0; }

std::vector<std::string> NamesInWorkingFolder() {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW(L"*", &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8(name));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

SystemResult CutFile(std::FILE* file, std::uint64_t length) {
  const auto at = static_cast<long long>(length);
  if (const errno_t error = _chsize_s(_fileno(file), at); error != 0) return Failed(error);
  if (_fseeki64(file, at, SEEK_SET) != 0) return Failed(errno);
  return {};
}

SystemResult SyncFile(std::FILE* file) {
  const intptr_t handle = _get_osfhandle(_fileno(file));
  if (handle == -1) return Failed(EBADF);
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(handle))) return Failed(LastError());
  return {};
}

SystemResult RenameName(const std::string& from, const std::string& to) {
  const std::wstring source = Wide(from);
  const std::wstring target = Wide(to);
  // Two hard links of one file: the rename would leave both names, so the new file that is to
  // take the old name's place could not be created.
  if (SameFile(source, target, Links::AsNames)) {
    if (source == target) return {};
    return RemoveName(from);
  }
  // A folder never takes the place of a file (Wine's rename would let it, and the file is lost).
  const DWORD attributes = GetFileAttributesW(source.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return Failed(ENOTDIR);
  }
  return ResultOf(ReplaceName(source, target));
}

SystemResult RemoveName(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // A link to a folder (or a junction) is removed as a folder entry; its target stays.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (!RemoveDirectoryW(wide.c_str())) return Failed(LastError());
    return {};
  }
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Failed(EISDIR);
  }
  if (!DeleteFileW(wide.c_str())) return Failed(LastError());
  return {};
}

SystemResult WriteFileAtomically(const std::string& path, std::string_view content) {
  // A folder of that name stays; the rename would be refused only as "access denied".
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return Failed(EISDIR);
  }
  std::random_device entropy;
  std::minstd_rand random(entropy());
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  // A name left by an earlier run, or a link someone placed, is never opened: try another.
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = Wide(TemporaryNameBeside(path, random));
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return Failed(LastError());
    }
  }
  if (file == INVALID_HANDLE_VALUE) return Failed(EEXIST);

  int error = WriteAll(file, content);
  if (error == 0 && !FlushFileBuffers(file)) error = LastError();
  if (!CloseHandle(file) && error == 0) error = LastError();
  if (error == 0) error = ReplaceName(temporary, Wide(path));
  if (error != 0) DeleteFileW(temporary.c_str());
  return ResultOf(error);
}

SystemResult InputFile::Open(const std::string& path) {
  Close();
  errorNumber_ = 0;
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Failed(ErrorNotPlainFile);
  }
  // Through a link, as on other systems; others may go on writing or renaming the file.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed(LastError());
  // A device or a pipe read as a text file might never end.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return Failed(ErrorNotPlainFile);
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) {
    const int error = errno != 0 ? errno : EMFILE;
    CloseHandle(file);
    return Failed(error);
  }
  descriptor_ = descriptor;
  return {};
}

long ReadBlock(int descriptor, unsigned char* buffer, std::size_t size) {
  return _read(descriptor, buffer, static_cast<unsigned>(size));
}

void CloseDescriptor(int descriptor) { _close(descriptor); }

SystemResult OutputFile::CreateNew(const std::string& path) {
  (void)Close();
  failed_ = false;
  errorNumber_ = 0;
  // CREATE_NEW fails on any existing name, a link (even a dangling one) included.
  const std::wstring wide = Wide(path);
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errorNumber_ = LastError();
  } else {
    // Binary: the CR LF of a line is written as it is, never as CR CR LF.
    const int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor >= 0) file_ = _fdopen(descriptor, "wb");
    if (file_ == nullptr) {
      errorNumber_ = errno != 0 ? errno : ENOMEM;
      // The name was ours alone: leave nothing behind.
      if (descriptor >= 0) {
        _close(descriptor);
      } else {
        CloseHandle(handle);
      }
      DeleteFileW(wide.c_str());
    }
  }
  if (file_ == nullptr) return Failed(errorNumber_);
  return {};
}

std::string CurrentDirectory() {
  std::error_code ec;
  const auto path = std::filesystem::current_path(ec);
  return ec ? std::string(".") : Utf8(path.wstring());
}

}  // namespace kanalkit
