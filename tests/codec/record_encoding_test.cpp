#include "codec/record_encoding.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace kanalkit {
namespace {

TEST(ReadFieldNumberTest, ReadsTheUsualNotationTruncated) {
  struct Case {
    std::string_view text;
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
  EXPECT_EQ(ReadFieldNumber(std::string(10'000'000, '0') + "42.5"), 42);
  EXPECT_EQ(ReadFieldNumber("1." + std::string(10'000'000, '9')), 1);
  EXPECT_EQ(ReadFieldNumber(std::string(10'000'000, '9')), std::nullopt);
}

// The reading is hand-written and asks no locale; this checks it stays so. Only C, C.utf8
// and POSIX may exist on the build machine, in which case the check still runs in C.
TEST(ReadFieldNumberTest, AGermanLocaleChangesNothing) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) break;
  }
  EXPECT_EQ(ReadFieldNumber("145.5"), 145);
  EXPECT_EQ(ReadFieldNumber("1e6"), 1000000);
  EXPECT_EQ(ReadFieldNumber("145,5e3"), 145);
  std::setlocale(LC_ALL, previous.c_str());
}

TEST(RecordEncodingTest, ModeCodes) {
  struct Case {
    std::string_view text;
    int code;
  } const cases[] = {{"LSB", 0}, {"USB", 1}, {"CW", 2},  {"CWR", 3},  {"AM", 4},
                     {"FM", 5},  {"DIG", 6}, {"PKT", 7}, {"FMN", 5},  {"WFM", 5},
                     {"usb", 5}, {"CW ", 5}, {"", 5},    {"LSBX", 5}, {"xyz", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(ModeCode(c.text), c.code);
  }
}

TEST(RecordEncodingTest, BandCodesLastMatchWinsAndGapsGiveFour) {
  struct Case {
    std::int32_t frequency;
    int code;
  } const cases[] = {
      {10000, 0},    {9999, 4},     {3299999, 0},  {3300000, 1},  {5600000, 1},
      {5600001, 4},  {6000000, 4},  {7600000, 2},  {10800000, 2}, {11000000, 4},
      {11800000, 3}, {13700000, 4}, {16400000, 4}, {16400001, 4}, {30000000, 4},
      {42000000, 5}, {47000000, 5}, {47000001, 4}, {0, 4},        {-5000000, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    EXPECT_EQ(BandCode(c.frequency), c.code);
  }
}

RowFields Row(std::string mod, std::string frequency, std::string duplex = "",
              std::string secondMod = "", std::string name = "", std::string n = "",
              std::string s = "") {
  RowFields row;
  row.field = {"M", s, "001", mod, frequency, duplex, secondMod, name, n};
  row.Incomplete = mod.empty() || frequency.empty();
  row.separators = 8;
  return row;
}

// The image: bytes 0, 1, 2, 5, frequency, second value and name; bytes 3, 4 and 6 to 11 as the
// encoder always leaves them.
ChannelRecord Image(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b5,
                    std::uint32_t frequency, std::uint32_t second,
                    std::string_view name = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF") {
  ChannelRecord image = RecordTemplate;
  image[0] = b0;
  image[1] = b1;
  image[2] = b2;
  image[3] = 0x13;
  image[5] = b5;
  StoreBig32(image, 12, frequency);
  StoreBig32(image, 16, second);
  for (int i = 0; i < 8; ++i) image[20 + i] = static_cast<std::uint8_t>(name[i]);
  return image;
}

TEST(RecordEncodingTest, TemplateBytes) {
  for (int i = 0; i < RecordLength; ++i) {
    SCOPED_TRACE(i);
    const int expected = i >= 20 ? 0xFF : (i == 6 || i == 7) ? 0x08 : 0x00;
    EXPECT_EQ(RecordTemplate[i], expected);
  }
}

TEST(RecordEncodingTest, EncodesTheWorkedExamples) {
  struct Case {
    const char* what;
    RowFields row;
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
       Image(0x45, 0x24, 0x00, 0x00, 14580001, 0)},
      {"70 cm repeater sub-band", Row("FM", "43865000"),
       Image(0x45, 0x65, 0x00, 0x00, 43865000, 760000)},
      {"70 cm sub-band upper edge", Row("FM", "43937500"),
       Image(0x45, 0x65, 0x00, 0x00, 43937500, 760000)},
      {"USB split", Row("USB", "1420000", "1423000", "USB"),
       Image(0x41, 0xE0, 0x00, 0x08, 1420000, 1423000)},
      {"LSB simplex: default offset not written", Row("LSB", "365000"),
       Image(0x40, 0x20, 0x00, 0x00, 365000, 0)},
      {"AM 120 MHz", Row("AM", "12000000"), Image(0x44, 0x03, 0x00, 0x00, 12000000, 0)},
      {"WFM 100 MHz", Row("WFM", "10000000"), Image(0x45, 0x02, 0x00, 0x00, 10000000, 0)},
      {"FMN simplex", Row("FMN", "14550000"), Image(0x45, 0x2C, 0x00, 0x00, 14550000, 0)},
      {"lower-case mode is FM", Row("usb", "1420000"), Image(0x45, 0x20, 0x00, 0x00, 1420000, 0)},
      {"name with the n mark", Row("FM", "14550000", "", "", "ABCDEF", "*"),
       Image(0x85, 0x24, 0x00, 0x00, 14550000, 0, "ABCDEF  ")},
      {"name without the n mark", Row("FM", "14550000", "", "", "ABCDEF", "x"),
       Image(0x05, 0x24, 0x00, 0x00, 14550000, 0, "ABCDEF  ")},
      {"n mark without a name is lost", Row("FM", "14550000", "", "", "", "*"),
       Image(0x45, 0x24, 0x00, 0x00, 14550000, 0)},
      {"long name cut, 8-bit bytes unchanged", Row("FM", "14550000", "", "", "\xE4\xDF;CDEFGHIJ"),
       Image(0x05, 0x24, 0x00, 0x00, 14550000, 0, "\xE4\xDF;CDEFG")},
      {"s mark", Row("FM", "14550000", "", "", "", "", "*"),
       Image(0x45, 0x24, 0x80, 0x00, 14550000, 0)},
      {"2 m sub-band with a split: the shift request wins", Row("FM", "14570000", "14550000", "FM"),
       Image(0x65, 0x24, 0x00, 0x28, 14570000, 60000)},
      {"+R wins over -R", Row("FM", "14550000", "-R+R"),
       Image(0x45, 0xA4, 0x00, 0x00, 14550000, 60000)},
      {"shift in band 3 keeps the field's number", Row("AM", "12000000", "12345 -R"),
       Image(0x44, 0x43, 0x00, 0x00, 12000000, 12345)},
      {"shift in band 2 with +R alone writes 0", Row("WFM", "10000000", "+R"),
       Image(0x45, 0x82, 0x00, 0x00, 10000000, 0)},
      {"shift in band 1 gets the default without the flag", Row("FM", "5000000", "-R"),
       Image(0x45, 0x41, 0x00, 0x00, 5000000, 10000)},
      {"split below 100 kHz is no split, its value is still written",
       Row("USB", "1420000", "9999", "USB"), Image(0x41, 0x20, 0x00, 0x00, 1420000, 9999)},
      {"split mode without a split frequency", Row("USB", "1420000", "", "LSB"),
       Image(0x41, 0x20, 0x00, 0x00, 1420000, 0)},
      {"split frequency in another band", Row("USB", "14550000", "43865000", "FM"),
       Image(0x41, 0xC4, 0x00, 0x2D, 14550000, 43865000)},
      {"split value with no 32-bit value counts as 0", Row("USB", "14550000", "99999999999", "FM"),
       Image(0x41, 0x04, 0x00, 0x00, 14550000, 0)},
      {"lower limit is encoded", Row("LSB", "10000"), Image(0x40, 0x20, 0x00, 0x00, 10000, 0)},
      {"upper limit is encoded", Row("LSB", "47000000"),
       Image(0x40, 0x25, 0x00, 0x00, 47000000, 0)},
      {"fraction and sign dropped", Row("FM", "-14550000.9"),
       Image(0x45, 0x24, 0x00, 0x00, 14550000, 0)},
      {"below the lower limit", Row("FM", "9999", "-R", "", "NAME", "*", "*"), RecordTemplate},
      {"above the upper limit", Row("FM", "47000001"), RecordTemplate},
      {"thousands separators", Row("USB", "1,420,000"), RecordTemplate},
      {"frequency with no 32-bit value", Row("FM", "2147483648"), RecordTemplate},
      {"frequency inf", Row("FM", "inf"), RecordTemplate},
      {"empty Mod", Row("", "14550000", "-R", "", "NAME"), RecordTemplate},
      {"empty Frequenz", Row("FM", "", "-R", "", "NAME"), RecordTemplate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EncodeChannelRecord(c.row), c.image);
  }
}

}  // namespace
}  // namespace kanalkit
