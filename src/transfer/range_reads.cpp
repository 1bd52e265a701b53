#include "transfer/range_reads.h"

#include <algorithm>
#include <span>

namespace kanalkit {

namespace {

// Normal mode: the answers are confirmed after about this many exchanges (half a minute), as in
// a readout.
constexpr long ExchangesBetweenChecks = 540;

struct Piece {
  int first;
  int count;
  std::size_t at;  // where its bytes go in out
};

}  // namespace

TransferEnd ReadRanges(CatLink& link, ChannelMemory& memory, TransferView& view, Progress& progress,
                       const std::vector<ByteRange>& ranges, std::vector<std::uint8_t>& out,
                       const std::function<std::string(int done)>& where,
                       const LaterExchanges& later) {
  // A piece between two looks at the keyboard and the status line: one run of reads, about a
  // second and a half of the normal mode, a tenth of a second of the fast mode.
  const int pieceBytes = memory.RangeRunBytes();
  std::vector<Piece> pieces;
  std::size_t total = 0;
  for (const ByteRange& range : ranges) {
    for (int done = 0; done < range.count; done += pieceBytes) {
      const int count = std::min(pieceBytes, range.count - done);
      pieces.push_back({range.first + done, count, total});
      total += static_cast<std::size_t>(count);
    }
  }
  out.assign(total, 0);
  std::vector<int> costAfter(pieces.size() + 1, 0);
  for (std::size_t i = pieces.size(); i-- > 0;)
    costAfter[i] = costAfter[i + 1] + memory.ReadRangeCost(pieces[i].first, pieces[i].count);

  const bool normal = !link.Fast();
  std::size_t confirmedPieces = 0;  // pieces before the last confirmation
  long confirmAfter = link.ExchangeCount() + ExchangesBetweenChecks;
  bool readTwice = false;
  // Normal mode, after answers that failed their checks or a confirmation: the pieces since the
  // last confirmation go and are read again from a clean line, once.
  auto readAgain = [&](std::size_t& next, bool cleanLine) {
    if (readTwice) return TransferEnd::Garbled;
    readTwice = true;
    if (cleanLine && link.CleanLineOfOwedAnswers() != LinkStatus::Ok)
      return TransferEnd::Interrupted;
    next = confirmedPieces;
    return TransferEnd::Done;
  };
  for (std::size_t i = 0; i < pieces.size();) {
    const Piece& piece = pieces[i];
    const std::string place = where(static_cast<int>(piece.at));
    const double laterExchanges = later ? later(piece.at) : 0;
    const MemoryStatus status = memory.ReadRange(
        piece.first,
        std::span<std::uint8_t>(out.data() + piece.at, static_cast<std::size_t>(piece.count)),
        [&](int left) {
          progress.Show(place, {left + costAfter[i + 1] + laterExchanges});
          return true;
        });
    if (status == MemoryStatus::Garbled && normal) {
      if (const TransferEnd end = readAgain(i, true); end != TransferEnd::Done) return end;
      continue;
    }
    if (status != MemoryStatus::Ok) return EndOf(status);
    ++i;
    const std::size_t read = piece.at + static_cast<std::size_t>(piece.count);
    progress.Show(where(static_cast<int>(read)), {costAfter[i] + (later ? later(read) : 0)});
    const bool interrupted = link.Interrupted();
    if (interrupted) return TransferEnd::Interrupted;
    const bool escape = view.TakeKey() == KeyEscape;
    const bool last = i == pieces.size();
    if (normal && (last || escape || memory.RetriedSinceConfirmed() ||
                   link.ExchangeCount() >= confirmAfter)) {
      const MemoryStatus confirmed = memory.ConfirmReads();
      if (confirmed == MemoryStatus::Interrupted) return TransferEnd::Interrupted;
      if (confirmed != MemoryStatus::Ok) {
        if (escape) return TransferEnd::StoppedByUser;
        // ConfirmReads cleaned the line.
        if (const TransferEnd end = readAgain(i, false); end != TransferEnd::Done) return end;
        continue;
      }
      confirmedPieces = i;
      readTwice = false;
      confirmAfter = link.ExchangeCount() + ExchangesBetweenChecks;
    }
    if (escape && !last) return TransferEnd::StoppedByUser;
  }
  return TransferEnd::Done;
}

}  // namespace kanalkit
