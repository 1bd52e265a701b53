// Where a readout or upload stands and how long it will still take, shown in the window's
// status line. Estimated from the exchanges still to come and the measured duration of the
// exchanges so far; it never adds an exchange of its own, and it draws a few times a second at
// most, so that drawing never holds up the radio.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "link/cat_link.h"
#include "transfer/transfer_view.h"

namespace kanalkit {

inline constexpr std::chrono::milliseconds StatusInterval{250};

class Progress {
 public:
  // Starts the measurement at the first exchange of a transfer, and again after the second.
  Progress(CatLink& link, TransferView& view);
  // "Kanal 37 von 210" with the time left; drawn only when StatusInterval has passed since the
  // last drawing, or when forced.
  void Show(const std::string& where, double exchangesLeft, bool force = false);

 private:
  CatLink& link_;
  TransferView& view_;
  std::chrono::milliseconds start_;
  long startCount_;
  std::chrono::milliseconds shownAt_{0};
  bool shown_ = false;
  bool paced_ = false;  // the measurement starts again after the first exchanges
};

// "Schnellmodus (12 ms je Befehl)": the measured time per command, once there is one.
std::string FastModeLabel(long exchangesDone, std::int64_t elapsedMs);

// The status text for the given figures: the exchanges left at the measured time per command;
// without a measured exchange the time is left out.
std::string ProgressText(const std::string& where, double exchangesLeft, long exchangesDone,
                         std::int64_t elapsedMs);

}  // namespace kanalkit
