/*
 * Checks the comparison of two channel tables by what a send of the second would change, both in
 * the counts and in the German report. Diff wraps the two texts as sources, runs DiffTables and
 * hands back summary and report together. The tests start from the table of a made readout, edit
 * or append rows and pass the readout's memory along, because a tone, step or offset that no
 * column carries can be compared only through the records.
 */
#include "table_diff.h"

#include <gtest/gtest.h>

#include "readout_fixture.h"

namespace kanalkit {
namespace {

struct Diffed {
  DiffSummary summary;
  std::string report;
};

// A null memory stands for a first table whose record file is not at hand. The sink writes into
// d.report, so the text is already in the struct when it is returned.
Diffed Diff(const std::string& a, const std::string& b, const ChannelMemoryImage* memory) {
  StringSource before(a);
  StringSource after(b);
  Diffed d;
  ReportSink sink(d.report);
  d.summary = DiffTables(before, "KANALKIT.CSV", after, "FT_NEU.CSV", memory, sink);
  return d;
}

TEST(TableDiffTest, SaysPerChannelWhatASendChangesAndWhatANewFrequencyResets) {
  const Readout r = ReadoutOf({{1, UsOne}, {20, EuCross}, {88, UsRepeater}});
  std::string b = WithRow(r.table, 1, "M; ;001;FM ;14728500;      +R;   ;CANTON  ;*");
  b = WithRow(b, 5, "M;*;005;USB; 1420000;        ;   ;DX      ; ");
  b = WithRow(b, 20, "M; ;020;   ;        ;        ;   ;        ; ");
  b = WithRow(b, 88, "M; ;088;FM ;44235000;      +R;   ;K4TAP Sa; ");

  // Four channels differ: 1, 5 and 88 are written and 20 is cleared, which leaves 210 - 4 = 206
  // unchanged.
  const Diffed withMemory = Diff(r.table, b, &r.memory);
  EXPECT_EQ(
      withMemory.report,
      "Kanal 1: Name \"Canton2m\" → \"CANTON\"\n"
      "Kanal 5: neu: USB 14.200 MHz, Simplex, Name \"DX\" (Frequenz angezeigt), im Suchlauf "
      "übersprungen\n"
      "Kanal 20: wird gelöscht (war FM 7.100 MHz, Ablage nach unten (-R) 1.6 MHz, kein Name)\n"
      "Kanal 88: Frequenz 442.300 MHz → 442.350 MHz\n"
      "  die neue Frequenz setzt zurück: SSB/CW-Schritt 2.5 kHz → 1 kHz, AM-Schritt 5 kHz → "
      "9 kHz, FM-Schritt 25 kHz → 12.5 kHz, Ton Tone 82.5 Hz → aus, Ablage 5 MHz → "
      "7.6 MHz\n"
      "FT_NEU.CSV gegen KANALKIT.CSV: ein Senden ändert 4 Kanäle (3 Kanäle geschrieben, 206 "
      "unverändert, 1 gelöscht)\n");
  EXPECT_EQ(withMemory.summary.changed, 4);

  // Without the record file the same channels, and the note what is not known.
  const Diffed without = Diff(r.table, b, nullptr);
  EXPECT_EQ(without.summary.changed, 4);
  EXPECT_EQ(without.report.find("setzt zurück"), std::string::npos);
  EXPECT_NE(without.report.find("ohne die Speicherdatei von KANALKIT.CSV"), std::string::npos);
}

TEST(TableDiffTest, AlikeWhenASendChangesNothing) {
  const Readout r = ReadoutOf({{1, UsOne}, {88, UsRepeater}});
  // untouched counts channels the first table has in use and the second has no row for. The short
  // table names only channel 2, which is empty already, so nothing changes and channels 1 and 88
  // stay untouched.
  struct Case {
    const char* what;
    std::string b;
    int changed;
    int untouched;
  } const cases[] = {
      {"the readout itself", r.table, 0, 0},
      {"only some rows, unchanged", std::string(TableHeader) + "\r\nM; ;002;;;;;;\r\n", 0, 2},
      {"a case difference of the mode",
       WithRow(r.table, 88, "M; ;088;fm ;44230000;      +R;   ;K4TAP Sa; "), 0, 0},
      {"the s mark", WithRow(r.table, 88, "M;*;088;FM ;44230000;      +R;   ;K4TAP Sa; "), 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Diffed d = Diff(r.table, c.b, &r.memory);
    EXPECT_EQ(d.summary.changed, c.changed) << d.report;
    EXPECT_EQ(d.summary.untouched, c.untouched) << d.report;
  }
}

}  // namespace
}  // namespace kanalkit

namespace kanalkit {
namespace {

// Rows of one channel count as the send sends them, one after the other: a clear and then the
// same row again writes the channel anew, which resets what no column carries.
TEST(TableDiffTest, FoldsTheRowsOfAChannelAsTheSendDoes) {
  const Readout r = ReadoutOf({{1, UsOne}, {88, UsRepeater}});
  const std::string row88 = "M; ;088;FM ;44230000;      +R;   ;K4TAP Sa; ";
  // The last row for channel 88 equals the one it started with, so comparing only final columns
  // would find no change. The clear in between drops the stored tone, hence one channel written
  // and 209 unchanged.
  const std::string b =
      r.table + "M; ;088;   ;        ;        ;   ;        ; \r\n" + row88 + "\r\n";
  const Diffed d = Diff(r.table, b, &r.memory);
  EXPECT_EQ(d.summary.changed, 1) << d.report;
  EXPECT_NE(d.report.find("Kanal 88: wird ganz neu geschrieben"), std::string::npos) << d.report;
  EXPECT_NE(d.report.find("Ton Tone 82.5 Hz → aus"), std::string::npos) << d.report;
  EXPECT_NE(d.report.find("(1 Kanal geschrieben, 209 unverändert)"), std::string::npos) << d.report;
}

}  // namespace
}  // namespace kanalkit
