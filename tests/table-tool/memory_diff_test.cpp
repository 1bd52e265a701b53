/*
 * Builds channel memories by hand, has DiffMemories compare them, and checks both the German
 * report and the counts in the summary. The memories come either from Whole, as a full image, or
 * from a readout's record file through MemorySideOf. Side A is what the radio holds and B is what
 * a restore would write, so swapping them turns a new channel into a deleted one.
 */
#include "memory_diff.h"

#include <gtest/gtest.h>

#include "readout_fixture.h"

namespace kanalkit {
namespace {

MemorySide Whole(const std::map<int, ChannelRecord>& inUse) {
  MemorySide side;
  side.whole = true;
  // Slots without a record keep 0xFF in every byte, so two images built here differ only where a
  // test edits them.
  side.area.bytes.fill(0xFF);
  // The used and filled bits start at 0 and must be cleared before the loop sets them; left at
  // 0xFF, every channel would count as in use.
  for (int q = 0; q < 2 * UsedMapLength; ++q) side.area.bytes[static_cast<std::size_t>(q)] = 0;
  for (const auto& [n, record] : inUse) {
    side.area.SetRecord(n, record);
    side.area.SetUsed(n, true);
    side.area.SetFilled(n, true);
  }
  return side;
}

struct Diffed {
  MemoryDiffSummary summary;
  std::string report;
};

Diffed Diff(const MemorySide& a, const MemorySide& b) {
  Diffed d;
  ReportSink sink(d.report);
  d.summary = DiffMemories(a, "KANALKIT.img", b, "EDITED.img", sink);
  return d;
}

TEST(MemoryDiffTest, SaysWhatARestoreOfAnImageChangesEveryFieldIncluded) {
  const MemorySide a = Whole({{1, UsOne}, {20, EuCross}, {88, UsRepeater}, {100, UsRepeater}});
  MemorySide b = a;
  ChannelRecord toned = UsRepeater;
  toned[6] = 13;                       // Tone 82.5 Hz -> 103.5 Hz
  record_field::FmStep.Set(toned, 3);  // 25 -> 12.5 kHz
  b.area.SetRecord(88, toned);
  b.area.SetUsed(20, false);        // deleted
  b.area.SetRecord(5, UsRepeater);  // a new channel in a slot never used
  b.area.SetUsed(5, true);
  b.area.SetFilled(5, true);
  // Reported as staying in use, but not counted as a change.
  b.area.SetUsed(1, false);  // channel 1 is never cleared
  ChannelRecord unnamedBit = UsRepeater;
  record_field::Unknown0.Set(unnamedBit, 1);
  b.area.SetRecord(100, unnamedBit);
  // The record bytes are 0xFF on both sides, so the filled bit alone makes the difference.
  b.area.SetFilled(30, true);  // an empty channel's stored bytes
  const Diffed d = Diff(a, b);
  EXPECT_EQ(
      d.report,
      "Kanal 1: bleibt belegt (EDITED.img hat ihn leer; Kanal 1 wird nie gelöscht)\n"
      "Kanal 5: neu: FM 442.300 MHz, Ablage nach oben (+R) 5 MHz, Name \"K4TAP Sa\" "
      "(Frequenz angezeigt), Ton Tone 82.5 Hz\n"
      "Kanal 20: wird gelöscht (war FM 7.100 MHz, Ablage nach unten (-R) 1.6 MHz, kein Name)\n"
      "Kanal 88: Ton Tone 82.5 Hz → Tone 103.5 Hz, FM-Schritt 25 kHz → 12.5 kHz\n"
      "Kanal 100: weitere gespeicherte Bits ohne sichtbare Wirkung (Byte 0)\n"
      "EDITED.img gegen KANALKIT.img: ein Wiederherstellen ändert 4 Kanäle; es schreibt "
      "die gespeicherten Bytes von 1 leerem Kanal (30), die leer bleiben\n");
  // Channels 5, 20, 88 and 100. Channel 20 is still marked filled in B, yet counts as a deletion
  // and not as an empty channel rewritten.
  EXPECT_EQ(d.summary.changed, 4);
  EXPECT_EQ(d.summary.emptyRewritten, 1);

  const Diffed same = Diff(a, a);
  EXPECT_EQ(same.report,
            "EDITED.img gegen KANALKIT.img: ein Wiederherstellen ändert keinen Kanal\n");
  EXPECT_EQ(same.summary.changed, 0);
  EXPECT_EQ(same.summary.emptyRewritten, 0);
}

// A record file as A knows only the channels in use; as B it clears what it has empty and
// leaves the rest of the radio's bytes.
TEST(MemoryDiffTest, ARecordFileOnEitherSide) {
  const Readout r = ReadoutOf({{1, UsOne}, {20, EuCross}});
  const MemorySide mem = MemorySideOf(r.memory);
  EXPECT_FALSE(mem.whole);
  MemorySide image = Whole({{1, UsOne}, {88, UsRepeater}});
  image.area.SetFilled(30, true);
  const Diffed memToImage = Diff(mem, image);
  EXPECT_EQ(memToImage.summary.changed, 2);
  // Channel 30 is filled but empty in the image; with a record file as A it is not counted.
  EXPECT_EQ(memToImage.summary.emptyRewritten, 0);
  EXPECT_NE(memToImage.report.find("Kanal 20: wird gelöscht"), std::string::npos);
  EXPECT_NE(memToImage.report.find("Kanal 88: neu: FM 442.300 MHz"), std::string::npos);
  EXPECT_NE(memToImage.report.find("KANALKIT.img hält nur die belegten Kanäle"), std::string::npos);

  const Diffed imageToMem = Diff(image, mem);
  // The same two channels, 20 and 88, with their roles exchanged.
  EXPECT_EQ(imageToMem.summary.changed, 2);
  EXPECT_NE(imageToMem.report.find("Kanal 20: neu: FM 7.100 MHz"), std::string::npos);
  EXPECT_NE(imageToMem.report.find("Kanal 88: wird gelöscht"), std::string::npos);

  // The readout's table of a memory file is the one the readout wrote.
  EXPECT_EQ(ReadoutTableOf(mem), r.table);
  // Going to a MemorySide and back keeps the set of channels in use.
  EXPECT_EQ(RecordImageOf(mem).map, r.memory.map);
}

}  // namespace
}  // namespace kanalkit
