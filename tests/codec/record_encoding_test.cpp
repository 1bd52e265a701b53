#include "codec/record_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace kanalkit {
namespace {

// The frequencies sit on both sides of the band edges: 3299999 still gives 0 while 3300000 gives
// 1, and 5600000 gives 1 while 5600001 falls into a gap and gives 4. Zero and negative values also
// give 4.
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

TEST(RecordEncodingTest, TemplateBytes) {
  for (int i = 0; i < RecordLength; ++i) {
    SCOPED_TRACE(i);
    const int expected = i >= 20 ? 0xFF : (i == 6 || i == 7) ? 0x08 : 0x00;
    EXPECT_EQ(RecordTemplate[static_cast<std::size_t>(i)], expected);
  }
}

// The encoder on its own; the rows that lead to these requests are the table's tests.
TEST(RecordEncodingTest, EncodesRequests) {
  ChannelRequest split;
  split.frequency = 1420000;
  split.modeCode = 1;
  split.duplexEmpty = false;
  split.secondValue = 1423000;
  split.splitModeCode = 1;
  ChannelRecord image = EncodeChannelRecord(split);
  EXPECT_EQ(image[0], 0x41);
  EXPECT_EQ(image[1], 0xC0);  // a split sets no is_duplex
  EXPECT_EQ(image[3], UploadStepSettings);
  EXPECT_EQ(image[4], UploadToneSquelchMode);
  EXPECT_EQ(image[5], 0x08);
  EXPECT_EQ(LoadBig32(image, record_field::Frequency), 1420000u);
  EXPECT_EQ(LoadBig32(image, record_field::SecondValue), 1423000u);
  // Without a name the template's label bytes stay; the upload blanks them before sending.
  for (int k = record_field::Name; k < RecordLength; ++k)
    EXPECT_EQ(image[static_cast<std::size_t>(k)], 0xFF);

  ChannelRequest named;
  named.frequency = 14550000;
  named.name = "\xE4\xDF;CDEFGHIJ";
  named.nameMark = true;
  image = EncodeChannelRecord(named);
  EXPECT_EQ(image[0], 0x85);
  // The encoder cuts to eight and leaves 8-bit bytes as they are.
  EXPECT_EQ(std::string(image.begin() + record_field::Name, image.end()), "\xE4\xDF;CDEFG");
}

TEST(RecordEncodingTest, UnsendableNameBytesBecomeBlanks) {
  ChannelRecord image = RecordTemplate;
  // The bytes probe both limits: 0x1F lies just below 32, 0x7F is the last one kept, and 0x80 lies
  // just above it.
  const std::string name = "A\x1F\x7F\x80\xFF z~";
  std::copy(name.begin(), name.end(), image.begin() + record_field::Name);
  image[0] = 0xFF;
  BlankUnsendableNameBytes(image);
  EXPECT_EQ(std::string(image.begin() + record_field::Name, image.end()), "A \x7F   z~");
  EXPECT_EQ(image[0], 0xFF);  // only the name bytes

  ChannelRecord unnamed = RecordTemplate;
  BlankUnsendableNameBytes(unnamed);
  EXPECT_EQ(std::string(unnamed.begin() + record_field::Name, unnamed.end()), "        ");
}

}  // namespace
}  // namespace kanalkit
