// Where a readout or upload stands and how long it will still take, shown in the window's
// status line with a bar beside it. Estimated from the exchanges still to come and the
// measured duration of the exchanges so far; it never adds an exchange of its own, and it draws
// a few times a second at most, so that drawing never holds up the radio.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "link/cat_link.h"
#include "link/channel_memory.h"
#include "table/deciding_rows.h"
#include "transfer/transfer_view.h"

namespace kanalkit {

inline constexpr std::chrono::milliseconds StatusInterval{250};

// The exchanges still to come, as far as they are known.
struct WorkLeft {
  double exchanges = 0;
  // They may be fewer: what is not known yet was counted at its most ("noch höchstens").
  bool atMost = false;
};

class Progress {
 public:
  // Starts the measurement at the first exchange of a transfer, and again after the second.
  Progress(CatLink& link, TransferView& view);
  // "Kanal 37 von 210" with the time left, and the bar at the exchanges done against all; drawn
  // only when StatusInterval has passed since the last drawing, or when forced.
  void Show(const std::string& where, WorkLeft left, bool force = false);

 private:
  CatLink& link_;
  TransferView& view_;
  long firstCount_;  // the link's count when the transfer started, for the bar
  std::chrono::milliseconds start_;
  long startCount_;
  std::chrono::milliseconds shownAt_{0};
  bool shown_ = false;
  bool paced_ = false;  // the measurement starts again after the first exchanges
};

// A readout's first guess of its work: the channels in use in the table an earlier readout
// left at path. Nothing when there is no such table or it does not list every channel (an
// interrupted readout, a table of some channels): a guess from it would be too low.
std::optional<int> ChannelsInUseOf(const std::string& path);

// The status of a send after each line of its table: the exchanges per row written and per row
// cleared as measured so far for the rows of each kind still to come, as the table's survey
// counted them; before a kind is measured, the most its rows may cost, as an upper bound.
class UploadProgress {
 public:
  UploadProgress(CatLink& link, const ChannelMemory& memory, TransferView& view,
                 const TableSurvey& survey);
  // "Kanal 12, Zeile 4 von 211" for a line that was sent to channel 12 (written, or cleared),
  // "Zeile 5 von 211" for one that sent nothing (channel 0); the line numbers are the file's,
  // as the window shows them.
  void AfterLine(long line, int channel, bool cleared);

 private:
  struct Kind {
    long rows = 0;      // sent so far
    long measured = 0;  // of them, the rows whose exchanges are counted
    long exchanges = 0;
    double PerRow(int most) const { return measured > 0 ? double(exchanges) / measured : most; }
  };
  const CatLink& link_;
  const ChannelMemory& memory_;
  const TableSurvey& survey_;
  Progress progress_;
  long lastCount_;
  Kind written_, cleared_;
  bool firstSent_ = false;
};

// "Schnellmodus (12 ms je Befehl)": the measured time per command, once there is one.
std::string FastModeLabel(long exchangesDone, std::int64_t elapsedMs);

// The status text for the given figures: the exchanges left at the measured time per command;
// without a measured exchange the time is left out.
std::string ProgressText(const std::string& where, WorkLeft left, long exchangesDone,
                         std::int64_t elapsedMs);

// The bar's fill in thousandths: the exchanges done against those done and still to come.
int ProgressPermille(long exchangesDone, double exchangesLeft);

}  // namespace kanalkit
