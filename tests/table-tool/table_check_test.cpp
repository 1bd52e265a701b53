// `check` against the upload itself: every line gets the verdict of what the real upload does with
// it on a fake radio, and every difference the radio will make is warned about.
#include "table_check.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "codec/record_encoding.h"
#include "conversions.h"
#include "fakes/fake_platform.h"
#include "link/cat_link.h"
#include "platform/files.h"
#include "text/bounded_line_reader.h"
#include "table/row_plan.h"
#include "table/table_reader.h"
#include "transfer/upload.h"

namespace kanalkit {
namespace {

const std::string Header = "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n";

// The report's verdict per line number (warnings and notes left aside).
std::map<long, std::string> Verdicts(const std::string& report) {
  std::map<long, std::string> verdicts;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    // The prefix is six characters long, so the search for the second colon starts at index 6,
    // just past the first. In "t.CSV:12: Kanal 9 leer" it finds index 8, and the two characters
    // between are the line number.
    if (line.rfind("t.CSV:", 0) != 0) continue;
    const std::size_t colon = line.find(':', 6);
    // The closing count, "t.CSV: 5 Zeilen zum Schreiben, ...", has the prefix but no second colon
    // and drops out here. A prefixed line that does have one must carry a number, or std::stol
    // throws.
    if (colon == std::string::npos) continue;
    const long number = std::stol(line.substr(6, colon - 6));
    const std::string text = line.substr(colon + 2);
    // A warning has the same line number as the verdict of its row and would overwrite it in the
    // map.
    if (text.rfind("Warnung: ", 0) == 0) continue;
    // Cuts the description off: "Kanal 12 schreiben: FM 145.500 MHz, ..." becomes "Kanal 12
    // schreiben", which is as much as UploadVerdicts can tell from the frames.
    verdicts[number] =
        text.substr(0, text.find(':') == std::string::npos ? text.size() : text.find(':'));
    // A refusal has its reason behind the first colon, so the whole text is put back: "abgewiesen:
    // Mod unbekannt: XYZ" must not shrink to "abgewiesen".
    if (text.rfind("abgewiesen", 0) == 0) verdicts[number] = text;
  }
  return verdicts;
}

// Notes, for every line the upload shows, how many frames the radio had seen and what its
// memory held; refusal lines are no table lines.
class RecordingView : public TransferView {
 public:
  // Keeps a reference, so the radio has to outlive the view.
  explicit RecordingView(fakes::FakeRadio& radio) : radio_(radio) {}
  void WriteLine(std::string_view text) override {
    // Entry k stands for table line k + 1. A refusal text counted as a line would shift every
    // later entry against its line number.
    if (text.find(" nicht gesendet: ") != std::string_view::npos) return;
    framesAt.push_back(radio_.frames.size());
    // A full copy of the 64 KiB, since later frames change the radio's memory and the state before
    // each line is needed afterwards to see which map bits fell.
    memoryAt.push_back(radio_.memory);
  }
  void SetStatus(std::string_view) override {}
  // No key is ever reported, so the transfer runs through to its end without input.
  std::optional<int> TakeKey() override { return std::nullopt; }

  // Grows in step with memoryAt, one entry for each line shown. UploadVerdicts later appends one
  // closing count here, which has no partner in memoryAt.
  std::vector<std::size_t> framesAt;
  std::vector<std::array<std::uint8_t, 65536>> memoryAt;

 private:
  fakes::FakeRadio& radio_;
};

// What the real upload does with each line, read off the frames it sent for that line: record
// writes name the channel written; map writes alone the channel cleared (its bit goes from 1 to
// 0, as every channel starts in use); no frame at all a skipped line; refusals come from the
// upload's outcome.
std::map<long, std::string> UploadVerdicts(const std::string& table) {
  fakes::FakeSet fakes;
  // Sets the bit of every channel in the map. Clearing a channel can be seen only as a bit going
  // from 1 to 0, so a map left at zero would make a cleared channel look like a skipped line. The
  // map's data start one byte after UsedMapBase.
  for (int q = 0; q < UsedMapLength; ++q)
    fakes.radio.memory[static_cast<std::size_t>(UsedMapBase + 1 + q)] = 0xFF;
  CatLink link(fakes.radio, fakes.clock, nullptr);
  EXPECT_EQ(link.Open({ComPort(1), CatSpeed::Baud9600}).status, OpenStatus::Ok);
  StringSource first(table);
  StringSource source(table);
  RecordingView view(fakes.radio);
  const TransferOutcome outcome = SendAllChannels(link, source, SurveyTable(first), view);
  EXPECT_EQ(outcome.end, TransferEnd::Done);

  std::map<long, std::string> verdicts;
  // Refused and overridden rows are entered first, because their frames alone could not tell them
  // from a skipped line. The prefix is added to match the report's wording.
  for (const RefusedRow& refused : outcome.refused) {
    verdicts[refused.line] = "abgewiesen: " + refused.reason;
  }
  // The reason is taken without a prefix, since the report too gives it as the whole verdict.
  for (const RefusedRow& overridden : outcome.overridden)
    verdicts[overridden.line] = overridden.reason;
  // Closes the range of the last line. Without this entry the frames sent after it was shown would
  // have no upper bound and the loop would leave that line out.
  view.framesAt.push_back(fakes.radio.frames.size());
  for (std::size_t k = 1; k + 1 < view.framesAt.size(); ++k) {
    const long number = static_cast<long>(k) + 1;
    if (verdicts.count(number) != 0) continue;
    // Stands unless a frame in the range says otherwise.
    std::string verdict = "übersprungen (leere Zeile)";
    for (std::size_t f = view.framesAt[k]; f < view.framesAt[k + 1]; ++f) {
      const CommandFrame& frame = fakes.radio.frames[f];
      // A frame is two address bytes, high byte first, then two data bytes, then the opcode.
      // Frames with other opcodes write nothing and say nothing about the verdict.
      if (frame[4] != WriteEeprom.opcode) continue;
      const int address = frame[0] * 256 + frame[1];
      // The map's last data byte is at UsedMapBase + UsedMapLength, so a write above it goes to a
      // channel record.
      if (address > UsedMapBase + UsedMapLength) {
        // The integer division gives the same channel for every address inside one record, so the
        // first record frame settles the line. The break keeps a map write of the same line from
        // replacing that verdict.
        verdict =
            "Kanal " + std::to_string((address - 1 - RecordBase) / RecordLength) + " schreiben";
        break;
      }
      // One write carries two bytes, for the address and the one after it, so a cleared bit can be
      // in either.
      for (int i = 0; i < 2; ++i) {
        const int before = view.memoryAt[k][static_cast<std::size_t>(address + i)];
        // Leaves the bits that were 1 before the line and are 0 in the frame: 0xFF before and 0xF7
        // sent give 0x08, bit 3. In the map's second byte that is channel 8 * 1 + 3 + 1 = 12.
        const int cleared = before & ~frame[static_cast<std::size_t>(2 + i)];
        for (int bit = 0; bit < 8; ++bit) {
          if (cleared & (1 << bit)) {
            // The check without the readout cannot know the channel was in use.
            verdict =
                "Kanal " + std::to_string(8 * (address + i - UsedMapBase - 1) + bit + 1) + " leer";
          }
        }
      }
    }
    verdicts[number] = verdict;
  }
  return verdicts;
}

TEST(TableCheck, VerdictsAreTheUploads) {
  // A complete row apart from its length, so that length alone can be the cause of the refusal.
  // The row for channel 10 after it shows that reading resumes at the next line and that the long
  // one counts as a single line.
  const std::string longLine =
      "M; ;010;FM ;14550000;        ;   ;        ;" + std::string(5000, 'x');
  const std::pair<std::string, std::string> lines[] = {
      {"M; ;001;FM ;14550000;        ;   ;ANRUF 2M;*", "Kanal 1 schreiben"},
      {"", "übersprungen (leere Zeile)"},
      {"M; ;002;   ;        ;        ;   ;        ; ", "Kanal 2 leer"},
      {"M; ;001;   ;        ;        ;   ;        ; ",
       "abgewiesen: Kanal 1 kann nicht gel\xC3\xB6scht werden"},
      {"M; ;003;usb; 1420000;        ;   ;        ; ", "Kanal 3 schreiben"},
      {"M; ;004;FM ;14550000", "abgewiesen: weniger als neun Felder"},
      {"M; ;211;FM ;14550000;        ;   ;        ; ",
       "abgewiesen: Kanalnummer ist keine ganze Zahl von 1 bis 210"},
      {"M; ;005;XYZ;14550000;        ;   ;        ; ", "abgewiesen: Mod unbekannt: XYZ"},
      {"M; ;006;FM ;47000001;        ;   ;        ; ",
       "abgewiesen: Frequenz au\xC3\x9F"
       "erhalb 10000 bis 47000000"},
      {"M; ;007;FM ;14550000;99999999999;   ;        ; ", "abgewiesen: Duplex-Zahl zu gro\xC3\x9F"},
      {"\"M\";\" \";\"008\";\"FM\";\"14550000\";\"\";\"\";\"Q\";\"*\"", "Kanal 8 schreiben"},
      {"M\t \t009\tFM\t14550000\t\t\tTAB\t*", "Kanal 9 schreiben"},
      {"hello", "abgewiesen: weniger als neun Felder"},
      {longLine, "abgewiesen: Zeile zu lang"},
      {"M; ;010;FM ;14550000;        ;   ;        ; ", "Kanal 10 schreiben"},
      // Channel 11 three times and channel 12 written, then cleared: the last row decides.
      {"M; ;011;FM ;14550000;        ;   ;ERST    ;*",
       "Kanal 11 steht auch in Zeile 20; gesendet wird Zeile 20"},
      {"M; ;012;FM ;14550000;        ;   ;        ; ",
       "Kanal 12 steht auch in Zeile 21; gesendet wird Zeile 21"},
      {"M; ;011;   ;        ;        ;   ;        ; ",
       "Kanal 11 steht auch in Zeile 20; gesendet wird Zeile 20"},
      {"M; ;011;AM ;12000000;        ;   ;DANN    ;*", "Kanal 11 schreiben"},
      {"M; ;012;   ;        ;        ;   ;        ; ", "Kanal 12 leer"},
  };
  std::string table = Header + "\r\n";
  for (const auto& [line, verdict] : lines) table += line + "\r\n";

  std::string report;
  const CheckSummary summary = CheckTable(table, "t.CSV", report);
  const std::map<long, std::string> verdicts = Verdicts(report);
  std::map<long, std::string> upload = UploadVerdicts(table);
  upload[1] = "Kopfzeile, wird nie gesendet";
  // Comparing whole maps also catches a line that has a verdict on one side only.
  EXPECT_EQ(verdicts, upload) << report;
  // The comparison above would pass if check and upload were wrong in the same way; the literal
  // texts pin down what both must say.
  long number = 2;
  for (const auto& [line, verdict] : lines) {
    EXPECT_EQ(verdicts.at(number), verdict) << "line " << number << "\n" << report;
    ++number;
  }
  // The five counts add up to 20, the number of rows; the header belongs to none of them.
  EXPECT_EQ(summary.refused, 8);
  EXPECT_EQ(summary.overridden, 3);
  EXPECT_EQ(summary.written, 6);
  EXPECT_EQ(summary.cleared, 2);
  EXPECT_EQ(summary.skipped, 1);
}

// Lines ended by a CR alone, as the upload reads them; the control bytes of a line are shown
// escaped, so that a report on a terminal is never rewritten by the table.
TEST(TableCheck, ACarriageReturnAloneEndsALineAndControlBytesShowEscaped) {
  // The first \x1A is inside a name and stays part of that row, which is still written. The one
  // after the last CR must not become a refused row: the single refusal is the Mod with \x01 in
  // it.
  const std::string table = Header + "\r" +
                            "M; ;012;FM ;14550000;        ;   ;AB\x1A;*\r"
                            "M; ;013;F\x01M;14550000;        ;   ;        ; \r"
                            "M; ;014;FM ;14550000;        ;   ;        ; \r\x1A";
  std::string report;
  const CheckSummary summary = CheckTable(table, "t.CSV", report);
  std::map<long, std::string> upload = UploadVerdicts(table);
  upload[1] = "Kopfzeile, wird nie gesendet";
  // The upload's reasons hold the raw bytes of the table while the report shows them escaped, so
  // they are brought to the same form before comparing.
  for (auto& [number, verdict] : upload) verdict = ReportLines::Escaped(verdict);
  EXPECT_EQ(Verdicts(report), upload) << report;
  EXPECT_EQ(summary.written, 2) << report;
  EXPECT_EQ(summary.refused, 1) << report;
  EXPECT_NE(report.find("t.CSV:2: Warnung: Name \"AB\\x1a\""), std::string::npos) << report;
  EXPECT_NE(report.find("t.CSV:3: abgewiesen: Mod unbekannt: F\\x01M"), std::string::npos)
      << report;
  for (const char c : report) {
    // The cast matters where char is signed: the UTF-8 bytes of the umlauts would be negative
    // there and fail the comparison with 0x20.
    EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
  }
}

TEST(TableCheck, WarnsOfEveryDifferenceTheRadioMakes) {
  struct Case {
    const char* row;
    const char* warning;  // "" for none
  };
  // Frequencies are in steps of 10 Hz, so 14565000 is 145.650 MHz. The umlaut names come as a
  // single Windows-1252 byte, as composed UTF-8 and as a letter with a combining mark; all three
  // must end up spelled out, and the report quotes them in composed UTF-8.
  const Case cases[] = {
      {"M; ;012;FM ;14550000;      -R;   ;ANRUF 2M;*", ""},
      {"M; ;020;USB; 1420000; 1423000;USB;DX SPLIT;*", ""},
      {"M; ;012;FM ;14565000;        ;   ;        ; ",
       "145.650 MHz liegt in einem Relais-Teilband (145.600 bis 145.800 MHz): das Funkgerät legt "
       "die Ablage nach unten, obwohl Duplex leer ist"},
      // A split is sent as the split, inside a repeater sub-band too.
      {"M; ;012;FM ;43905000;42965000;FM ;        ; ", ""},
      {"M; ;012;USB; 1420000; 1423000;   ;        ; ",
       "Duplex \"1423000\" ohne zweiten Mod: kein Split-Partner"},
      {"M; ;012;USB; 1420000;    5000;USB;        ; ",
       "Duplex \"5000\" ist keine Frequenz von 0.100 bis 470.000"},
      {"M; ;012;USB; 1420000;      -R;USB;        ; ",
       "zweiter Mod \"USB\" hat keinen Split-Partner"},
      {"M; ;012;USB; 1420000; 1423000;FM ;        ; ",
       "zweiter Mod \"FM\" wird als USB zurückgelesen"},
      {"M; ;012;FM ;14530000;        ;   ;LANGERNAME;*",
       "Name \"LANGERNAME\" erscheint als \"LANGERNA\" (auf 8 Zeichen gekürzt)"},
      {"M; ;012;FM ;14530000;        ;   ;K\xD6ln;*",
       "Name \"K\xC3\x96ln\" erscheint als \"KOeln\" (Umlaute ausgeschrieben)"},
      {"M; ;012;FM ;14530000;        ;   ;K\xC3\xB6ln;*",
       "Name \"K\xC3\xB6ln\" erscheint als \"Koeln\" (Umlaute ausgeschrieben)"},
      {"M; ;012;FM ;14530000;        ;   ;Mu\xCC\x88ller;*",
       "Name \"M\xC3\xBCller\" erscheint als \"Mueller\" (Umlaute ausgeschrieben)"},
      {"M; ;012;FM ;14530000;        ;   ;Caf\xC3\xA9 \xC5\x82;*",
       "Name \"Caf\xC3\xA9 \xEF\xBF\xBD\" erscheint als \"Caf\" (als Leerzeichen gesendet, das "
       "Funkgerät kann sie nicht zeigen: '\xC3\xA9', ein Zeichen, das Windows-1252 nicht hat)"},
      {"M; ;012;WFM;14530000;        ;   ;        ; ", "Mod \"WFM\" wird im Funkgerät zu FM"},
      {"M; ;012;FM ; 9990000;        ;   ;        ; ", "Mod \"FM\" wird im Funkgerät zu WFM"},
      {"M; ;012;FMN; 9990000;        ;   ;        ; ", "Mod \"FMN\" wird im Funkgerät zu WFM"},
      {"M; ;012;FM ;14530000;   -R +R;   ;        ; ", "Duplex enthält -R und +R: +R gilt"},
      {"M; ;012;FM ;14530000;100000-R;   ;        ; ",
       "die Zahl 100000 in Duplex \"100000-R\" wird keine Ablage: das Funkgerät bekommt 600 kHz"},
      {"M; ;012;AM ;12000000;  5000-R;   ;        ; ", ""},
      {"M; ;012;FM ;14530000;        ;   ;        ;*", "die n-Marke braucht einen Namen: entfällt"},
      {"M; ;012;FM ;14530000;        ;   ;NAME    ;x", "n-Feld \"x\" ist nicht die Marke"},
      {"M;x;012;FM ;14530000;        ;   ;        ; ", "s-Feld \"x\" ist nicht die Marke"},
  };
  for (const Case& c : cases) {
    const std::string table = Header + "\r\n" + c.row + "\r\n";
    std::string report;
    const CheckSummary summary = CheckTable(table, "t.CSV", report);
    // All these rows can be sent: a difference the radio makes is a warning and must not turn into
    // a refusal.
    EXPECT_EQ(summary.refused, 0) << report;
    if (*c.warning == '\0') {
      EXPECT_EQ(summary.warnings, 0) << report;
    } else {
      EXPECT_NE(report.find("t.CSV:2: Warnung: " + std::string(c.warning)), std::string::npos)
          << report;
    }
  }
}

TEST(TableCheck, DescribesWhatTheRadioHoldsAndSaysTheLossesOnce) {
  // The rows cover a shift each way, a split, a shift without an amount and simplex. They also
  // vary the marks: n with "*" shows the name and without it the frequency, and "*" in the s field
  // leaves the channel out of the scan.
  const std::string table = Header +
                            "\r\n"
                            "M; ;012;FM ;14550000;      -R;   ;ANRUF 2M;*\r\n"
                            "M; ;013;FM ;43865000;      +R;   ;        ; \r\n"
                            "M; ;020;USB; 1420000; 1423000;USB;DX SPLIT; \r\n"
                            "M;*;021;AM ;12000000;      -R;   ;        ; \r\n"
                            "M; ;022;FM ;14550000;        ;   ;        ; \r\n";
  std::string report;
  CheckTable(table, "t.CSV", report);
  // The expected texts end in a newline, so anything appended to one of these lines fails the
  // test.
  for (const char* expected : {
           "t.CSV:1: Kopfzeile, wird nie gesendet\n",
           "t.CSV:2: Kanal 12 schreiben: FM 145.500 MHz, Ablage nach unten (-R) 600 kHz, Name "
           "\"ANRUF 2M\" angezeigt\n",
           "t.CSV:3: Kanal 13 schreiben: FM 438.650 MHz, Ablage nach oben (+R) 7.6 MHz, kein "
           "Name\n",
           "t.CSV:4: Kanal 20 schreiben: USB 14.200 MHz, Split, Partner 14.230 MHz USB, Name \"DX "
           "SPLIT\" (Frequenz angezeigt)\n",
           "t.CSV:5: Kanal 21 schreiben: AM 120.000 MHz, Ablage nach unten (-R) ohne Betrag, kein "
           "Name, im Suchlauf übersprungen\n",
           "t.CSV: 5 Zeilen zum Schreiben, 0 Zeilen für leere Kanäle, 0 Zeilen übersprungen, 0 "
           "Zeilen abgewiesen; 0 Warnungen\n",
       }) {
    EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
  }
  // Without the readout nothing is claimed about what the radio keeps, and no tone is said lost.
  EXPECT_EQ(report.find("verliert"), std::string::npos) << report;
  // These remarks hold for the whole table; the second search starts behind the first hit, so
  // repeating one for each row would be found.
  for (const char* once : {"ist nicht bekannt, was das Funkgerät hält", "Standardablage"}) {
    const std::size_t first = report.find(once);
    EXPECT_NE(first, std::string::npos) << report;
    EXPECT_EQ(report.find(once, first + 1), std::string::npos) << report;
  }
}

// With the readout the radio's channels came from, the channels in use that no row writes or
// clears are named: an upload leaves them as they are.
TEST(TableCheck, TheRadiosChannelsWithoutARowAreNamed) {
  // Channels 1, 2, 4 and 5 are in use here and channel 3 is empty. The table writes 2 and clears
  // 4, which leaves 1 and 5 untouched.
  StringSource readout(Header +
                       "\r\n"
                       "M; ;001;FM ;14550000;        ;   ;ANRUF 2M;*\r\n"
                       "M; ;002;FM ;14560000;      -R;   ;        ; \r\n"
                       "M; ;003;   ;        ;        ;   ;        ; \r\n"
                       "M; ;004;USB; 1420000;        ;   ;        ; \r\n"
                       "M; ;005;AM ;12000000;        ;   ;        ; \r\n");
  const std::string table(Header +
                          "\r\n"
                          "M; ;002;FM ;14562500;      -R;   ;        ; \r\n"
                          "M; ;004;   ;        ;        ;   ;        ; \r\n");
  std::string report;
  const CheckSummary summary = CheckTable(table, "FT_T.CSV", report, &readout, "KANALKIT.CSV");
  EXPECT_EQ(summary.untouched, 2) << report;
  EXPECT_NE(report.find("KANALKIT.CSV:2: Kanal 1 hat keine Zeile in FT_T.CSV: ein Senden lässt "
                        "ihn, wie er ist (FM 145.500 MHz, Simplex, Name \"ANRUF 2M\" angezeigt)\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("KANALKIT.CSV:6: Kanal 5 hat keine Zeile"), std::string::npos) << report;
  // Channels 2 and 4 have a row, and channel 3 has none but is not in use, so none of the three
  // may be named.
  for (const char* written : {"Kanal 2 hat", "Kanal 3 hat", "Kanal 4 hat"}) {
    EXPECT_EQ(report.find(written), std::string::npos) << report;
  }
  // Channel 2 counts as written rather than unchanged because its frequency moves from 145.600 to
  // 145.625 MHz.
  EXPECT_NE(report.find("2 Kanäle im Funkgerät ohne Zeile; ein Senden: 1 Kanal geschrieben, 0 "
                        "unverändert, 1 gelöscht; 0 Warnungen"),
            std::string::npos)
      << report;
}

TEST(TableCheck, AChannelRowAsLineOneIsSkippedAndSaidSo) {
  const std::string table("M; ;001;FM ;14550000;        ;   ;ANRUF 2M;*\r\n");
  std::string report;
  CheckTable(table, "t.CSV", report);
  EXPECT_NE(report.find("t.CSV:1: Warnung: Zeile 1 wird wie eine Kopfzeile übersprungen, ist aber "
                        "die Zeile von Kanal 1: dieser Kanal wird nicht gesendet"),
            std::string::npos)
      << report;
}

// The offset and sub-band helpers say what the encoder does, at every band edge.
TEST(TableCheck, ShiftOffsetAndSubBandAgreeWithTheEncoder) {
  // Every value collected here must lie within 10000 to 47000000, the range PlanRow accepts; one
  // outside it would be refused and end the test at the ASSERT below.
  std::vector<std::int32_t> frequencies = {10000,    3299999,  3300000, 6000000,
                                           11000000, 30000000, 47000000};
  for (const FrequencyRange& band : BandCodes) {
    for (std::int32_t f : {band.lower, band.lower + 1, band.upper - 1, band.upper}) {
      frequencies.push_back(f);
    }
  }
  for (const RepeaterSubBand& subBand : RepeaterSubBands) {
    // One step outside and the edge itself on both sides, so an edge counted in by the helper but
    // not by the encoder, or the reverse, shows up.
    for (std::int32_t f : {subBand.lower - 1, subBand.lower, subBand.upper, subBand.upper + 1}) {
      frequencies.push_back(f);
    }
  }
  for (std::int32_t f : frequencies) {
    char separator = '\0';
    const std::string row = "M; ;005;FM ;" + std::to_string(f) + ";      -R;   ;        ; ";
    const RowPlan plan = PlanRow(row, separator);
    // Stops the test here, since the image of a row that is not written is nothing to compare
    // with.
    ASSERT_EQ(plan.action, RowAction::Write) << row;
    // The row has -R and no number, so the encoder must choose the offset itself, and that value
    // is what ShiftOffsetFor has to give.
    EXPECT_EQ(static_cast<std::int32_t>(LoadBig32(plan.image, record_field::SecondValue)),
              ShiftOffsetFor(f))
        << f;
    // A sub-band is what turns an empty Duplex field into a shift down.
    const std::string simplex = "M; ;005;FM ;" + std::to_string(f) + ";        ;   ;        ; ";
    const RowPlan plain = PlanRow(simplex, separator);
    // Comparing the two conditions tests both directions: a shift down without a sub-band fails as
    // well as a sub-band without a shift.
    EXPECT_EQ(record_field::DuplexCode.Get(plain.image) == duplex_code::ShiftDown,
              RepeaterSubBandOf(f) != nullptr)
        << f;
  }
}

TEST(TableCheck, WhatFromChirpWritesPassesWithoutRefusal) {
  // Rows picked to strain the conversion: a semicolon inside a quoted name, which is the table's
  // own separator, characters outside Windows-1252, a duplex of "off", and 470 and 0.1 MHz, the
  // two ends of the accepted range.
  const std::string list =
      "Location,Name,Frequency,Duplex,Offset,Mode,Skip\n"
      "1,Relais,145.650000,,0,FM,\n"
      "2,DB0XX,439.050000,-,9.400000,FM,\n"
      "3,Wide,145.300000,,0,WFM,\n"
      "4,UKW,100.000000,,0,FM,\n"
      "5,Off,145.300000,off,0,FM,P\n"
      "6,Air,120.000000,+,0.000000,NAM,\n"
      "7,\"Café;x\",145.123450,,0,FM,\n"
      "8,Süß ÄÖÜ日本,145.300000,split,145.900000,AM,S\n"
      "9,HF,14.200000,-,0.005000,USB,\n"
      "201,Top,470.000000,-,7.600000,NFM,\n"
      "210,Low,0.100000,+,0.100000,CW,\n";
  for (const std::string& name :
       {std::string("inline"), std::string("chirp21_bom_crlf.csv"),
        std::string("chirp18_comments_lf.csv"), std::string("chirp17_order_crlf.csv")}) {
    Conversion conversion;
    if (name == "inline") {
      StringSource source(list);
      conversion = FromChirp(source, name, {});
    } else {
      InputFile file;
      ASSERT_TRUE(file.Open(std::string(KANALKIT_TEST_DATA) + "/chirp/" + name));
      conversion = FromChirp(file, name, FromChirpOptions{1});
    }
    // After a fatal conversion there is no table worth checking, so the test ends with the
    // converter's report.
    ASSERT_FALSE(conversion.fatal) << conversion.report;
    // Without this an empty table would pass, with no refusals and 0 rows written on both sides.
    EXPECT_GT(conversion.written, 0);
    const std::string& table = conversion.output;
    std::string report;
    const CheckSummary summary = CheckTable(table, "t.CSV", report);
    EXPECT_EQ(summary.refused, 0) << report;
    // Beyond the absence of refusals, each row the converter counts must arrive as a write; one
    // that turned into a cleared, skipped or overridden row would make the counts differ.
    EXPECT_EQ(summary.written, conversion.written) << report;
  }
}

}  // namespace
}  // namespace kanalkit
