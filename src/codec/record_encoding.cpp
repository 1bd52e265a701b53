/*
 * Builds the record image for one table row from the template, the row's request and the band
 * tables. EncodeChannelRecord first settles the band and the repeater rule, then the shift, then
 * the second value, and only then the split, because each step reads what the earlier ones
 * decided. Its local copies of the Duplex fields carry those decisions; the request stays
 * unchanged. BlankUnsendableNameBytes is a separate pass over a finished image.
 */
#include "codec/record_encoding.h"

namespace kanalkit {

int BandCode(std::int32_t x) {
  int code = 4;
  for (std::size_t i = 0; i < BandCodes.size(); ++i) {
    // No early exit: where ranges overlap, the later one wins.
    if (BandCodes[i].Contains(x)) code = static_cast<int>(i);
  }
  return code;
}

const RepeaterSubBand* RepeaterSubBandOf(std::int32_t x) {
  for (const RepeaterSubBand& subBand : RepeaterSubBands) {
    if (subBand.Contains(x)) return &subBand;
  }
  return nullptr;
}

std::int32_t ShiftOffsetFor(std::int32_t x) {
  const DefaultShift& shift = DefaultShifts[static_cast<std::size_t>(BandCode(x))];
  return shift.setsOffset ? shift.offset : 0;
}

ChannelRecord EncodeChannelRecord(const ChannelRequest& request) {
  namespace rf = record_field;
  // Every field below starts at the template's 0; only what a row asks for is set.
  ChannelRecord image = RecordTemplate;
  bool shiftRequested = false;
  bool duplexEmpty = request.duplexEmpty;
  bool down = request.shiftDown;
  const std::int32_t f = request.frequency;
  std::int32_t v = request.secondValue;

  const int band = BandCode(f);
  rf::ModeCode.Set(image, static_cast<unsigned>(request.modeCode));
  rf::NameFlag.Set(image, 1);  // no name unless the row gives one
  rf::BandCode.Set(image, static_cast<unsigned>(band));

  // A row that names a transmit frequency transmits there, inside a repeater sub-band too.
  const bool asksSplit = !down && !request.shiftUp && request.splitModeCode.has_value() &&
                         !duplexEmpty && FrequencyLimits.Contains(v);
  if (const RepeaterSubBand* subBand = RepeaterSubBandOf(f)) {
    if (!asksSplit) {
      shiftRequested = true;
      // An empty Duplex field becomes "-R" here.
      if (duplexEmpty) {
        duplexEmpty = false;
        down = true;
      }
    }
    // Follows the receive frequency alone, so a split inside the sub-band sets it too.
    rf::SubBandFlag.Set(image, subBand->subBandFlag);
  }

  if (down || request.shiftUp) {
    shiftRequested = true;
    // "+R" wins when the field holds both.
    rf::DuplexCode.Set(image, request.shiftUp ? duplex_code::ShiftUp : duplex_code::ShiftDown);
    // Real records set is_duplex with a shift and nowhere else.
    rf::IsDuplexFlag.Set(image, 1);
  }

  // A shift takes the band's default even over a number in the row: in band 5, v becomes 760000
  // (7.6 MHz). Bands 2 and 3 have no default and leave v as it was.
  if ((v == 0 && !request.splitModeCode) || shiftRequested) {
    const DefaultShift& shift = DefaultShifts[static_cast<std::size_t>(band)];
    if (shift.setsOffset) v = shift.offset;
  }

  if (request.narrow) rf::NarrowFlag.Set(image, 1);

  if (FrequencyLimits.Contains(v) && request.splitModeCode) {
    rf::SplitModeCode.Set(image, static_cast<unsigned>(*request.splitModeCode));
    rf::SplitBandCode.Set(image, static_cast<unsigned>(BandCode(v)));
    // With a shift, the partner's mode and band are still stored, but the duplex code stays as set
    // above.
    if (!shiftRequested) rf::DuplexCode.Set(image, duplex_code::Split);
  }

  StoreBig32(image, rf::Frequency, static_cast<std::uint32_t>(f));
  // With Duplex still empty, a default put into v above is dropped and the template's zeros stay.
  if (!duplexEmpty) StoreBig32(image, rf::SecondValue, static_cast<std::uint32_t>(v));

  if (request.name) {
    const std::string& name = *request.name;
    for (int i = 0; i < rf::NameLength; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      image[static_cast<std::size_t>(rf::Name + i)] =
          k < name.size() ? static_cast<std::uint8_t>(name[k]) : ' ';
    }
    rf::NMark.Set(image, request.nameMark ? 1 : 0);
    rf::NameFlag.Set(image, 0);
  }

  if (request.skipMark) rf::SMark.Set(image, 1);

  // These replace whole bytes, so a field set in byte 3 or 4 before this point would be lost.
  image[3] = UploadStepSettings;
  image[4] = UploadToneSquelchMode;
  return image;
}

// Works in place and ignores the name flag, so the template's 0xFF bytes become blanks too.
void BlankUnsendableNameBytes(ChannelRecord& image) {
  namespace rf = record_field;
  for (int i = rf::Name; i < rf::Name + rf::NameLength; ++i) {
    std::uint8_t& byte = image[static_cast<std::size_t>(i)];
    if (!RadioShowsNameByte(byte)) byte = ' ';
  }
}

}  // namespace kanalkit
