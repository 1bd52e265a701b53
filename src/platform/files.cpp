// What the file functions share on every system: the block reader and the line writer on their
// open files, and German reasons for error numbers.
#include "platform/files.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/system_io.h"

namespace kanalkit {

int InputFile::Next() {
  if (pos_ == length_) {
    if (descriptor_ < 0) return -1;
    const long got = ReadBlock(descriptor_, buffer_, sizeof buffer_);
    pos_ = length_ = 0;
    if (got <= 0) {
      // A read error ends the file like its end; the number is kept for whoever asks.
      if (got < 0) errorNumber_ = errno;
      return -1;
    }
    length_ = static_cast<std::size_t>(got);
  }
  return buffer_[pos_++];
}

void InputFile::Close() {
  if (descriptor_ >= 0) CloseDescriptor(descriptor_);
  descriptor_ = -1;
  length_ = pos_ = 0;
}

namespace {

// A failure whose number the system did not give (errno left at 0) still fails.
int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

void OutputFile::Fail(int errorNumber) {
  if (!failed_) errorNumber_ = errorNumber;
  failed_ = true;
}

SystemResult OutputFile::WriteLine(std::string_view text) {
  if (file_ == nullptr) return Failed(failed_ ? errorNumber_ : EBADF);
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
      std::fwrite("\r\n", 1, 2, file_) != 2 || std::fflush(file_) != 0) {
    Fail(ErrnoOr(EIO));
  }
  if (failed_) return Failed(errorNumber_);
  return {};
}

SystemResult OutputFile::CutTo(std::uint64_t length) {
  if (file_ == nullptr) return Failed(failed_ ? errorNumber_ : EBADF);
  if (failed_) return Failed(errorNumber_);
  errno = 0;
  SystemResult cut = std::fflush(file_) != 0 ? Failed(ErrnoOr(EIO)) : CutFile(file_, length);
  if (!cut) Fail(cut.error().number);
  return cut;
}

SystemResult OutputFile::Close() {
  if (file_ == nullptr) {
    if (failed_) return Failed(errorNumber_);
    return {};
  }
  // On disk before the caller says so: a power cut must not leave a shorter table behind a
  // readout that was reported complete.
  if (!failed_) {
    errno = 0;
    const SystemResult synced = std::fflush(file_) != 0 ? Failed(ErrnoOr(EIO)) : SyncFile(file_);
    if (!synced) Fail(synced.error().number);
  }
  errno = 0;
  const bool closed = std::fclose(file_) == 0;
  if (!closed && !failed_) errorNumber_ = ErrnoOr(EIO);
  file_ = nullptr;
  if (!closed || failed_) return Failed(errorNumber_);
  return {};
}

std::string TemporaryNameBeside(const std::string& path, std::minstd_rand& random) {
  static constexpr std::string_view Letters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = path + ".neu-";
  for (int i = 0; i < 6; ++i) name += Letters[random() % Letters.size()];
  return name;
}

std::string ModificationStamp(const std::string& path) {
  std::time_t time = 0;
  if (!LastChangeTime(path, &time)) time = std::time(nullptr);
  std::tm local{};
  char stamp[32] = "0000-00-00-0000";
  if (LocalTime(time, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M", &local);
  return stamp;
}

FolderChanges& SystemFolder() {
  static FolderChanges folder;
  return folder;
}

namespace {

struct ErrorText {
  int errorNumber;
  std::string_view text;
};

// Where two numbers are one on this system (EAGAIN and EWOULDBLOCK), the first entry answers.
constexpr std::array ErrorTexts{
    ErrorText{ErrorNotPlainFile, "keine gewöhnliche Datei"},
    ErrorText{0, "Ursache unbekannt"},
    ErrorText{EACCES, "keine Schreib- oder Leseberechtigung"},
    ErrorText{EPERM, "keine Schreib- oder Leseberechtigung"},
    ErrorText{EROFS, "Datenträger ist schreibgeschützt"},
    ErrorText{ENOSPC, "Datenträger ist voll"},
// Windows has no quota or stale-handle numbers; its own errors map to the ones above.
#ifdef EDQUOT
    ErrorText{EDQUOT, "Speicherkontingent ist erschöpft"},
#endif
    ErrorText{EFBIG, "Datei ist zu groß"},
    ErrorText{EOVERFLOW, "Datei ist zu groß"},
    ErrorText{ENOENT, "Ordner oder Datei nicht gefunden"},
    ErrorText{ENOTDIR, "ein Teil des Pfades ist kein Ordner"},
    ErrorText{EISDIR, "ein Ordner trägt diesen Namen"},
    ErrorText{ENOTEMPTY, "Ordner ist nicht leer"},
    ErrorText{EEXIST, "der Name ist schon vergeben"},
    ErrorText{ELOOP, "zu viele Verknüpfungen hintereinander"},
    ErrorText{EMLINK, "zu viele Verweise auf die Datei"},
    ErrorText{ENAMETOOLONG, "Name ist zu lang"},
    ErrorText{EXDEV, "Ziel liegt auf einem anderen Datenträger"},
    ErrorText{EBUSY, "Datei ist gesperrt"},
    ErrorText{ETXTBSY, "Datei ist gesperrt"},
    ErrorText{EAGAIN, "vorübergehend nicht verfügbar"},
    ErrorText{EWOULDBLOCK, "vorübergehend nicht verfügbar"},
    ErrorText{EINTR, "durch ein Signal unterbrochen"},
    ErrorText{EIO, "Lese- oder Schreibfehler des Datenträgers"},
    ErrorText{ENXIO, "Gerät nicht vorhanden"},
    ErrorText{ENODEV, "Gerät nicht vorhanden"},
    ErrorText{EINVAL, "Vorgang ist hier nicht möglich"},
    ErrorText{ENOTSUP, "vom Dateisystem nicht unterstützt"},
    ErrorText{EOPNOTSUPP, "vom Dateisystem nicht unterstützt"},
    ErrorText{ENOTTY, "Vorgang ist hier nicht möglich"},
    ErrorText{EMFILE, "zu viele offene Dateien"},
    ErrorText{ENFILE, "zu viele offene Dateien"},
    ErrorText{ENOMEM, "zu wenig Arbeitsspeicher"},
#ifdef ESTALE
    ErrorText{ESTALE, "Netzlaufwerk nicht mehr erreichbar"},
#endif
    ErrorText{ETIMEDOUT, "Zeitüberschreitung"},
    ErrorText{EPIPE, "Gegenstelle hat geschlossen"},
    ErrorText{EBADF, "Datei ist nicht geöffnet"},
    ErrorText{EFAULT, "interner Fehler"},
};

}  // namespace

std::string ErrorReason(int errorNumber) {
  for (const ErrorText& entry : ErrorTexts) {
    if (entry.errorNumber == errorNumber) return std::string(entry.text);
  }
  return "Systemfehler " + std::to_string(errorNumber);
}

}  // namespace kanalkit
