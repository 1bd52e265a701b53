#include "transfer/progress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "codec/record_layout.h"
#include "table/table_reading.h"

namespace kanalkit {

Progress::Progress(CatLink& link, TransferView& view)
    : link_(link),
      view_(view),
      firstCount_(link.ExchangeCount()),
      start_(std::chrono::floor<std::chrono::milliseconds>(link.clock().Now())),
      startCount_(link.ExchangeCount()) {}

void Progress::Show(const std::string& where, WorkLeft left, bool force) {
  const auto now = std::chrono::floor<std::chrono::milliseconds>(link_.clock().Now());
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
  std::string text = ProgressText(where, left, done, elapsedMs);
  if (link_.Fast()) text = FastModeLabel(done, elapsedMs) + " – " + text;
  view_.SetStatus(text);
  view_.SetProgress(ProgressPermille(link_.ExchangeCount() - firstCount_, left.exchanges));
}

std::optional<int> ChannelsInUseOf(const std::string& path) {
  InputFile file;
  if (!file.Open(path)) return std::nullopt;
  TableReading reading(file);
  std::string line;
  if (!reading.ReadFirstLine(line)) return std::nullopt;
  // Every row that names a channel lists it (a readout's empty channel 1 is a row a send
  // refuses); the last row of a channel says whether it is in use.
  std::array<std::optional<bool>, ChannelCount + 1> inUse{};
  RowPlan plan;
  while (reading.Next(line, plan)) {
    if (plan.channel >= 1 && plan.channel <= ChannelCount) {
      inUse[static_cast<std::size_t>(plan.channel)] = plan.action == RowAction::Write;
    }
  }
  if (file.ErrorNumber() != 0) return std::nullopt;
  int count = 0;
  for (int n = 1; n <= ChannelCount; ++n) {
    const std::optional<bool>& listed = inUse[static_cast<std::size_t>(n)];
    if (!listed) return std::nullopt;
    count += *listed ? 1 : 0;
  }
  return count;
}

UploadProgress::UploadProgress(CatLink& link, const ChannelMemory& memory, TransferView& view,
                               const TableSurvey& survey)
    : link_(link),
      memory_(memory),
      survey_(survey),
      progress_(link, view),
      lastCount_(link.ExchangeCount()) {}

void UploadProgress::AfterLine(long line, int channel, bool cleared) {
  const long exchanges = link_.ExchangeCount() - lastCount_;
  lastCount_ = link_.ExchangeCount();
  if (channel > 0) {
    Kind& kind = cleared ? cleared_ : written_;
    ++kind.rows;
    // The first row sent also carries what a send does once (the used map read before it):
    // no part of the pace of a row.
    if (firstSent_) {
      ++kind.measured;
      kind.exchanges += exchanges;
    }
    firstSent_ = true;
  }
  const long writesLeft = std::max(0L, survey_.writes - written_.rows);
  const long clearsLeft = std::max(0L, survey_.clears - cleared_.rows);
  // Before a kind is measured, a row of it counts at the most it may cost (a write that reads
  // the whole record first, a clear of a channel in use), and the time is said as an upper
  // bound. Channel 1 is never marked empty, so a typical channel's costs stand for the rest.
  WorkLeft left;
  left.exchanges =
      writesLeft * written_.PerRow(memory_.RecordReadCost() + memory_.PlanWrite(2, {}).Cost()) +
      clearsLeft * cleared_.PerRow(memory_.PlanClear(2).Cost());
  left.atMost =
      (writesLeft > 0 && written_.measured == 0) || (clearsLeft > 0 && cleared_.measured == 0);
  std::string where = "Zeile " + std::to_string(line) + " von " + std::to_string(survey_.lines);
  if (channel > 0) where = "Kanal " + std::to_string(channel) + ", " + where;
  progress_.Show(where, left);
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
  return where + (left.atMost ? " – noch höchstens " : " – noch etwa ") + rest + " min";
}

int ProgressPermille(long exchangesDone, double exchangesLeft) {
  const double done = std::max(0L, exchangesDone);
  const double all = done + std::max(0.0, exchangesLeft);
  return all > 0 ? static_cast<int>(std::lround(1000.0 * done / all)) : 0;
}

}  // namespace kanalkit
