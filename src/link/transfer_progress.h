// Where a readout or upload stands and how long it will still take, shown in the window's
// status line. Estimated from the exchanges still to come and the measured duration of the
// exchanges so far; it never adds an exchange of its own.
#pragma once

#include <cstdint>
#include <string>

namespace kanalkit {

// Starts the measurement at the first exchange of a transfer.
void StartProgress();
// Shows where the transfer stands ("Kanal 37 von 210") and the time left ("– noch etwa
// 4:10 min"); called at the key polls between exchanges.
void ShowProgress(const std::string& where, double exchangesLeft);

// The status text for the given figures; without a measured exchange the time is left out.
std::string ProgressText(const std::string& where, double exchangesLeft, long exchangesDone,
                         std::int32_t elapsedMs);

}  // namespace kanalkit
