#include "transfer/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/cp1252.h"

namespace kanalkit {

namespace {

std::int32_t Elapsed(std::int32_t from, std::int32_t to) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(to) -
                                   static_cast<std::uint32_t>(from));
}

}  // namespace

Progress::Progress(CatLink& link, TransferView& view)
    : link_(link),
      view_(view),
      startMs_(link.clock().ClockMs()),
      startCount_(link.ExchangeCount()) {}

void Progress::Show(const std::string& where, double exchangesLeft, bool force) {
  const std::int32_t now = link_.clock().ClockMs();
  if (!force && shown_ && Elapsed(shownMs_, now) < StatusInterval.count()) return;
  shown_ = true;
  shownMs_ = now;
  std::string text = ProgressText(where, exchangesLeft, link_.ExchangeCount() - startCount_,
                                  Elapsed(startMs_, now));
  if (link_.Fast()) text = Utf8ToCp1252("Schnellmodus – ") + text;
  view_.SetStatus(text);
}

std::string ProgressText(const std::string& where, double exchangesLeft, long exchangesDone,
                         std::int32_t elapsedMs) {
  if (exchangesDone <= 0 || elapsedMs <= 0) return where;
  double seconds = std::max(0.0, exchangesLeft) * elapsedMs / exchangesDone / 1000.0;
  long whole = std::lround(seconds);
  char rest[48];
  std::snprintf(rest, sizeof rest, "%ld:%02ld", whole / 60, whole % 60);
  return where + Utf8ToCp1252(" – noch etwa ") + rest + " min";
}

}  // namespace kanalkit
