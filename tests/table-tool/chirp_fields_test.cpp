// CHIRP's CSV at the level of its fields: numbers in MHz, quoting, names, and what from-chirp
// makes of each Duplex, Mode, Skip and Location value.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chirp_csv.h"
#include "conversions.h"
#include "platform/files.h"

namespace kanalkit {
namespace {

// Checks the CHIRP conversions from the smallest parts up: frequency text, CSV fields and channel
// names on their own, then whole lists through FromChirp and rows through ToChirp. Lists are given
// as strings through StringSource, and the Conversion that comes back is judged by its output, its
// counters and its German report. Frequencies are integers in steps of 10 Hz, so 145.290000 MHz is
// 14529000. Most tests are tables of cases, where a new rule is added as a new row.
TEST(MhzText, ReadsExactlyOnTheDigits) {
  struct Case {
    const char* text;
    std::int64_t units;  // -1: refused
  };
  // The fifth decimal is one unit of 10 Hz, and digits after it must be zero: 145.0000100 gives
  // 14500001, while 145.000001 is refused rather than rounded. Missing decimals or a missing whole
  // part are accepted, but a sign, an exponent or a decimal comma is not.
  const Case cases[] = {
      {"145.290000", 14529000},
      {"0.100000", 10000},
      {"470.000000", 47000000},
      {"145.29", 14529000},
      {"145", 14500000},
      {" 145.5 ", 14550000},
      {"145.00001", 14500001},
      {"145.0000100", 14500001},
      {"0.000010", 1},
      {"145.000001", -1},
      {"145.0000010", -1},
      {"1e2", -1},
      {"-1.0", -1},
      {"", -1},
      {"145,5", -1},
      {"1.2.3", -1},
      {"MHz", -1},
      {".5", 50000},
  };
  for (const Case& c : cases) {
    const MhzReading reading = MhzToUnits(c.text);
    if (c.units < 0) {
      EXPECT_FALSE(reading.units) << c.text;
      // The refusal has to quote the offending text. For the empty text this holds whatever the
      // message says.
      EXPECT_NE(reading.problem.find(c.text), std::string::npos) << reading.problem;
    } else {
      EXPECT_EQ(reading.units, c.units) << c.text;
    }
  }
  // The way out writes six decimals, although the last one is always 0 in steps of 10 Hz.
  EXPECT_EQ(UnitsToMhz6(14529000), "145.290000");
  EXPECT_EQ(UnitsToMhz6(10000), "0.100000");
  EXPECT_EQ(UnitsToMhz6(47000000), "470.000000");
  EXPECT_EQ(UnitsToMhz6(1), "0.000010");
  // Every 10 Hz step survives the way out and back.
  for (std::int64_t units : {10000, 10001, 14529999, 43937500, 46999999, 47000000}) {
    // The values include both ends of the table's range, 10000 and 47000000, and neighbours one
    // unit inside them.
    EXPECT_EQ(MhzToUnits(UnitsToMhz6(units)).units, units);
  }
}

TEST(CsvLine, SplitsAndQuotesAsStandardCsv) {
  using Fields = std::vector<std::string>;
  EXPECT_EQ(SplitCsvLine("a,b"), (Fields{"a", "b"}));
  EXPECT_EQ(SplitCsvLine("\"a,b\",c"), (Fields{"a,b", "c"}));
  EXPECT_EQ(SplitCsvLine("\"say \"\"hi\"\"\",x"), (Fields{"say \"hi\"", "x"}));
  EXPECT_EQ(SplitCsvLine("a,,"), (Fields{"a", "", ""}));
  // An empty line is one empty field, not a list of none.
  EXPECT_EQ(SplitCsvLine(""), (Fields{""}));
  // A quote left open and text after a closing quote are refused, not repaired.
  EXPECT_FALSE(SplitCsvLine("\"open,b"));
  EXPECT_FALSE(SplitCsvLine("\"a\"b,c"));
  for (const std::string text : {"plain", "a,b", "say \"hi\"", " edge ", ""}) {
    // The extra field behind the text shows whether quoting ended where it should; a quote left
    // open would swallow the z.
    EXPECT_EQ(SplitCsvLine(CsvField(text) + ",z"), (Fields{text, "z"})) << text;
  }
  EXPECT_EQ(CsvField("plain"), "plain");
  EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
}

TEST(ChirpName, UmlautsSpelledOutAndTheRestBlanked) {
  struct Case {
    const char* utf8;
    const char* table;
    // True when something was lost: a character blanked, or the end cut off. Spelling out an
    // umlaut and trimming outer spaces are not noted.
    bool noted;
  };
  // Umlauts are spelled out before the cut to eight characters, so "Süßwald" grows to the nine of
  // "Suesswald" and loses its d. Characters the table cannot show become blanks, and blanks at the
  // ends are then trimmed, which is why "Łódź" ends up as just "d".
  const Case cases[] = {
      {"DB0ABC", "DB0ABC", false},
      {"Köln", "Koeln", false},
      {"Mu\xCC\x88ller", "Mueller", false},  // decomposed, as macOS writes it
      {"ÄÖÜ äöü", "AeOeUe a", true},         // cut to 8
      {"Straße", "Strasse", false},
      {"Süßwald", "Suesswal", true},
      {"Koeln", "Koeln", false},
      {"GROẞ", "GROSS", false},
      {"Łódź", "d", true},
      {"a;b", "a b", true},
      {"x\"y", "x y", true},
      {"Café", "Caf", true},
      {"日本", "", true},
      {"  Mitte  ", "Mitte", false},
      {"Tab\there", "Tab here", true},
  };
  for (const Case& c : cases) {
    const TableName name = TableNameOf(c.utf8);
    EXPECT_EQ(name.name, c.table) << c.utf8;
    EXPECT_EQ(!name.notes.empty(), c.noted) << c.utf8;
  }
}

// One CHIRP line under a short header, converted; the row or "" when it was left out.
struct Converted {
  // Several rows stay joined by CR LF; only the last line end is removed.
  std::string row;
  int warnings;
  std::string report;
};
Converted FromLine(const std::string& line, std::optional<int> first = std::nullopt) {
  StringSource source("Location,Name,Frequency,Duplex,Offset,Mode,Skip\n" + line + "\n");
  const Conversion conversion = FromChirp(source, "t.csv", FromChirpOptions{first});
  EXPECT_FALSE(conversion.fatal) << conversion.report;
  const std::string header = "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n";
  // substr throws when it starts past the end, so the start is limited to the output's length in
  // case the output is shorter than the header.
  std::string rows = conversion.output.substr(std::min(header.size(), conversion.output.size()));
  if (rows.size() >= 2) rows.resize(rows.size() - 2);  // the CR LF
  return {rows, conversion.warnings, conversion.report};
}

TEST(FromChirp, EachFieldValue) {
  struct Case {
    const char* line;
    const char* row;  // "" when left out
    bool warned;
  };
  // At 145.3 MHz an offset of 0.6 is the band's default and gives "+R", while 1.0 gives the
  // partner frequency 14630000 with its mode repeated. The default is 7.6 at 439 MHz, 0.1 at 29.6
  // MHz and 0 at 120 MHz. A partner outside the table's limits drops the row: 0.15 - 0.2 falls
  // below zero, and 469 + 2 is above 470.
  const Case cases[] = {
      // Frequencies at the edges: 100 kHz and 470 MHz are the table's limits, both inclusive.
      {"1,,0.100000,,0,AM,", "M; ;001;AM ;   10000;        ;   ;        ; ", false},
      {"1,,470.000000,,0,FM,", "M; ;001;FM ;47000000;        ;   ;        ; ", false},
      {"1,,0.099990,,0,AM,", "", false},
      {"1,,470.000010,,0,FM,", "", false},
      {"1,,145.000001,,0,FM,", "", false},
      {"1,,145.x,,0,FM,", "", false},
      // Duplex: the band's default offset is a shift; any other offset, and split, a partner.
      {"1,,145.300000,+,0.600000,FM,", "M; ;001;FM ;14530000;      +R;   ;        ; ", false},
      {"1,,145.300000,-,0.600000,FM,", "M; ;001;FM ;14530000;      -R;   ;        ; ", false},
      {"1,,145.300000,+,1.000000,FM,", "M; ;001;FM ;14530000;14630000;FM ;        ; ", false},
      {"1,,145.300000,-,1.000000,NFM,", "M; ;001;FMN;14530000;14430000;FMN;        ; ", false},
      {"1,,439.000000,-,7.600000,FM,", "M; ;001;FM ;43900000;      -R;   ;        ; ", false},
      {"1,,29.600000,-,0.100000,FM,", "M; ;001;FM ; 2960000;      -R;   ;        ; ", false},
      {"1,,120.000000,+,0.000000,AM,", "M; ;001;AM ;12000000;      +R;   ;        ; ", false},
      {"1,,120.000000,+,0.600000,AM,", "M; ;001;AM ;12000000;12060000;AM ;        ; ", false},
      {"1,,14.200000,split,14.230000,USB,", "M; ;001;USB; 1420000; 1423000;USB;        ; ", false},
      {"1,,145.300000,off,0,FM,", "M; ;001;FM ;14530000;        ;   ;        ; ", true},
      {"1,,145.300000,DUP,0,FM,", "", false},
      {"1,,0.150000,-,0.200000,AM,", "", false},
      {"1,,469.000000,+,2.000000,FM,", "", false},
      {"1,,145.300000,split,,FM,", "", false},
      {"1,,145.300000,+,abc,FM,", "", false},
      // A simplex channel among the repeater outputs: the radio shifts it all the same.
      {"1,,145.650000,,0,FM,", "M; ;001;FM ;14565000;        ;   ;        ; ", true},
      // Modes.
      {"1,,145.300000,,0,fm,", "M; ;001;FM ;14530000;        ;   ;        ; ", false},
      {"1,,99.900000,,0,WFM,", "M; ;001;WFM; 9990000;        ;   ;        ; ", false},
      {"1,,145.300000,,0,WFM,", "M; ;001;WFM;14530000;        ;   ;        ; ", true},
      {"1,,120.000000,,0,NAM,", "M; ;001;AM ;12000000;        ;   ;        ; ", true},
      {"1,,14.200000,,0,LSB,", "M; ;001;LSB; 1420000;        ;   ;        ; ", false},
      {"1,,7.030000,,0,CW,", "M; ;001;CW ;  703000;        ;   ;        ; ", false},
      {"1,,7.030000,,0,CWR,", "M; ;001;CWR;  703000;        ;   ;        ; ", false},
      {"1,,14.074000,,0,DIG,", "M; ;001;DIG; 1407400;        ;   ;        ; ", false},
      {"1,,14.080000,,0,RTTY,", "M; ;001;DIG; 1408000;        ;   ;        ; ", true},
      {"1,,144.800000,,0,PKT,", "M; ;001;PKT;14480000;        ;   ;        ; ", false},
      {"1,,145.375000,,0,DV,", "", false},
      {"1,,145.375000,,0,,", "", false},
      // Skip and names; a name brings the name-display mark.
      {"1,,145.300000,,0,FM,S", "M;*;001;FM ;14530000;        ;   ;        ; ", false},
      {"1,Köln,145.300000,,0,FM,", "M; ;001;FM ;14530000;        ;   ;Koeln   ;*", false},
      {"1,\"Ufer, Süd\",145.3,,0,FM,", "M; ;001;FM ;14530000;        ;   ;Ufer, Su;*", true},
      {"1,\"Q \"\"X\"\"\",145.3,,0,FM,", "M; ;001;FM ;14530000;        ;   ;Q  X    ;*", true},
      // Locations: 201 to 210 are the P channels.
      {"201,,145.300000,,0,FM,", "P; ;201;FM ;14530000;        ;   ;        ; ", false},
      {"210,,145.300000,,0,FM,", "P; ;210;FM ;14530000;        ;   ;        ; ", false},
      {"0,,145.300000,,0,FM,", "", false},
      {"211,,145.300000,,0,FM,", "", false},
      {"1.5,,145.300000,,0,FM,", "", false},
  };
  for (const Case& c : cases) {
    const Converted converted = FromLine(c.line);
    const std::string want = c.row;
    EXPECT_EQ(converted.row, want) << c.line << "\n" << converted.report;
    // A line left out is not counted as a warning, so rows with "" expect false here and are
    // checked through the report below.
    EXPECT_EQ(converted.warnings > 0, c.warned) << c.line << "\n" << converted.report;
    if (want.empty()) {
      EXPECT_NE(converted.report.find("t.csv:2: "), std::string::npos) << converted.report;
      EXPECT_NE(converted.report.find("ausgelassen"), std::string::npos) << converted.report;
    }
  }
}

TEST(FromChirp, FirstNumbersTheChannelsInFileOrder) {
  // The Location values are out of order, and the first is 0, which would be refused if it were
  // used. With numbering on, they play no part.
  const std::string lines =
      "0,A,145.300000,,0,FM,\n"
      "5,B,145.400000,,0,FM,\n"
      "6,,0,,0,FM,\n"  // no channel: takes no number
      "2,C,145.500000,,0,FM,";
  EXPECT_EQ(FromLine(lines, 1).row,
            "M; ;001;FM ;14530000;        ;   ;A       ;*\r\n"
            "M; ;002;FM ;14540000;        ;   ;B       ;*\r\n"
            "M; ;003;FM ;14550000;        ;   ;C       ;*");
  const Converted high = FromLine(lines, 209);
  EXPECT_EQ(high.row,
            "P; ;209;FM ;14530000;        ;   ;A       ;*\r\n"
            "P; ;210;FM ;14540000;        ;   ;B       ;*");
  EXPECT_NE(high.report.find("t.csv:5: Kanal 211"), std::string::npos) << high.report;
}

// The last line of a channel is taken, said once per channel at its first line, however many.
TEST(FromChirp, OfSeveralLinesForOneChannelTheLastIsTaken) {
  const Converted converted = FromLine(
      "3,A,145.300000,,0,FM,\n4,X,145.000000,,0,FM,\n3,B,145.400000,,0,FM,\n"
      "4,Y,145.100000,,0,FM,\n4,Z,145.200000,,0,FM,");
  EXPECT_EQ(converted.row,
            "M; ;003;FM ;14540000;        ;   ;B       ;*\r\n"
            "M; ;004;FM ;14520000;        ;   ;Z       ;*");
  EXPECT_NE(converted.report.find(
                "t.csv:2: Warnung: Kanal 3 steht auch in Zeile 4; übernommen wird Zeile 4\n"),
            std::string::npos)
      << converted.report;
  // From three lines on, the message gives the number of further lines and the last of them
  // instead of naming each one.
  EXPECT_NE(converted.report.find("t.csv:3: Warnung: Kanal 4 steht auch in 2 weiteren Zeilen bis "
                                  "Zeile 6; übernommen wird Zeile 6\n"),
            std::string::npos)
      << converted.report;
}

// Control characters, bytes that are no UTF-8 and characters that show as nothing are named.
TEST(FromChirp, InvisibleCharactersInAFieldAreShownEscaped) {
  const Converted converted = FromLine(
      std::string("\xEF\xBB\xBF") + "2,A,145.300000,,0,FM,\n3" + std::string(1, '\0') +
      ",B,145.300000,,0,FM,\n4\xFF,C,145.300000,,0,FM,\n5\xE2\x80\x8B,D,145.300000,,0,FM,");
  for (const char* shown : {"Location \"\\ufeff2\"", "Location \"3\\x00\"", "Location \"4\\xff\"",
                            "Location \"5\\u200b\""}) {
    EXPECT_NE(converted.report.find(shown), std::string::npos) << shown << "\n" << converted.report;
  }
}

TEST(FromChirp, EveryChannelIsNamedWithWhatTheTableCannotCarry) {
  // Channel 3 has a tone frequency and a DTCS code as well, but its Tone column is empty, so they
  // are not in use and there is nothing to report for it.
  StringSource source(
      "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,DtcsCode,DtcsPolarity,Mode,TStep,"
      "Power,Comment\n"
      "1,A,145.300000,,0,Tone,67.0,023,NN,FM,12.50,5W,Berg\n"
      "2,B,145.400000,,0,DTCS,88.5,251,RN,FM,,,\n"
      "3,C,145.500000,,0,,88.5,023,NN,FM,,,\n");
  const Conversion conversion = FromChirp(source, "t.csv", {});
  EXPECT_EQ(conversion.written, 3);
  const std::string report = conversion.report;
  EXPECT_NE(report.find("t.csv:2: Warnung: nicht übernommen, die Tabelle hat keine Spalte dafür: "
                        "Ton 67.0 Hz, Leistung 5W, Schritt 12.50 kHz, Kommentar\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("t.csv:3: Warnung: nicht übernommen, die Tabelle hat keine Spalte dafür: "
                        "DTCS 251 RN\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("t.csv:4:"), std::string::npos) << report;
  EXPECT_NE(report.find("Ton oder DCS bei 2, Leistung bei 1, Schritt bei 1, Kommentar bei 1"),
            std::string::npos)
      << report;
}

// A warning that recurs is said once, with how often, the lines and every channel it concerns.
TEST(FromChirp, ARepeatedWarningIsSaidOnceWithItsCountAndChannels) {
  std::string list = "Location,Name,Frequency,Duplex,Offset,Mode,TStep\n";
  // Twelve lines, 2 to 13 of the file, of which the last repeats channel 3. Each has the same
  // step, so the same warning arises twelve times for only eleven channels.
  for (int n = 1; n <= 12; ++n) {
    list +=
        std::to_string(n == 12 ? 3 : n) + ",,145.3" + std::to_string(n % 10) + "0000,,0,FM,12.50\n";
  }
  StringSource source(list);
  const Conversion conversion = FromChirp(source, "t.csv", {});
  const std::string& report = conversion.report;
  EXPECT_EQ(conversion.warnings, 13) << report;  // twelve steps, one channel twice
  EXPECT_NE(report.find("t.csv:2: Warnung: nicht übernommen, die Tabelle hat keine Spalte dafür: "
                        "Schritt 12.50 kHz\n"),
            std::string::npos)
      << report;
  // The repeats must not be printed one by one; the first is given in full and the rest go into
  // the line with the count.
  EXPECT_EQ(report.find("t.csv:3: Warnung"), std::string::npos) << report;
  EXPECT_NE(report.find("t.csv: 12 Warnungen dieser Art von Zeile 2 bis Zeile 13, Kanäle 1-11; "
                        "die erste (Zeile 2): nicht"),
            std::string::npos)
      << report;
  EXPECT_NE(
      report.find("t.csv:4: Warnung: Kanal 3 steht auch in Zeile 13; übernommen wird Zeile 13"),
      std::string::npos)
      << report;
  // The summary counts the channels written, not the lines read.
  EXPECT_NE(report.find("Schritt bei 11 der geschriebenen Kanäle"), std::string::npos) << report;
}

// RFC 4180: a quoted field may hold line ends; row-like text inside it is no channel.
TEST(FromChirp, QuotedFieldsMayHoldLineEnds) {
  StringSource source(
      "Location,Name,Frequency,Duplex,Offset,Mode,Comment\n"
      "1,A,145.300000,,0,FM,\"Berg\n"
      "2,EVIL,145.900000,,0,FM,\"\"x\"\"\"\n"
      "3,C,145.500000,,0,FM,\n"
      "4,D,145.600000,,0,FM,\"open\n");
  const Conversion conversion = FromChirp(source, "t.csv", {});
  EXPECT_EQ(conversion.output,
            "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n"
            "M; ;001;FM ;14530000;        ;   ;A       ;*\r\n"
            "M; ;003;FM ;14550000;        ;   ;C       ;*\r\n")
      << conversion.report;
  EXPECT_EQ(conversion.rowsRead, 3);
  EXPECT_NE(conversion.report.find("t.csv:5: offenes Anführungszeichen"), std::string::npos)
      << conversion.report;
}

// to-chirp describes the row: what the upload would make of it instead is check's to say, and
// to-chirp says once that there is something.
TEST(ToChirp, TheListDescribesTheRows) {
  struct Case {
    const char* row;
    // The step is the one that fits the frequency: 145.6375 MHz is no multiple of 5 kHz and gets
    // 12.50, although 2.5 would divide it too; 439.03125 MHz fits only 6.25.
    const char* chirp;  // Location to TStep, the tone columns left out
    bool differs;
  } const cases[] = {
      // A split in the 2 m repeater sub-band is sent as the split.
      {"P; ;210;FM ;14580000;43900000;FM ;        ; ", "210,,145.800000,split,439.000000,FM,5.00",
       false},
      {"M; ;001;FM ;14560000;        ;   ;        ; ", "1,,145.600000,,0.000000,FM,5.00", true},
      {"M; ;001;FM ;14562500;      -R;   ;        ; ", "1,,145.625000,-,0.600000,FM,5.00", false},
      {"M; ;001;FM ;14563750;        ;   ;        ; ", "1,,145.637500,,0.000000,FM,12.50", true},
      {"M; ;001;FM ;43903125;      -R;   ;        ; ", "1,,439.031250,-,7.600000,FM,6.25", false},
      {"M; ;001;USB; 1420000; 1423000;USB;DX      ; ", "1,DX,14.200000,split,14.230000,USB,5.00",
       false},
      {"M;*;001;FMN;43865000;      +R;   ;K\xF6ln;*", "1,Köln,438.650000,+,7.600000,NFM,5.00",
       true},
      {"M; ;001;USB; 1420050;        ;   ;        ; ", "1,,14.200500,,0.000000,USB,5.00", false},
  };
  for (const Case& c : cases) {
    StringSource source(std::string("m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n") + c.row +
                        "\r\n");
    const Conversion conversion = ToChirp(source, "t.CSV");
    // Skips the header line, so only the channel's own line is compared.
    const std::size_t start = conversion.output.find("\r\n") + 2;
    const std::string line = conversion.output.substr(start);
    std::string expected = c.chirp;
    // Finds the last comma but one, the one before the mode, and inserts the eight tone columns
    // there. They are the same for each case, so the table leaves them out.
    const std::size_t mode = expected.rfind(',', expected.rfind(',') - 1);
    expected.insert(mode, ",,88.5,88.5,023,NN,023,Tone->Tone");
    // Compares only the start of the line; the columns after TStep are not checked.
    EXPECT_EQ(line.rfind(expected, 0), 0u) << c.row << "\n" << line;
    // 14200.5 kHz is a multiple of none of the four steps, so 5.00 is written as a fallback and
    // the report has to say so.
    if (std::string(c.row).find("1420050") != std::string::npos) {
      EXPECT_NE(conversion.report.find("kein Schritt von 2.5, 5, 6.25 oder 12.5 kHz passt zu "
                                       "14.2005 MHz: TStep 5.00"),
                std::string::npos)
          << conversion.report;
    }
    EXPECT_EQ(conversion.report.find("würde das Senden anders") != std::string::npos, c.differs)
        << c.row << "\n"
        << conversion.report;
  }
}

TEST(FromChirp, NoListAtAllIsFatal) {
  const char* inputs[] = {"", "# only a comment\n", "hello,world\n1,2\n",
                          "Name,Frequency\nA,145.3\n" /* no Location and no --first */};
  for (const char* input : inputs) {
    StringSource source(input);
    const Conversion conversion = FromChirp(source, "t.csv", {});
    EXPECT_TRUE(conversion.fatal) << input;
    // A fatal result has no header either, so nothing in it can be taken for an empty table.
    EXPECT_TRUE(conversion.output.empty());
    EXPECT_EQ(conversion.report.rfind("t.csv", 0), 0u) << conversion.report;
  }
  // A list without a Location column is accepted once the channels are numbered by the caller.
  StringSource numbered("Name,Frequency,Mode\nA,145.3,FM\n");
  EXPECT_EQ(FromChirp(numbered, "t.csv", FromChirpOptions{1}).written, 1);
}

}  // namespace
}  // namespace kanalkit
