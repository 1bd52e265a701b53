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
  if (!force && shown_ && now - shownAt_ < StatusInterval) return;
  shown_ = true;
  shownAt_ = now;
  std::string text = ProgressText(where, exchangesLeft, link_.ExchangeCount() - startCount_,
                                  (now - start_).count());
  if (link_.Fast()) text = Utf8ToCp1252("Schnellmodus – ") + text;
  view_.SetStatus(text);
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
