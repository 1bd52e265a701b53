// Where a readout or upload stands and how long it will still take, shown in the window's
// status line with a bar beside it. Estimated from the exchanges still to come and the
// measured duration of the exchanges so far; it never adds an exchange of its own, and it draws
// a few times a second at most, so that drawing never holds up the radio.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "link/cat_link.h"
#include "link/channel_memory.h"
#include "table/deciding_rows.h"
#include "transfer/transfer_view.h"

namespace kanalkit {

inline constexpr std::chrono::milliseconds StatusInterval{250};

// The exchanges still to come, as far as they are known or can be foreseen.
struct WorkLeft {
  double exchanges = 0;
};

class Progress {
 public:
  // Starts the measurement at the first exchange of a transfer; again after the second where
  // the link watches its first answer for as long as any answer may take.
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
  int permille_ = 0;    // the bar as shown
};

// The status of a send. The work left is foreseen row by row from the table's survey and the
// radio's maps once they are read: a clear costs its map steps or nothing, a record written
// into an empty slot its whole write; a channel in use costs the reads the send's rule makes
// and the write it plans, foreseen as if the radio held what the row writes (a channel that
// holds its row), and scaled by what the channels in use sent so far really cost against that.
class UploadProgress {
 public:
  UploadProgress(CatLink& link, const ChannelMemory& memory, TransferView& view,
                 const TableSurvey& survey, Keeping keeping);
  // While the row of a line is sent, after a map was read for it: "Zeile 4 von 211".
  void AfterMapRead(long line);
  // "Kanal 12, Zeile 4 von 211" for a line that was sent to channel 12 (written, or cleared),
  // "Zeile 5 von 211" for one that sent nothing (channel 0); the line numbers are the file's,
  // as the window shows them.
  void AfterLine(long line, int channel);

 private:
  // The exchanges of each channel's deciding row at line from or later, foreseen from the maps
  // as far as they are read; again whenever a map was read.
  void Foresee(long from);
  // The work of the rows at line from and after.
  WorkLeft Left(long from) const;

  const CatLink& link_;
  const ChannelMemory& memory_;
  const TableSurvey& survey_;
  const Keeping keeping_;
  Progress progress_;
  long lastCount_;
  std::array<double, ChannelCount + 1> foreseen_{};
  // The channels whose cost depends on what the radio holds (in use, written, keeping what no
  // column carries), and for those sent so far their exchanges and what was foreseen.
  std::array<bool, ChannelCount + 1> held_{};
  long heldExchanges_ = 0;
  double heldForeseen_ = 0;
  double typicalHeld_ = 0;    // what such a channel was foreseen to cost, on average
  int foreseenKnowing_ = -1;  // the maps known then: none, the used map, both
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
