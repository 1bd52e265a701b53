#include "transfer/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/cp1252.h"

namespace kanalkit {

Progress::Progress(CatLink& link, TransferView& view)
    : link_(link), view_(view), start_(link.clock().Now()), startCount_(link.ExchangeCount()) {}

void Progress::Show(const std::string& where, double exchangesLeft, bool force) {
  const std::chrono::milliseconds now = link_.clock().Now();
  // The link's first look at the radio (a fast run watches its first answer as long as any
  // answer may take) is no part of its pace: the pace is measured from the second exchange on.
  if (!paced_ && link_.ExchangeCount() - startCount_ >= 2) {
    start_ = now;
    startCount_ = link_.ExchangeCount();
    paced_ = true;
  }
  if (!force && shown_ && now - shownAt_ < StatusInterval) return;
  shown_ = true;
  shownAt_ = now;
  const long done = link_.ExchangeCount() - startCount_;
  const std::int64_t elapsedMs = (now - start_).count();
  std::string text = ProgressText(where, exchangesLeft, done, elapsedMs);
  if (link_.Fast()) text = FastModeLabel(done, elapsedMs) + Utf8ToCp1252(" – ") + text;
  view_.SetStatus(text);
}

std::string FastModeLabel(long exchangesDone, std::int64_t elapsedMs) {
  // How fast a fast readout is depends on the radio's answers: the user sees the measured pace.
  if (exchangesDone <= 0 || elapsedMs <= 0) return "Schnellmodus";
  const long perCommand = std::lround(double(elapsedMs) / double(exchangesDone));
  return "Schnellmodus (" + std::to_string(perCommand) + " ms je Befehl)";
}

std::string ProgressText(const std::string& where, double exchangesLeft, long exchangesDone,
                         std::int64_t elapsedMs) {
  if (exchangesDone <= 0 || elapsedMs <= 0) return where;
  double seconds = std::max(0.0, exchangesLeft) * elapsedMs / exchangesDone / 1000.0;
  long whole = std::lround(seconds);
  char rest[48];
  std::snprintf(rest, sizeof rest, "%ld:%02ld", whole / 60, whole % 60);
  return where + Utf8ToCp1252(" – noch etwa ") + rest + " min";
}

}  // namespace kanalkit
