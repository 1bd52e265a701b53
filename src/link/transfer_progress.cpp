/*
 * Turns the exchange count and clock reading noted at a transfer's start into the time-left text;
 * the two file-wide start values serve one transfer at a time.
 */
#include "link/transfer_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "link/cat_exchange.h"
#include "platform/cp1252.h"
#include "platform/services.h"

namespace kanalkit {

namespace {
std::int32_t startMs = 0;
long startCount = 0;
}  // namespace

void StartProgress() {
  startMs = ClockMs();
  startCount = ExchangeCount();
}

void ShowProgress(const std::string& where, double exchangesLeft) {
  // Subtracting as unsigned keeps the elapsed time right when the clock wraps past the largest
  // int32.
  Services().window->SetStatus(
      ProgressText(where, exchangesLeft, ExchangeCount() - startCount,
                   static_cast<std::int32_t>(static_cast<std::uint32_t>(ClockMs()) -
                                             static_cast<std::uint32_t>(startMs))));
}

std::string ProgressText(const std::string& where, double exchangesLeft, long exchangesDone,
                         std::int32_t elapsedMs) {
  if (exchangesDone <= 0 || elapsedMs <= 0) return where;
  // 500 exchanges left after 100 in 20000 ms give 100 s, shown as 1:40. Rounding before the split
  // makes 59.6 s show as 1:00, not 0:60.
  double seconds = std::max(0.0, exchangesLeft) * elapsedMs / exchangesDone / 1000.0;
  long whole = std::lround(seconds);
  char rest[48];
  std::snprintf(rest, sizeof rest, "%ld:%02ld", whole / 60, whole % 60);
  return where + Utf8ToCp1252(" – noch etwa ") + rest + " min";
}

}  // namespace kanalkit
