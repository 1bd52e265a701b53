#include "transfer/progress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>

#include "codec/record_layout.h"

namespace kanalkit {

namespace {

// How many channels in use cost what was foreseen before any was sent.
constexpr int PriorChannels = 4;

}  // namespace

Progress::Progress(CatLink& link, TransferView& view)
    : link_(link),
      view_(view),
      firstCount_(link.ExchangeCount()),
      start_(std::chrono::floor<std::chrono::milliseconds>(link.clock().Now())),
      startCount_(link.ExchangeCount()) {}

void Progress::Show(const std::string& where, WorkLeft left, bool force) {
  const auto now = std::chrono::floor<std::chrono::milliseconds>(link_.clock().Now());
  // The link's first look at the radio, where a fast run watches its first answer as long as
  // any answer may take, is no part of its pace: the pace is then measured from the second
  // exchange on.
  if (!paced_ && link_.ExchangeCount() - startCount_ >= 2) {
    paced_ = true;
    if (link_.Fast() && link_.FirstAnswerWatched()) {
      start_ = now;
      startCount_ = link_.ExchangeCount();
    }
  }
  if (!force && shown_ && now - shownAt_ < StatusInterval) return;
  shown_ = true;
  shownAt_ = now;
  const long done = link_.ExchangeCount() - startCount_;
  const std::int64_t elapsedMs = (now - start_).count();
  std::string text = ProgressText(where, left, done, elapsedMs);
  if (link_.Fast()) text = FastModeLabel(done, elapsedMs) + " – " + text;
  view_.SetStatus(text);
  // A bar that goes back tells nothing but that a guess was corrected: it waits instead.
  permille_ =
      std::max(permille_, ProgressPermille(link_.ExchangeCount() - firstCount_, left.exchanges));
  view_.SetProgress(permille_);
}

UploadProgress::UploadProgress(CatLink& link, const ChannelMemory& memory, TransferView& view,
                               const TableSurvey& survey, Keeping keeping)
    : link_(link),
      memory_(memory),
      survey_(survey),
      keeping_(keeping),
      progress_(link, view),
      lastCount_(link.ExchangeCount()) {}

void UploadProgress::Foresee(long from) {
  const std::optional<UsedMap>& used = memory_.Map();
  const std::optional<UsedMap>& filled = memory_.FilledMap();
  const int knowing = used ? (filled ? 2 : 1) : 0;
  if (knowing == foreseenKnowing_) return;
  foreseenKnowing_ = knowing;
  for (int n = 1; n <= ChannelCount; ++n) {
    if (survey_.deciding.DecidingLine(n) < from) continue;
    const ChannelRowEffect& row = survey_.decided[static_cast<std::size_t>(n)];
    // Until the maps are read, the table is taken for what the radio holds: the channels it
    // writes in use, those it clears empty.
    const bool inUse = used ? used->InUse(n) : !row.clears;
    const bool wasFilled = filled ? filled->InUse(n) : inUse;
    const HeldChannel held{inUse, wasFilled, row.image, {}};
    foreseen_[static_cast<std::size_t>(n)] =
        memory_.SendCost(n, held, std::span<const ChannelRowEffect>(&row, 1), keeping_);
    held_[static_cast<std::size_t>(n)] = keeping_ == Keeping::KeepUncarried && inUse && !row.clears;
  }
  double sum = 0;
  int held = 0;
  for (int n = 1; n <= ChannelCount; ++n) {
    if (!held_[static_cast<std::size_t>(n)]) continue;
    sum += foreseen_[static_cast<std::size_t>(n)];
    ++held;
  }
  typicalHeld_ = held > 0 ? sum / held : 0;
}

WorkLeft UploadProgress::Left(long from) const {
  // What the channels in use sent so far cost against what was foreseen, weighed against a few
  // typical channels that cost what was foreseen: a single odd channel at first says little.
  const double prior = PriorChannels * typicalHeld_;
  const double scale =
      heldForeseen_ + prior > 0 ? (double(heldExchanges_) + prior) / (heldForeseen_ + prior) : 1.0;
  WorkLeft left;
  bool rows = false, writes = false;
  for (int n = 1; n <= ChannelCount; ++n) {
    if (survey_.deciding.DecidingLine(n) < from) continue;
    const auto i = static_cast<std::size_t>(n);
    left.exchanges += foreseen_[i] * (held_[i] ? scale : 1.0);
    rows = true;
    writes = writes || !survey_.decided[i].clears;
  }
  // The maps are read when the first row that needs them comes.
  if (rows && !memory_.Map()) left.exchanges += memory_.MapReadCost();
  if (writes && !memory_.FilledMap()) left.exchanges += memory_.MapReadCost();
  return left;
}

void UploadProgress::AfterMapRead(long line) {
  // The maps are read once: no part of any row's cost.
  lastCount_ = link_.ExchangeCount();
  Foresee(line);
  progress_.Show("Zeile " + std::to_string(line) + " von " + std::to_string(survey_.lines),
                 Left(line));
}

void UploadProgress::AfterLine(long line, int channel) {
  Foresee(line + 1);
  const long exchanges = link_.ExchangeCount() - lastCount_;
  lastCount_ = link_.ExchangeCount();
  if (channel >= 1 && channel <= ChannelCount && held_[static_cast<std::size_t>(channel)]) {
    heldExchanges_ += exchanges;
    heldForeseen_ += foreseen_[static_cast<std::size_t>(channel)];
  }
  std::string where = "Zeile " + std::to_string(line) + " von " + std::to_string(survey_.lines);
  if (channel > 0) where = "Kanal " + std::to_string(channel) + ", " + where;
  progress_.Show(where, Left(line + 1));
}

std::string FastModeLabel(long exchangesDone, std::int64_t elapsedMs) {
  // How fast a fast readout is depends on the radio's answers: the user sees the measured pace.
  if (exchangesDone <= 0 || elapsedMs <= 0) return "Schnellmodus";
  const long perCommand = std::lround(double(elapsedMs) / double(exchangesDone));
  return "Schnellmodus (" + std::to_string(perCommand) + " ms je Befehl)";
}

std::string ProgressText(const std::string& where, WorkLeft left, long exchangesDone,
                         std::int64_t elapsedMs) {
  if (exchangesDone <= 0 || elapsedMs <= 0) return where;
  double seconds = std::max(0.0, left.exchanges) * elapsedMs / exchangesDone / 1000.0;
  long whole = std::lround(seconds);
  char rest[48];
  std::snprintf(rest, sizeof rest, "%ld:%02ld", whole / 60, whole % 60);
  return where + " – noch etwa " + rest + " min";
}

int ProgressPermille(long exchangesDone, double exchangesLeft) {
  const double done = std::max(0L, exchangesDone);
  const double all = done + std::max(0.0, exchangesLeft);
  return all > 0 ? static_cast<int>(std::lround(1000.0 * done / all)) : 0;
}

}  // namespace kanalkit
