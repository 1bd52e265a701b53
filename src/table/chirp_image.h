// CHIRP's FT-857 image file: the radio's clone data without block numbers and checksums, the
// bytes CHIRP opens and saves. Where each byte lives in the radio's EEPROM, which of the two
// models a file is, and the trailer CHIRP writes behind the bytes. Only the format lives here
// (bytes in, bytes out); no file is opened and nothing is sent.
//
// Layout: offsets 0 and 1 are the soft-jumper word (region and coverage), kept at EEPROM 0x0004;
// from offset 2 on, offset k is EEPROM k + 0x66, to 0x1D12 ("FT-857/897", 7341 bytes) or to
// 0x1D9E ("FT-857/897 (US)", 7481 bytes: five 60 m channels more). Behind the bytes CHIRP writes
// the 13 bytes 00 FF "chirp" EE "img" 00 01 and base64 of a JSON object naming the model; with
// it, CHIRP takes the model from there, without it from the size.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"
#include "codec/channel_area.h"
#include "table/record_file.h"

namespace kanalkit {

enum class ImageModel { Standard, Us };

// The image a backup writes beside its table, and that goes wherever the table goes:
// KANALKIT.CSV has KANALKIT.img, another name ending in .CSV the same name with .img, every
// other name (a backup such as KANALKIT.BAK) .img added.
std::string ImageFileNameOf(std::string_view tableName);

inline constexpr std::size_t StandardImageLength = 7341;
inline constexpr std::size_t UsImageLength = 7481;
inline constexpr int JumperWordAt = 0x0004;
// Image offset 2 and on: EEPROM address = offset + ImageAddressShift.
inline constexpr int ImageAddressShift = 0x66;
inline constexpr int ImageSettingsFirst = 2 + ImageAddressShift;  // 0x0068
static_assert(ImageSettingsFirst == 0x0068);

std::size_t ImageLengthOf(ImageModel model);
// The last EEPROM address the image holds: 0x1D12 or 0x1D9E.
int LastImageAddress(ImageModel model);
// CHIRP's names: "FT-857/897" and "FT-857/897 (US)".
std::string_view ImageModelName(ImageModel model);
// Image offset (0 to length - 1) to EEPROM address, and back; none where the image has no
// such byte.
int EepromAddressOfImageOffset(int offset);
std::optional<int> ImageOffsetOfEeprom(int address, ImageModel model);

// Which model a backup is written as: from the radio's jumper word, or the owner's choice.
enum class ModelChoice { FromJumperWord, Us, NotUs };
struct ModelDecision {
  ImageModel model = ImageModel::Standard;
  // False: the jumper word is none of the two known ones and no choice was made; the image
  // is written in the standard layout and the owner is told how to choose.
  bool recognised = true;
};
// 0x70 0x06 (the European sample) is the standard layout, 0x1F 0x06 (the US one) the US.
ModelDecision DecideImageModel(std::array<std::uint8_t, 2> jumperWord, ModelChoice choice);

struct ChirpImage {
  ImageModel model = ImageModel::Standard;
  // The image bytes without the trailer: ImageLengthOf(model) of them.
  std::vector<std::uint8_t> bytes;

  // The byte stored at EEPROM address (it must be one the image holds).
  std::uint8_t At(int address) const;
  std::array<std::uint8_t, 2> JumperWord() const { return {bytes.at(0), bytes.at(1)}; }
  // EEPROM 0x050F to 0x1C3C.
  ChannelArea Channels() const;
  // The map and the records of the channels in use, as the readout keeps them.
  ChannelMemoryImage RecordImage() const;
};

// An image of the model from its jumper word and the EEPROM bytes from 0x0068 on (from the
// read, LastImageAddress(model) - 0x0067 of them).
ChirpImage MakeChirpImage(ImageModel model, std::array<std::uint8_t, 2> jumperWord,
                          const std::vector<std::uint8_t>& fromSettings);

// The file's bytes: the image, then CHIRP's trailer naming the model.
std::string EncodeChirpImage(const ChirpImage& image);

// Files larger than this are no image, whatever they hold.
inline constexpr std::size_t MaxImageFileLength = UsImageLength + (1u << 20);

// A file of either length, with or without CHIRP's trailer (the trailer's model decides, and
// must fit the length), or the reason (German, UTF-8): another size, another model, a damaged
// trailer.
Result<ChirpImage> DecodeChirpImage(std::string_view file);

// Base64 (RFC 4648, with padding), for the trailer; exposed for its tests.
std::string EncodeBase64(std::string_view bytes);
// ASCII white space is skipped; anything else outside the alphabet, or bad padding, fails.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace kanalkit
