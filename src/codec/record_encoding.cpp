#include "codec/record_encoding.h"

namespace kanalkit {

int BandCode(std::int32_t x) {
  int code = 4;
  for (std::size_t i = 0; i < BandCodes.size(); ++i) {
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
  ChannelRecord image = RecordTemplate;
  std::uint8_t b0 = 0, b1 = 0, b2 = 0, b5 = 0;
  bool shiftRequested = false;
  bool splitPartner = false;
  bool duplexEmpty = request.duplexEmpty;
  bool down = request.shiftDown;
  const std::int32_t f = request.frequency;
  std::int32_t v = request.secondValue;

  const int band = BandCode(f);
  b0 = static_cast<std::uint8_t>(0x40 + request.modeCode);
  b1 = rf::BandCode.Into(b1, static_cast<unsigned>(band));

  for (const RepeaterSubBand& subBand : RepeaterSubBands) {
    if (subBand.Contains(f)) {
      shiftRequested = true;
      // An empty Duplex field becomes "-R" here.
      if (duplexEmpty) {
        duplexEmpty = false;
        down = true;
      }
      b0 = rf::SubBandBits.Into(b0, subBand.subBandBits);
    }
  }

  if (down || request.shiftUp) {
    shiftRequested = true;
    if (down) b1 = rf::DuplexCode.Into(b1, duplex_code::ShiftDown);
    if (request.shiftUp) b1 = rf::DuplexCode.Into(b1, duplex_code::ShiftUp);  // "+R" wins
  }

  if ((v == 0 && !request.splitModeCode) || shiftRequested) {
    const DefaultShift& shift = DefaultShifts[static_cast<std::size_t>(band)];
    if (shift.setsOffset) v = shift.offset;
    if (shift.setsShiftFlag) b1 = rf::ShiftFlag.Into(b1, 1);
  } else if (band == 0) {
    b1 = rf::ShiftFlag.Into(b1, 1);
  }

  if (request.narrow) b1 = rf::NarrowFlag.Into(b1, 1);

  if (FrequencyLimits.Contains(v) && request.splitModeCode) {
    splitPartner = true;
    b5 = rf::SplitModeCode.Into(b5, static_cast<unsigned>(*request.splitModeCode));
    b5 = rf::SplitBandCode.Into(b5, static_cast<unsigned>(BandCode(v)));
  }
  if (splitPartner && !shiftRequested) b1 = rf::DuplexCode.Into(b1, duplex_code::Split);

  StoreBig32(image, rf::Frequency, static_cast<std::uint32_t>(f));
  if (!duplexEmpty) StoreBig32(image, rf::SecondValue, static_cast<std::uint32_t>(v));

  if (request.name) {
    const std::string& name = *request.name;
    for (int i = 0; i < rf::NameLength; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      image[rf::Name + i] = k < name.size() ? static_cast<std::uint8_t>(name[k]) : ' ';
    }
    b0 = rf::NMark.Into(b0, request.nameMark ? 1 : 0);
    b0 = rf::NameFlag.Into(b0, 0);
  }

  if (request.skipMark) b2 = rf::SMark.Into(b2, 1);

  image[0] = b0;
  image[1] = b1;
  image[2] = b2;
  image[rf::StepSettings] = UploadStepSettings;
  image[rf::ToneSquelchMode] = UploadToneSquelchMode;
  image[5] = b5;
  return image;
}

void BlankUnsendableNameBytes(ChannelRecord& image) {
  namespace rf = record_field;
  for (int i = rf::Name; i < rf::Name + rf::NameLength; ++i) {
    if (!RadioShowsNameByte(image[i])) image[i] = ' ';
  }
}

}  // namespace kanalkit
