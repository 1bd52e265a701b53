// The radio's image file: the one loader the simulator and the demo radio share, on every system.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fakes/fake_fixture.h"
#include "radio/radio_memory.h"

namespace kanalkit::sim {
namespace {

using fakes::FakesTest;

class RadioImageTest : public FakesTest {};

// The length is passed along with the pointer, so zero bytes don't end the string, and comparing
// two results compares size and content together.
std::string Bytes(const MemoryImage& image) {
  return {reinterpret_cast<const char*>(image.data()), image.size()};
}

TEST_F(RadioImageTest, LoadsOnlyAWholeMemoryAndLeavesNoGuessBehind) {
  std::string whole(ImageSize, '\0');
  // The added i / 256 makes each 256-byte page differ from the others. With i * 7 alone every page
  // would be the same, as 7 * 256 is 0 modulo 256. Here byte 0 is 0 and byte 256 is 1, so swapped
  // or repeated pages show.
  for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<char>(i * 7 + i / 256);
  struct Case {
    const char* what;
    std::string content;
    ImageFile result;
  };
  const Case cases[] = {{"whole", whole, ImageFile::Loaded},
                        {"empty", "", ImageFile::Refused},
                        {"one byte short", whole.substr(1), ImageFile::Refused},
                        {"one byte long", whole + 'x', ImageFile::Refused}};
  auto image = std::make_unique<MemoryImage>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    fakes::WriteFile("radio.img", c.content);
    // Filled with a non-zero value first, so the zeros expected after a refusal can only come from
    // LoadImage clearing the image itself.
    image->fill(0x55);
    std::string error;
    EXPECT_EQ(LoadImage("radio.img", *image, error), c.result);
    if (c.result == ImageFile::Loaded) {
      EXPECT_EQ(Bytes(*image), whole);
    } else {
      EXPECT_EQ(Bytes(*image), std::string(ImageSize, '\0')) << "nothing half-loaded";
      EXPECT_EQ(error, "image radio.img is not 65536 bytes long");
    }
  }

  Fresh();
  image->fill(0x55);
  std::string error;
  EXPECT_EQ(LoadImage("radio.img", *image, error), ImageFile::Missing);
  EXPECT_EQ(Bytes(*image), std::string(ImageSize, '\0'));
  // A folder takes the name that was missing a moment ago: the name now exists, so the result
  // changes from Missing to Refused.
  std::filesystem::create_directory("radio.img");
  EXPECT_EQ(LoadImage("radio.img", *image, error), ImageFile::Refused);
  EXPECT_EQ(error, "cannot open image radio.img: not a plain file");
}

TEST_F(RadioImageTest, SavesWhatItLoadsBack) {
  auto image = std::make_unique<MemoryImage>();
  (*image)[0] = 0x01;
  (*image)[ImageSize - 1] = 0xFE;
  std::string error;
  ASSERT_TRUE(SaveImage("saved.img", *image, error)) << error;
  // A second image, so the comparison can't pass on bytes that were in memory before the load.
  auto loaded = std::make_unique<MemoryImage>();
  EXPECT_EQ(LoadImage("saved.img", *loaded, error), ImageFile::Loaded);
  EXPECT_EQ(Bytes(*loaded), Bytes(*image));

  EXPECT_FALSE(SaveImage("no-such-folder/saved.img", *image, error));
  // rfind with position 0 tests for a prefix; the reason after the colon is left open.
  EXPECT_EQ(error.rfind("cannot save image no-such-folder/saved.img: ", 0), 0u) << error;
}

}  // namespace
}  // namespace kanalkit::sim
