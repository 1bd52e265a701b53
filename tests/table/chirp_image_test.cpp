/*
 * Checks the way between the radio's memory and CHIRP's image files: the mapping of offsets to
 * addresses, the choice between the standard and the US layout, and the encoding and decoding of a
 * whole file. An image is 7341 or 7481 raw bytes, which may be followed by a 13-byte magic and a
 * Base64 text of JSON that names the model. Files built from Bytes and ChirpTrailer cover the
 * accepted forms and the refusals, and the last test compares saved images with full memory dumps
 * from the test data.
 */
#include "table/chirp_image.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"

namespace kanalkit {
namespace {

const std::string Data = std::string(KANALKIT_TEST_DATA) + "/real-memory/";
// The length is given because the text starts with a zero byte, at which a plain C string would
// end: 2 + 5 + 1 + 3 + 2 = 13. The literal is split after \xff because a hex escape takes in every
// hex digit that follows, and the c of chirp is one.
const std::string Magic(
    "\x00\xff"
    "chirp\xee"
    "img\x00\x01",
    13);

// The trailer as CHIRP 0.3.0dev (Debian) writes it, for each model.
std::string ChirpTrailer(const std::string& rclass, const std::string& model) {
  // The member order and the blanks after colons and commas matter for the length: the JSON for
  // the standard model has 110 characters and so 148 in Base64.
  return Magic +
         EncodeBase64("{\"rclass\": \"" + rclass + "\", \"vendor\": \"Yaesu\", \"model\": \"" +
                      model + "\", \"variant\": \"\", \"chirp_version\": \"0.3.0dev\"}");
}

// The fill is neither zero nor part of the magic, so a decoded image can be told from an empty
// one.
std::string Bytes(std::size_t length, char fill = '\x5A') { return std::string(length, fill); }

TEST(ChirpImageTest, OffsetsAndAddressesOfBothLayouts) {
  // The image leaves out a gap of the memory. Offsets 0 and 1 map to addresses 4 and 5, and from
  // offset 2 on the address is the offset plus 0x66: 2 gives 0x68 and 0x04DF gives 0x0545. The 27
  // bytes of each map explain 0x052A - 0x050F, and 210 records of 28 bytes end at offset 0x04DF +
  // 5880 - 1 = 0x1BD6.
  struct Case {
    int offset;
    int address;
  } const cases[] = {
      {0, 0x0004},      {1, 0x0005}, {2, 0x0068},  // VFO A/B, where Hamlib reads it
      {18, 0x0078},                                // the DIG mode
      {0x04A9, 0x050F},                            // the used map
      {0x04C4, 0x052A},                            // the filled map
      {0x04DF, 0x0545},                            // channel 1's record
      {0x1BD6, 0x1C3C},                            // the last byte of channel 210
      {7340, 0x1D12},                              // the last byte of the standard layout
      {7480, 0x1D9E},                              // the last 60 m byte of the US layout
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(EepromAddressOfImageOffset(c.offset), c.address);
    EXPECT_EQ(ImageOffsetOfEeprom(c.address, ImageModel::Us), c.offset);
    // Offsets from 7341 on exist in the US layout alone, so for the standard one their addresses
    // must give no offset.
    if (c.offset < 7341) {
      EXPECT_EQ(ImageOffsetOfEeprom(c.address, ImageModel::Standard), c.offset);
    } else {
      EXPECT_EQ(ImageOffsetOfEeprom(c.address, ImageModel::Standard), std::nullopt);
    }
  }
  // What no image holds: below the settings but the jumper word, and past the end.
  for (int address : {0x0000, 0x0003, 0x0006, 0x0066, 0x0067, 0x1D9F, 0xFFFF})
    EXPECT_EQ(ImageOffsetOfEeprom(address, ImageModel::Us), std::nullopt) << address;
  // The last offset is the length minus one: 7340 + 0x66 = 0x1D12, and 140 bytes further on is
  // 0x1D9E.
  EXPECT_EQ(LastImageAddress(ImageModel::Standard), 0x1D12);
  EXPECT_EQ(LastImageAddress(ImageModel::Us), 0x1D9E);
  EXPECT_EQ(ImageLengthOf(ImageModel::Standard), 7341u);
  EXPECT_EQ(ImageLengthOf(ImageModel::Us), 7481u);
}

TEST(ChirpImageTest, TheJumperWordDecidesTheModelUnlessTheOwnerDoes) {
  using enum ModelChoice;
  // recognised turns false when the word is neither of the two known ones and the standard layout
  // is only the fallback. The order of the two bytes counts, so 06 1F is not the US word. A choice
  // by the owner overrules the word and counts as recognised whatever the word is.
  struct Case {
    std::array<std::uint8_t, 2> word;
    ModelChoice choice;
    ImageModel model;
    bool recognised;
  } const cases[] = {
      {{0x70, 0x06}, FromJumperWord, ImageModel::Standard, true},  // the European sample
      {{0x1F, 0x06}, FromJumperWord, ImageModel::Us, true},        // the US sample
      {{0x1F, 0x07}, FromJumperWord, ImageModel::Standard, false},
      {{0x06, 0x1F}, FromJumperWord, ImageModel::Standard, false},
      {{0x00, 0x00}, FromJumperWord, ImageModel::Standard, false},
      {{0xFF, 0xFF}, FromJumperWord, ImageModel::Standard, false},
      {{0x00, 0x00}, Us, ImageModel::Us, true},
      {{0x70, 0x06}, Us, ImageModel::Us, true},  // the owner knows best
      {{0x1F, 0x06}, NotUs, ImageModel::Standard, true},
      {{0x12, 0x34}, NotUs, ImageModel::Standard, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.word[0]) + " " + std::to_string(c.word[1]));
    const ModelDecision decision = DecideImageModel(c.word, c.choice);
    EXPECT_EQ(decision.model, c.model);
    EXPECT_EQ(decision.recognised, c.recognised);
  }
}

TEST(ChirpImageTest, WritesTheBytesAndTheTrailerAsChirpDoes) {
  for (const ImageModel model : {ImageModel::Standard, ImageModel::Us}) {
    const std::size_t length = ImageLengthOf(model);
    // Two bytes fewer than the image, because the jumper word is passed on its own and fills the
    // first two places.
    std::vector<std::uint8_t> fromSettings(length - 2);
    // As 7 is odd, any 256 neighbouring bytes differ from one another modulo 256, so bytes moved
    // by a few places would show.
    for (std::size_t i = 0; i < fromSettings.size(); ++i)
      fromSettings[i] = static_cast<std::uint8_t>(i * 7);
    const ChirpImage image = MakeChirpImage(model, {0x1F, 0x06}, fromSettings);
    // These four addresses lie on both sides of the gap: the word ends at 0x0005 and the settings
    // start at 0x0068 with values 0 and 7.
    EXPECT_EQ(image.At(0x0004), 0x1F);
    EXPECT_EQ(image.At(0x0005), 0x06);
    EXPECT_EQ(image.At(0x0068), 0);
    EXPECT_EQ(image.At(0x0069), 7);
    const std::string file = EncodeChirpImage(image);
    ASSERT_GT(file.size(), length);
    // The magic has to follow the last image byte directly, since decoding looks for it at exactly
    // that place.
    EXPECT_EQ(file.substr(length, 13), Magic);
    const std::optional<std::string> json = DecodeBase64(file.substr(length + 13));
    ASSERT_TRUE(json);
    const bool us = model == ImageModel::Us;
    // Compared as text and not as parsed JSON, so member order, blanks and the lack of a line end
    // are fixed too.
    EXPECT_EQ(*json, std::string("{\"rclass\": \"") + (us ? "FT857USRadio" : "FT857Radio") +
                         "\", \"vendor\": \"Yaesu\", \"model\": \"" +
                         (us ? "FT-857/897 (US)" : "FT-857/897") +
                         "\", \"variant\": \"\", \"chirp_version\": \"kanalkit\"}");
    // Decoding the encoded file has to give back the same model and bytes, with the trailer no
    // longer among them.
    const Result<ChirpImage> back = DecodeChirpImage(file);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->model, model);
    EXPECT_EQ(back->bytes, image.bytes);
  }
}

TEST(ChirpImageTest, ReadsEitherLengthWithOrWithoutTrailerAndRefusesTheRest) {
  const std::string standardTrailer = ChirpTrailer("FT857Radio", "FT-857/897");
  const std::string usTrailer = ChirpTrailer("FT857USRadio", "FT-857/897 (US)");
  // A newer CHIRP's trailer: more members, nested values, escapes.
  const std::string newerTrailer =
      Magic + EncodeBase64(
                  "{\"rclass\": \"FT857Radio\", \"vendor\": \"Yaesu\", \"model\": "
                  "\"FT-857\\/897\", \"variant\": \"\", \"chirp_version\": \"next-20240301\", "
                  "\"mem_extra\": {\"1\": [1, 2.5e3, true, null, \"\\u00e4\"]}}");
  // The lengths are chosen to mislead. 7341 + 13 + 127 = 7481 is exactly a US image, so the magic
  // has to be looked for before the length decides. With the trailer one byte early the file has
  // 7340 + 13 + 148 = 7501 bytes, fits neither layout and is reported by its length.
  struct Case {
    const char* what;
    std::string file;
    // Empty when the file must be refused; problem is then compared with the start of the error.
    std::optional<ImageModel> model;
    const char* problem;  // the start of the reason
  } const cases[] = {
      {"standard, no trailer", Bytes(7341), ImageModel::Standard, ""},
      {"US, no trailer", Bytes(7481), ImageModel::Us, ""},
      {"standard, CHIRP's trailer", Bytes(7341) + standardTrailer, ImageModel::Standard, ""},
      {"US, CHIRP's trailer", Bytes(7481) + usTrailer, ImageModel::Us, ""},
      {"a newer CHIRP's trailer", Bytes(7341) + newerTrailer, ImageModel::Standard, ""},
      // As long as a US image, but CHIRP's magic where a standard image ends: a standard image
      // with a trailer (127 characters cannot be base64).
      {"standard bytes, a trailer, 7481 bytes", Bytes(7341) + Magic + std::string(127, 'A'),
       std::nullopt, "der Anhang von CHIRP hinter den 7341 Bytes ist beschädigt"},
      {"empty", "", std::nullopt, "die Datei ist 0 Bytes lang"},
      {"one byte short", Bytes(7340), std::nullopt, "die Datei ist 7340 Bytes lang"},
      {"one byte more", Bytes(7342), std::nullopt, "die Datei ist 7342 Bytes lang"},
      {"US one byte short", Bytes(7480), std::nullopt, "die Datei ist 7480 Bytes lang"},
      {"a trailer one byte early", Bytes(7340) + standardTrailer, std::nullopt,
       "die Datei ist 7501 Bytes lang"},
      {"FT-817's image", Bytes(6509) + ChirpTrailer("FT817Radio", "FT-817"), std::nullopt,
       "die Datei ist"},
      {"another model's trailer", Bytes(7341) + ChirpTrailer("FT817NDRadio", "FT-817ND"),
       std::nullopt, "CHIRP hat sie für das Modell „Yaesu FT-817ND“ gespeichert"},
      {"another vendor",
       Bytes(7341) + Magic + EncodeBase64("{\"vendor\": \"Icom\", \"model\": \"FT-857/897\"}"),
       std::nullopt, "CHIRP hat sie für das Modell „Icom FT-857/897“ gespeichert"},
      {"the US trailer on standard bytes", Bytes(7341) + usTrailer, std::nullopt,
       "ihr Anhang nennt das Modell „FT-857/897 (US)“, sie hat aber die Länge"},
      {"the standard trailer on US bytes", Bytes(7481) + standardTrailer, std::nullopt,
       "ihr Anhang nennt das Modell „FT-857/897“"},
      {"a trailer that is no base64", Bytes(7341) + Magic + "{\"model\": 1}", std::nullopt,
       "der Anhang von CHIRP hinter den 7341 Bytes ist beschädigt"},
      {"a trailer that is no JSON", Bytes(7341) + Magic + EncodeBase64("model=FT-857/897"),
       std::nullopt, "der Anhang von CHIRP hinter den 7341 Bytes ist beschädigt"},
      {"an empty trailer", Bytes(7341) + Magic, std::nullopt,
       "der Anhang von CHIRP hinter den 7341 Bytes ist beschädigt"},
      {"a trailer without the model", Bytes(7341) + Magic + EncodeBase64("{\"vendor\": \"Yaesu\"}"),
       std::nullopt, "der Anhang von CHIRP nennt kein Modell"},
      {"a model that is no string",
       Bytes(7341) + Magic + EncodeBase64("{\"vendor\": \"Yaesu\", \"model\": 857}"), std::nullopt,
       "der Anhang von CHIRP nennt kein Modell"},
      {"JSON with bytes after it",
       Bytes(7341) + Magic + EncodeBase64("{\"vendor\": \"Yaesu\", \"model\": \"FT-857/897\"} x"),
       std::nullopt, "der Anhang von CHIRP hinter den 7341 Bytes ist beschädigt"},
      {"far too large", Bytes(MaxImageFileLength + 1), std::nullopt, "die Datei ist viel zu groß"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result<ChirpImage> image = DecodeChirpImage(c.file);
    if (c.model) {
      // An assertion and not an expectation, because the lines below read the image, which exists
      // only on success.
      ASSERT_TRUE(image) << image.error();
      EXPECT_EQ(image->model, *c.model);
      EXPECT_EQ(image->bytes.size(), ImageLengthOf(*c.model));
      EXPECT_EQ(image->bytes.front(), 0x5A);
    } else {
      ASSERT_FALSE(image);
      EXPECT_TRUE(image.error().starts_with(c.problem)) << image.error();
    }
  }
}

TEST(ChirpImageTest, Base64AsPythonWritesAndReadsIt) {
  // The last pair covers a zero byte and the two symbols beyond letters and digits: 00 FF FE
  // splits into the six-bit values 0, 15, 63 and 62, which are A, P, / and +.
  struct Case {
    std::string bytes;
    std::string text;
  } const cases[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\x00\xff\xfe", 3), "AP/+"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeBase64(c.bytes), c.text);
    EXPECT_EQ(DecodeBase64(c.text), c.bytes);
  }
  // Line ends are skipped wherever they stand, between groups as well as after the padding.
  EXPECT_EQ(DecodeBase64("Zm9v\r\nYg==\n"), "foob");
  // Refused are missing padding (Zg, Zg=), a single character that holds only six bits (Z===),
  // padding inside or after a full group, the URL alphabet's minus, and text after the padding.
  // Zh== fails because h is 33, binary 100001, and the four low bits that belong to no byte must
  // be zero; g is 32 and leaves them so.
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zh==", "Zm9=v", "Zm9v=", "Zm-v", "Zg==Zg=="})
    EXPECT_EQ(DecodeBase64(bad), std::nullopt) << bad;
}

// The images Debian's CHIRP saved from the real memory (its save_mmap, with its trailer) hold
// the CAT memory's bytes where the layout says.
TEST(ChirpImageTest, ChirpsOwnImagesOfTheRealMemory) {
  struct Case {
    const char* image;
    const char* eeprom;
    ImageModel model;
    int channelsInUse;
  } const cases[] = {
      {"Yaesu_FT-857_897.img", "ft857-eu.eeprom", ImageModel::Standard, 1},
      {"Yaesu_FT-857_897_US.img", "ft857-us.eeprom", ImageModel::Us, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const std::string file = fakes::ReadFile(Data + c.image);
    const std::string eeprom = fakes::ReadFile(Data + c.eeprom);
    // The dump covers the whole 16-bit address range and is indexed by address below, so a short
    // file has to stop the test here.
    ASSERT_EQ(eeprom.size(), 65536u);
    const Result<ChirpImage> image = DecodeChirpImage(file);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->model, c.model);
    // Goes through every address and compares those the layout maps. The first difference ends the
    // test, as a shifted layout would otherwise report thousands.
    for (int a = 0; a < 65536; ++a) {
      if (ImageOffsetOfEeprom(a, c.model)) {
        ASSERT_EQ(image->At(a), static_cast<std::uint8_t>(eeprom[static_cast<std::size_t>(a)]))
            << a;
      }
    }
    // The trailer has named the model already; the jumper word in the same bytes must lead to the
    // same answer.
    EXPECT_EQ(DecideImageModel(image->JumperWord(), ModelChoice::FromJumperWord).model, c.model);
    const ChannelArea area = image->Channels();
    // The area runs from the used map's first byte to the last byte of channel 210's record, and
    // checking both ends catches an area that is moved or cut.
    EXPECT_EQ(area.At(ChannelAreaFirst), static_cast<std::uint8_t>(eeprom[0x050F]));
    EXPECT_EQ(area.At(ChannelAreaLast), static_cast<std::uint8_t>(eeprom[0x1C3C]));
    const ChannelMemoryImage records = image->RecordImage();
    EXPECT_EQ(records.ChannelsInUse(), c.channelsInUse);
    EXPECT_TRUE(records.InUse(1));
    // The two views of the image, the raw area and the record image, must agree on channel 1.
    EXPECT_EQ(records.Record(1), area.Record(1));
  }
}

}  // namespace
}  // namespace kanalkit
