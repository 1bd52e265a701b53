// A fake radio that checks every frame the upload sends before carrying it out: both bytes of
// every write stored in channel memory (the used map, the filled map, the records of channels 1
// to 210), a map write that changes nothing but the row's own channel bit, channel 1 never
// marked empty, reads only of the maps and the records, and the order of the frames of every
// row in either mode: the used map pair read right before its clearing write, then the
// channel's record pairs in order (all, or only those that change; the tone codes only in a
// record written whole), then for a slot never filled the filled map pair read and the write
// that marks it filled, then the setting write. Any breach aborts with its reason.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fakes/fake_platform.h"

namespace kanalkit::fuzz {

// True for the addresses a write may store a byte at: the used map (27 bytes from 1295), the
// filled map (27 bytes from 1322) and the 28 record bytes of each channel 1 to 210 (from 1349).
// The tone codes (record bytes 6 to 11) only in a record written whole, which the frame checker
// sees row by row. Written out here on its own, not taken from the program, so that the two can
// disagree.
bool MayStore(int address);
// A restore of the readout's record file stores the same: the maps and every record byte.
bool MayRestore(int address);

// The first address outside those MayStore allows at which the two images differ; -1 if none.
// Compares whole stretches at once: a byte-by-byte loop, instrumented for coverage, was most
// of an input's cost. An upload and a restore may store the same bytes.
int FirstChangeOutsideChannelMemory(const std::array<std::uint8_t, 65536>& before,
                                    const std::array<std::uint8_t, 65536>& after);

// A row of the table as the upload's reader plans it, in the order it is read: the channel (1
// to 210) it writes (the record it encodes) or clears. Rows skipped or refused are not sent.
struct TableRow {
  int channel = 0;
  bool clears = false;
  std::array<std::uint8_t, 28> record{};
};

// After a fault-free run: the maps and the records are what sending each row on its own, in
// order, leaves. Modelled here from the record's description and CHIRP's rule, apart from the
// upload's own table: a clear marks the channel empty (never channel 1). A write into a slot
// whose filled bit is clear zeroes the record, stores the row's bytes 0 to 5 and 12 to 27 and
// marks the slot filled and used. A write onto a filled slot not in use, or at another
// frequency, stores the row's bytes 0 to 5 and 12 to 27, keeps bytes 6 to 11 with both tone
// flags cleared, and marks it used. Any other write is an edit in place that keeps what no
// column carries: the steps, the tone mode, the tone codes and flags, IPO, ATT, the narrow
// CW/DIG filter, the band code and every bit without a known meaning; the split partner's mode
// and band unless the row is a split; is_duplex unless the duplex changes; the offset unless
// the row is a split or asks for a shift in another direction; a label the radio did not show
// when the row has no name. One exception to sending in order: a channel that ends empty keeps
// the record bytes and the filled bit it had before the run, only its used bit changes
// (earlier rows' records would be invisible there). Aborts with the first byte that differs.
void CheckChannelsAfterRows(const std::array<std::uint8_t, 65536>& before,
                            const std::vector<TableRow>& rows,
                            const std::array<std::uint8_t, 65536>& after);

// After a run with faults on the line (stray or late bytes, a bit error): the radio's memory
// must be the start image with a first part of the writes of the fault-free run of the same
// table carried out, and all of them when the program reported no failure. A retried write
// stores the same again; anything else is a byte the table did not ask for. Aborts with the
// reason. The same for a restore.
void CheckFaultedImage(const std::array<std::uint8_t, 65536>& start,
                       const std::vector<CommandFrame>& faultFreeFrames,
                       const std::array<std::uint8_t, 65536>& after, bool reportedComplete,
                       std::string_view faults);

// How the rows of one channel, sent in order, write its record: not at all (a clear, or the
// channel ends empty), only the fields the rows carry, or whole (another frequency, a slot not
// in use or never filled), which alone may store the tone codes.
enum class Rewrite { Unknown, None, InPlace, Whole };

struct FrameText;

class FrameCheckingRadio : public fakes::FakeRadio {
 public:
  using FakeRadio::FakeRadio;
  void Write(std::string_view bytes) override;

  // Back to the start of a run in the given mode; the radio's memory is left as the caller set it.
  // restore: the run is a restore, whose rows write all 14 pairs of a record, in order.
  void StartRun(bool fast, bool restore = false);
  // An upload, after StartRun: the rows it sends onto the memory as it is now. They say which
  // channels get a record written whole (their tone codes may be written) and which none.
  void ExpectRows(const std::vector<TableRow>& rows);
  // The upload has returned or ended: no row may be left half sent.
  void FinishRun() const;

  long rowsCleared = 0;
  long rowsWritten = 0;

 private:
  enum class Step { BetweenRows, AfterReads, AfterClear, RecordPairs, FilledReads, SettingWrite };
  void Check(int address, int d1, int d2, int opcode);
  // A write after reads between rows: the map pair the last reads were for.
  void StartRow(int address, const FrameText& frame);
  void FirstRecordWrite(int address, const FrameText& frame);
  void RecordPair(int address, const FrameText& frame);
  void FilledRead(int address, const FrameText& frame);
  void FilledWrite(int address, int pairWritten, const FrameText& frame);
  void SettingWrite(int address, int pairWritten, const FrameText& frame);
  // The two bytes stored from address on, the second as bits 8 to 15.
  int MemoryPair(int address) const {
    return memory[static_cast<std::size_t>(address)] | memory[static_cast<std::size_t>(address + 1)]
                                                           << 8;
  }

  bool fast_ = false;
  bool restore_ = false;
  Step step_ = Step::BetweenRows;
  int lastRead_ = -1, readBefore_ = -1;  // the addresses of the last two reads
  int pairAddress_ = 0;                  // where the row's map writes go
  int x1_ = 0, x2_ = 0;  // the two map bytes there, as the row's reads obtained them
  int candidates_ = 0;   // channel bits (bit 0: first byte, bit 8: second) the row may be for
  int channel_ = 0;
  int pair_ = 0;
  int filledReads_ = 0;  // reads of the filled map pair so far in this row
  int filledPair_ = 0;   // that pair's two bytes as the reads obtained them
  std::array<Rewrite, 211> rewrites_{};
};

}  // namespace kanalkit::fuzz
