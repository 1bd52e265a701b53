// What a transfer needs of the screen and the keyboard, and how it ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/channel_memory.h"
#include "platform/platform.h"

namespace kanalkit {

class TransferView {
 public:
  virtual ~TransferView() = default;
  virtual void WriteLine(std::string_view text) = 0;
  virtual void SetStatus(std::string_view text) = 0;
  // The bar beside the status text, filled to permille thousandths.
  virtual void SetProgress(int /*permille*/) {}
  // The oldest pending key, without waiting; handles waiting window events first.
  virtual std::optional<int> TakeKey() = 0;
};

// The main window as a transfer sees it.
class WindowView final : public TransferView {
 public:
  explicit WindowView(Window& window) : window_(window) {}
  void WriteLine(std::string_view text) override {
    window_.WriteText(text);
    window_.EndLine();
  }
  void SetStatus(std::string_view text) override { window_.SetStatus(text); }
  void SetProgress(int permille) override { window_.SetProgress(permille); }
  std::optional<int> TakeKey() override { return window_.TakeKey(); }

 private:
  Window& window_;
};

enum class TransferEnd {
  Done,             // everything asked was done
  StoppedByUser,    // Escape between channels or rows
  KeyDuringRecord,  // a key taken while a record was read: the readout ends at once
  NoAnswer,         // the radio did not answer in time
  Garbled,          // its answers did not agree, not even when read again
  FileError,        // the table could not be written
  Interrupted,      // a termination signal
  // A guard of the program fired (a write outside channel memory, an exchange on a closed
  // link): a mistake of the program, never a success.
  ProgramError,
};

// How a transfer ends when channel memory reports this.
constexpr TransferEnd EndOf(MemoryStatus status) {
  switch (status) {
    case MemoryStatus::Ok:
      return TransferEnd::Done;
    case MemoryStatus::NoAnswer:
      return TransferEnd::NoAnswer;
    case MemoryStatus::Garbled:
      return TransferEnd::Garbled;
    case MemoryStatus::Interrupted:
      return TransferEnd::Interrupted;
    case MemoryStatus::Stopped:
      return TransferEnd::KeyDuringRecord;
    case MemoryStatus::Refused:
      break;
  }
  return TransferEnd::ProgramError;
}

// How many rows of a kind an outcome keeps to name them; the rest are only counted.
inline constexpr std::size_t ListedRowsLimit = 20;

struct RefusedRow {
  long line;  // line number in the file; the header is line 1
  std::string reason;
};

struct TransferOutcome {
  TransferEnd end = TransferEnd::Done;
  std::string portLabel;  // NoAnswer: "COM3"
  std::string problem;    // FileError: the whole message
  // Readout: the rows of channels in the table. Upload: the rows written or cleared.
  int channelsDone = 0;
  // The last channel finished; for NoAnswer in an upload, the channel being written.
  int channel = 0;
  bool channelUntouched = false;    // upload: it ended in a read, before that channel was written
  int channelsRead = 0;             // readout: channels in use whose record was read
  int channelsWritten = 0;          // upload: channels whose record or map bit the send changed
  int channelsUnchanged = 0;        // upload: channels of rows sent that the radio held as asked
  int channelsCleared = 0;          // upload: channels in use that a clear row marked empty
  std::vector<RefusedRow> refused;  // upload
  // Upload: rows not sent because a later row decides their channel; the first ListedRowsLimit
  // of them with their note, all of them counted.
  std::vector<RefusedRow> overridden;
  long overriddenRows = 0;
};

}  // namespace kanalkit
