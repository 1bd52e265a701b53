#include "transfer/upload.h"

#include <algorithm>
#include <array>
#include <string>

#include "table/row_plan.h"
#include "table/table_reading.h"
#include "table/text_rules.h"
#include "transfer/progress.h"

namespace kanalkit {

namespace {

// Record bytes sent in pairs, in this order; the tone codes (bytes 6 to 11) are never sent.
constexpr std::array<int, 11> RecordPairs = {0, 2, 4, 12, 14, 16, 18, 20, 22, 24, 26};
static_assert(RecordPairs.size() * 2 == RecordLength - record_field::ToneCodesLength);

// Every write frame of the upload goes through here, and only for channel memory.
LinkStatus SendWrite(CatLink& link, int address, int d1, int d2) {
  if (!IsChannelMemoryWrite(address)) return LinkStatus::Ok;
  return link.WriteEeprom(static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(d1),
                          static_cast<std::uint8_t>(d2));
}

// "Kanal 12, Zeile 4 von 211" for a row that was sent, "Zeile 5 von 211" for one that was not;
// the line numbers are the file's, as the window shows them.
void ShowUploadProgress(Progress& progress, const CatLink& link, int channel, long line, long lines,
                        long firstExchange) {
  const long done = link.ExchangeCount() - firstExchange;
  const long rowsDone = std::max(1L, line - 1);
  const double perRow = done > 0 ? double(done) / rowsDone : 15.0;
  std::string where = "Zeile " + std::to_string(line) + " von " + std::to_string(lines);
  if (channel > 0) where = "Kanal " + std::to_string(channel) + ", " + where;
  progress.Show(where, perRow * static_cast<double>(std::max(0L, lines - line)));
}

}  // namespace

MapWrite MapWriteOf(int n) {
  const UsedLocation location = ChannelUsedLocation(n);
  // The last map byte is written as the second of a pair with the byte before it: written
  // first, its partner would be the byte after the map.
  if (location.address - UsedMapBase == UsedMapLength - 1) return {location.address, 1};
  return {location.address + 1, 0};
}

bool IsChannelMemoryWrite(int address) {
  return IsUploadStore(address) && IsUploadStore(address + 1);
}

LinkStatus WriteChannelRecord(CatLink& link, int n, const ChannelRecord& image, bool incomplete) {
  if (!link.IsOpen()) return LinkStatus::Ok;
  const MapWrite map = MapWriteOf(n);
  const int bit = 1 << ChannelUsedLocation(n).bit;
  // The two map bytes the write stores; a read yields the byte after its address.
  std::array<int, 2> pair{};
  if (link.Fast()) {
    const ReadResult both = link.ReadEeprom(static_cast<std::uint16_t>(map.address));
    if (both.status != LinkStatus::Ok) return both.status;
    pair = {both.bytes[0], both.bytes[1]};
  } else {
    for (int i = 0; i < 2; ++i) {
      const ReadResult one = link.ReadEeprom(static_cast<std::uint16_t>(map.address - 1 + i));
      if (one.status != LinkStatus::Ok) return one.status;
      pair[static_cast<std::size_t>(i)] = one.bytes[1];
    }
  }
  auto withBit = [&](bool set) {
    std::array<int, 2> bytes = pair;
    int& byte = bytes[static_cast<std::size_t>(map.bitByte)];
    byte = set ? (byte | bit) : (byte & ~bit);
    return bytes;
  };
  // Marked empty first: a channel is never in use while its record is half written. Channel 1
  // stays in use throughout: these radios are known to fail when no memory is in use.
  if (n != 1) {
    const auto cleared = withBit(false);
    if (LinkStatus s = SendWrite(link, map.address, cleared[0], cleared[1]); s != LinkStatus::Ok)
      return s;
  }
  if (incomplete) return LinkStatus::Ok;
  for (int k : RecordPairs) {
    const std::size_t i = static_cast<std::size_t>(k);
    if (LinkStatus s = SendWrite(link, ChannelRecordAddress(n) + k + 1, image[i], image[i + 1]);
        s != LinkStatus::Ok) {
      return s;
    }
  }
  const auto set = withBit(true);
  return SendWrite(link, map.address, set[0], set[1]);
}

TransferOutcome SendAllChannels(CatLink& link, ByteSource& table, long lines, TransferView& view) {
  TransferOutcome outcome;
  TableReading reading(table);
  std::string line;
  if (!reading.ReadFirstLine(line)) return outcome;
  view.WriteLine(TrimBlanks(line));

  Progress progress(link, view);
  const long firstExchange = link.ExchangeCount();
  RowPlan plan;
  while (reading.Next(line, plan)) {
    const long lineNumber = reading.LineNumber();
    view.WriteLine(line);
    int sent = 0;
    switch (plan.action) {
      case RowAction::Skip:
        break;
      case RowAction::Refuse:
        view.WriteLine("Zeile " + std::to_string(lineNumber) + " nicht gesendet: " + plan.reason);
        outcome.refused.push_back({lineNumber, plan.reason});
        break;
      case RowAction::Clear:
      case RowAction::Write: {
        const LinkStatus status =
            WriteChannelRecord(link, plan.channel, plan.image, plan.action == RowAction::Clear);
        if (status != LinkStatus::Ok) {
          outcome.end =
              status == LinkStatus::NoAnswer ? TransferEnd::NoAnswer : TransferEnd::Interrupted;
          outcome.portLabel = link.PortLabel();
          outcome.channel = plan.channel;
          return outcome;
        }
        sent = plan.channel;
        outcome.channel = sent;
        ++outcome.channelsDone;
        ++(plan.action == RowAction::Clear ? outcome.channelsCleared : outcome.channelsWritten);
        break;
      }
    }
    ShowUploadProgress(progress, link, sent, lineNumber, lines, firstExchange);
    if (link.Interrupted()) {
      outcome.end = TransferEnd::Interrupted;
      return outcome;
    }
    if (view.TakeKey() == KeyEscape) {
      outcome.end = TransferEnd::StoppedByUser;
      return outcome;
    }
  }
  return outcome;
}

}  // namespace kanalkit
