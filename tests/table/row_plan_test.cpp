/*
 * Checks how one line of a table becomes a decision to write, clear, refuse or skip a channel,
 * together with the 28-byte record a write sends. ReadFieldNumber and ModeOf are tested first, as
 * the numbers and modes in a row follow their rules. For PlanRow, the row builder makes a line
 * from the fields a case needs, and Image builds the record expected from it, so that whole
 * records are compared. The last test goes through the refusals and the limits next to them.
 */
#include "table/row_plan.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace kanalkit {
namespace {

TEST(ReadFieldNumberTest, ReadsTheUsualNotationTruncated) {
  // The longest start that forms a number counts and the rest is ignored, so "14550000abc" is
  // 14550000 and "1e+" is 1. The sign is dropped, and the fraction only after the exponent has
  // been applied: "1.5e1" is 15, "15e-1" is 1. Text without a number gives 0, as an empty field
  // does.
  struct Case {
    std::string_view text;
    // Empty when the whole part exceeds 2147483647 or the text is inf or NaN. The limit holds
    // after the exponent: 21474836479e-1 is 2147483647.9 and still fits, while 214748364.8e1 is
    // 2147483648 and does not. The case with twenty nines after the point shows that the reading
    // must be exact, since a double would round it up to 2147483648.
    std::optional<std::int32_t> expected;
  } const cases[] = {
      {"", 0},
      {"14550000", 14550000},
      {"  145.5", 145},
      {"-145.9", 145},
      {"+7", 7},
      {"1e6", 1000000},
      {"1E+6", 1000000},
      {"1.5e1", 15},
      {"15e-1", 1},
      {"5.", 5},
      {".5", 0},
      {".", 0},
      {"      -R", 0},
      {"-R", 0},
      {"+ 5", 0},
      {"\t5", 0},  // only blanks are skipped
      {"1,420,000", 1},
      {"1.420.000", 1},
      {"14550000abc", 14550000},
      {"0x1A", 0},
      {"1e", 1},
      {"1e+", 1},
      {"2e3.5", 2000},
      {"000000000000000000000001", 1},
      {"2147483647", 2147483647},
      {"-2147483647", 2147483647},
      {"2147483647.99999999999999999999", 2147483647},
      {"21474836479e-1", 2147483647},
      {"214748364.79e1", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", std::nullopt},
      {"214748364.8e1", std::nullopt},
      {"99999999999", std::nullopt},
      {"1e10", std::nullopt},
      {"1e99999999999999999999999", std::nullopt},
      {"1e-99999999999999999999999", 0},
      {"0e99999999999999999999999", 0},
      {"0.0000000000000000000000000000000000000000000000001e48", 0},
      {"0.0000000000000000000000000000000000000000000000001e49", 1},
      {"inf", std::nullopt},
      {"-Infinity", std::nullopt},
      {"NaN", std::nullopt},
      {"Nord", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(ReadFieldNumber(c.text), c.expected);
  }
}

TEST(ReadFieldNumberTest, LongFieldsAreReadInOnePass) {
  // Ten million digits finish quickly only if each is looked at a fixed number of times. Leading
  // zeros must not use up the range, long fractions must not carry into the whole part, and a long
  // row of nines must end as too large without wrapping round.
  EXPECT_EQ(ReadFieldNumber(std::string(10'000'000, '0') + "42.5"), 42);
  EXPECT_EQ(ReadFieldNumber("1." + std::string(10'000'000, '9')), 1);
  EXPECT_EQ(ReadFieldNumber(std::string(10'000'000, '9')), std::nullopt);
}

// The reading is hand-written and asks no locale; this checks it stays so. Only C, C.utf8
// and POSIX may exist on the build machine, in which case the check still runs in C.
TEST(ReadFieldNumberTest, AGermanLocaleChangesNothing) {
  // With a null name setlocale only asks. The answer is copied into a string because a later call
  // may overwrite the text it points to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // Locale names differ between systems, so the first one that can be set wins.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) break;
  }
  EXPECT_EQ(ReadFieldNumber("145.5"), 145);
  EXPECT_EQ(ReadFieldNumber("1e6"), 1000000);
  // A reader that followed a German locale would take the comma as the decimal point and give
  // 145500; here the comma ends the number.
  EXPECT_EQ(ReadFieldNumber("145,5e3"), 145);
  // The locale belongs to the whole process, so it is put back for the tests that follow. The
  // checks above are expectations, which do not leave the function, so this line is reached even
  // when one fails.
  std::setlocale(LC_ALL, previous.c_str());
}

TEST(ModeOfTest, ModeTextsInAnyCase) {
  // An empty code marks a text that is no mode. FM, FMN and WFM share code 5, and only FMN is
  // narrow. Letters match in any case, but blanks are not trimmed here: "CW " is unknown, although
  // a table's padded "FM " is accepted as a row's mode.
  struct Case {
    std::string_view text;
    std::optional<int> code;
    bool narrow;
  } const cases[] = {
      {"LSB", 0, false}, {"USB", 1, false},   {"CW", 2, false},   {"CWR", 3, false},
      {"AM", 4, false},  {"FM", 5, false},    {"DIG", 6, false},  {"PKT", 7, false},
      {"FMN", 5, true},  {"WFM", 5, false},   {"usb", 1, false},  {"Fm", 5, false},
      {"fmN", 5, true},  {"wFm", 5, false},   {"pkt", 7, false},  {"CW ", {}, false},
      {"", {}, false},   {"LSBX", {}, false}, {"xyz", {}, false}, {"F M", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const std::optional<ModeChoice> mode = ModeOf(c.text);
    // After this, a mode that was found also has a code to compare with, so the dereference below
    // never meets an empty one.
    ASSERT_EQ(mode.has_value(), c.code.has_value());
    if (!mode) continue;
    EXPECT_EQ(mode->code, *c.code);
    EXPECT_EQ(mode->narrow, c.narrow);
  }
}

// A row for channel 2, tab-separated so that a ";" in the name stays in the name.
std::string Row(std::string mod, std::string frequency, std::string duplex = "",
                std::string secondMod = "", std::string name = "", std::string n = "",
                std::string s = "") {
  // Joins the nine fields in the order of the table, which is not that of the parameters: n and s
  // come last there because few cases set them, while s is the second column here.
  return "M\t" + s + "\t002\t" + mod + "\t" + frequency + "\t" + duplex + "\t" + secondMod + "\t" +
         name + "\t" + n;
}

// The image as it goes out: bytes 0, 1, 2, 5, frequency, second value and name; bytes 3, 4 and
// 6 to 11 as the encoder always leaves them. Without a name the label bytes go out as blanks.
ChannelRecord Image(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b5,
                    std::uint32_t frequency, std::uint32_t second,
                    std::string_view name = "        ") {
  // Starts from the template the encoder shares, so the bytes not set below are compared as well
  // and a stray change in them fails the case.
  ChannelRecord image = RecordTemplate;
  // The low bits hold the mode code, as in 0x41 for USB and 0x45 for FM. 0x40 is set when there is
  // no name, 0x80 when a name comes with the n mark, and 0x20 appears in the cases within the 2 m
  // repeater sub-band.
  image[0] = b0;
  // The low three bits number the band, such as 4 at 145 MHz and 5 at 438 MHz, and 0x08 marks
  // narrow FM. On top come 0x60 for a shift down, 0xA0 for a shift up or 0xC0 for a split: -R at
  // 145.500 MHz gives 0x60 + 4 = 0x64.
  image[1] = b1;
  image[2] = b2;
  image[3] = 0x13;
  // For a split this is the second mode times 8 plus the band of the second frequency: FM at
  // 438.650 MHz gives 5 * 8 + 5 = 0x2D. With a shift the second mode stays but the band is 0,
  // hence 0x28.
  image[5] = b5;
  // Frequencies and offsets count in steps of 10 Hz, so 14550000 is 145.500 MHz and an offset of
  // 60000 is 600 kHz.
  StoreBig32(image, 12, frequency);
  StoreBig32(image, 16, second);
  // Reads eight characters without checking, so a shorter name has to be padded with blanks by the
  // caller.
  for (std::size_t i = 0; i < 8; ++i) image[20 + i] = static_cast<std::uint8_t>(name[i]);
  return image;
}

TEST(PlanRowTest, WritesTheWorkedExamples) {
  // Within 14560000 to 14580000 a row without a Duplex entry still gets the shift down of 60000,
  // and at 14580001 it no longer does. An entry can override this: a split frequency is sent as a
  // split, but -R beside it makes it a shift again. A value in Duplex below 10000 makes no split,
  // though it is still stored as the second value.
  struct Case {
    const char* what;
    std::string line;
    ChannelRecord image;
  } const cases[] = {
      {"FM 145.500 shift down", Row("FM", "14550000", "-R"),
       Image(0x45, 0x64, 0x00, 0x00, 14550000, 60000)},
      {"2 m repeater sub-band", Row("FM", "14570000"),
       Image(0x65, 0x64, 0x00, 0x00, 14570000, 60000)},
      {"2 m sub-band lower edge", Row("FM", "14560000"),
       Image(0x65, 0x64, 0x00, 0x00, 14560000, 60000)},
      {"2 m sub-band upper edge", Row("FM", "14580000"),
       Image(0x65, 0x64, 0x00, 0x00, 14580000, 60000)},
      {"just above the 2 m sub-band", Row("FM", "14580001"),
       Image(0x45, 0x04, 0x00, 0x00, 14580001, 0)},
      {"70 cm repeater sub-band", Row("FM", "43865000"),
       Image(0x45, 0x65, 0x00, 0x00, 43865000, 760000)},
      {"70 cm sub-band upper edge", Row("FM", "43937500"),
       Image(0x45, 0x65, 0x00, 0x00, 43937500, 760000)},
      {"USB split", Row("USB", "1420000", "1423000", "USB"),
       Image(0x41, 0xC0, 0x00, 0x08, 1420000, 1423000)},
      {"LSB simplex: default offset not written", Row("LSB", "365000"),
       Image(0x40, 0x00, 0x00, 0x00, 365000, 0)},
      {"AM 120 MHz", Row("AM", "12000000"), Image(0x44, 0x03, 0x00, 0x00, 12000000, 0)},
      {"WFM 100 MHz", Row("WFM", "10000000"), Image(0x45, 0x02, 0x00, 0x00, 10000000, 0)},
      {"FMN simplex", Row("FMN", "14550000"), Image(0x45, 0x0C, 0x00, 0x00, 14550000, 0)},
      {"modes in any case", Row("usb", "1420000"), Image(0x41, 0x00, 0x00, 0x00, 1420000, 0)},
      {"name with the n mark", Row("FM", "14550000", "", "", "ABCDEF", "*"),
       Image(0x85, 0x04, 0x00, 0x00, 14550000, 0, "ABCDEF  ")},
      {"name without the n mark", Row("FM", "14550000", "", "", "ABCDEF", "x"),
       Image(0x05, 0x04, 0x00, 0x00, 14550000, 0, "ABCDEF  ")},
      {"n mark without a name is lost", Row("FM", "14550000", "", "", "", "*"),
       Image(0x45, 0x04, 0x00, 0x00, 14550000, 0)},
      {"long name cut, bytes the radio cannot show sent as blanks",
       Row("FM", "14550000", "", "", "é\x01;CDEFGHIJ"),
       Image(0x05, 0x04, 0x00, 0x00, 14550000, 0, "  ;CDEFG")},
      {"umlauts and sharp s spelled out in their case, then cut",
       Row("FM", "14550000", "", "", "Köln Äß"),
       Image(0x05, 0x04, 0x00, 0x00, 14550000, 0, "Koeln Ae")},
      {"in capitals within an all-capital name", Row("FM", "14550000", "", "", "KÖLN ÄSS"),
       Image(0x05, 0x04, 0x00, 0x00, 14550000, 0, "KOELN AE")},
      {"a name without umlauts keeps its case", Row("FM", "14550000", "", "", "Anruf"),
       Image(0x05, 0x04, 0x00, 0x00, 14550000, 0, "Anruf   ")},
      {"s mark", Row("FM", "14550000", "", "", "", "", "*"),
       Image(0x45, 0x04, 0x80, 0x00, 14550000, 0)},
      {"2 m sub-band with a split: sent as the split", Row("FM", "14570000", "14550000", "FM"),
       Image(0x65, 0xC4, 0x00, 0x2C, 14570000, 14550000)},
      {"2 m sub-band with -R and a split frequency: the shift",
       Row("FM", "14570000", "14550000 -R", "FM"), Image(0x65, 0x64, 0x00, 0x28, 14570000, 60000)},
      {"+R wins over -R", Row("FM", "14550000", "-R+R"),
       Image(0x45, 0xA4, 0x00, 0x00, 14550000, 60000)},
      {"shift in band 3 keeps the field's number", Row("AM", "12000000", "12345 -R"),
       Image(0x44, 0x63, 0x00, 0x00, 12000000, 12345)},
      {"shift in band 2 with +R alone writes 0", Row("WFM", "10000000", "+R"),
       Image(0x45, 0xA2, 0x00, 0x00, 10000000, 0)},
      {"shift in band 1 gets the default", Row("FM", "5000000", "-R"),
       Image(0x45, 0x61, 0x00, 0x00, 5000000, 10000)},
      {"split below 100 kHz is no split, its value is still written",
       Row("USB", "1420000", "9999", "USB"), Image(0x41, 0x00, 0x00, 0x00, 1420000, 9999)},
      {"split mode without a split frequency", Row("USB", "1420000", "", "LSB"),
       Image(0x41, 0x00, 0x00, 0x00, 1420000, 0)},
      {"split frequency in another band", Row("USB", "14550000", "43865000", "FM"),
       Image(0x41, 0xC4, 0x00, 0x2D, 14550000, 43865000)},
      {"lower limit is encoded", Row("LSB", "10000"), Image(0x40, 0x00, 0x00, 0x00, 10000, 0)},
      {"upper limit is encoded", Row("LSB", "47000000"),
       Image(0x40, 0x05, 0x00, 0x00, 47000000, 0)},
      {"fraction and sign dropped", Row("FM", "-14550000.9"),
       Image(0x45, 0x04, 0x00, 0x00, 14550000, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zero leaves it to PlanRow to find the separator in the line: the tab here, the semicolon in
    // the refusal cases. It is set anew for each case, so no case depends on the line before it.
    char separator = '\0';
    const RowPlan plan = PlanRow(c.line, separator);
    // Shows the reason when a row is refused by mistake, and stops before an image that was not
    // planned is compared.
    ASSERT_EQ(plan.action, RowAction::Write) << plan.reason;
    EXPECT_EQ(plan.channel, 2);
    EXPECT_EQ(plan.image, c.image);
  }
}

// Every reason a row is refused, and the edges around them.
TEST(PlanRowTest, RefusalReasons) {
  const std::string badFrequency = "Frequenz außerhalb 10000 bis 47000000";
  const std::string badDuplex = "Duplex-Zahl zu groß";
  const std::string keepOne = "Kanal 1 kann nicht gelöscht werden";
  const std::string badChannel = "Kanalnummer ist keine ganze Zahl von 1 bis 210";
  // The cases also fix which check comes first. An empty Mod or Frequenz means a clear, so FMX
  // without a frequency clears the channel and its unknown mode is not reported. Channel 1 refuses
  // that clear. "1,420,000" is read as 1 and so fails as a frequency below 10000, with the same
  // reason as numbers too large to read.
  struct Case {
    const char* what;
    std::string line;
    RowAction action;
    // Compared in full, and empty for rows that are written, cleared or skipped. The hint about
    // commas is added when a row has too few fields but many commas, even if they stand only in
    // its name.
    std::string reason;
  } const cases[] = {
      {"mode in small letters", "M; ;012;usb;1420000;;;;", RowAction::Write, ""},
      {"mode in mixed case", "M; ;012;Fm;14550000;;;;", RowAction::Write, ""},
      {"second mode in small letters", "M; ;012;USB;1420000;1423000;lsb;;", RowAction::Write, ""},
      {"unknown mode", "M; ;012;FMX;14550000;;;;", RowAction::Refuse, "Mod unbekannt: FMX"},
      {"unknown mode keeps its case", "M; ;012;Usb2;14550000;;;;", RowAction::Refuse,
       "Mod unbekannt: Usb2"},
      {"unknown second mode", "M; ;012;USB;1420000;1423000;XYZ;;", RowAction::Refuse,
       "Mod unbekannt: XYZ"},
      {"unknown mode without a frequency clears", "M; ;012;FMX;;;;;", RowAction::Clear, ""},
      {"Duplex number too big", "M; ;012;USB;14550000;99999999999;FM;;", RowAction::Refuse,
       badDuplex},
      {"Duplex number 2^31", "M; ;012;FM;14550000;2147483648;;;", RowAction::Refuse, badDuplex},
      {"Duplex number inf", "M; ;012;FM;14550000;inf -R;;;", RowAction::Refuse, badDuplex},
      {"Duplex number 2^31 - 1", "M; ;012;FM;14550000;2147483647;;;", RowAction::Write, ""},
      {"frequency at the lower limit", "M; ;012;LSB;10000;;;;", RowAction::Write, ""},
      {"frequency at the upper limit", "M; ;012;LSB;47000000;;;;", RowAction::Write, ""},
      {"frequency below the lower limit", "M; ;012;FM;9999;-R;;NAME;*", RowAction::Refuse,
       badFrequency},
      {"frequency above the upper limit", "M; ;012;FM;47000001;;;;", RowAction::Refuse,
       badFrequency},
      {"frequency with no 32-bit value", "M; ;012;FM;2147483648;;;;", RowAction::Refuse,
       badFrequency},
      {"frequency inf", "M; ;012;FM;inf;;;;", RowAction::Refuse, badFrequency},
      {"thousands separators", "M; ;012;USB;1,420,000;;;;", RowAction::Refuse, badFrequency},
      {"clearing channel 1 by an empty Mod", "M; ;001;   ;14550000;;;;", RowAction::Refuse,
       keepOne},
      {"clearing channel 1 by an empty Frequenz", "M; ;001;FM ;        ;;;;", RowAction::Refuse,
       keepOne},
      {"clearing channel 1 as the readout writes it",
       "M; ;001;   ;        ;        ;   ;        ; ", RowAction::Refuse, keepOne},
      {"writing channel 1", "M; ;001;FM;14550000;;;;", RowAction::Write, ""},
      {"clearing channel 2", "M; ;002;;;;;;", RowAction::Clear, ""},
      {"no channel 0", "M; ;000;FM ;14550000;;;;", RowAction::Refuse, badChannel},
      {"nor 211", "M; ;211;FM ;14550000;;;;", RowAction::Refuse, badChannel},
      {"negative channel", "M; ;-3;FM ;14550000;;;;", RowAction::Refuse, badChannel},
      {"fractional channel", "M; ;12.5;FM ;14550000;;;;", RowAction::Refuse, badChannel},
      {"no channel number", "M; ;abc;FM ;14550000;;;;", RowAction::Refuse, badChannel},
      {"empty channel number", "M; ;;FM ;14550000;;;;", RowAction::Refuse, badChannel},
      {"fewer than eight separators", "M; ;012;FM ;14550000", RowAction::Refuse,
       "weniger als neun Felder"},
      {"a row with commas for separators", "M, ,012,FM ,14550000,,,,", RowAction::Refuse,
       "weniger als neun Felder (Kommas statt ;?)"},
      {"a short row with a comma in its name", "M; ;012;FM;14550000;,,,,,,,,", RowAction::Refuse,
       "weniger als neun Felder (Kommas statt ;?)"},
      {"a blank line is no row", "   ", RowAction::Skip, ""},
      {"an empty line is no row", "", RowAction::Skip, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char separator = '\0';
    const RowPlan plan = PlanRow(c.line, separator);
    EXPECT_EQ(plan.action, c.action);
    EXPECT_EQ(plan.reason, c.reason);
  }

  char separator = ';';
  // The third argument marks a line that was too long to read. The row itself would be fine, so
  // the refusal comes from that mark alone.
  EXPECT_EQ(PlanRow("M; ;012;FM;14550000;;;;", separator, true).reason, "Zeile zu lang");
}

}  // namespace
}  // namespace kanalkit
