/*
 * Reads a channel's stored bytes into plain values and turns its mode into table text.
 * DecodeChannelRecord and TonesOf each work from the raw record alone, so neither needs the
 * other's result. ModeText and SplitModeText work on the decoded Channel instead. The decoders
 * report no error: a doubtful value stays empty or at its default, or the tones become
 * Kind::Unknown.
 */
#include "codec/channel.h"

namespace kanalkit {

Channel DecodeChannelRecord(const ChannelRecord& record) {
  namespace rf = record_field;
  Channel channel;
  channel.modeCode = static_cast<int>(rf::ModeCode.Get(record));
  const bool fm = channel.modeCode == FmModeCode;
  // Both marks need FM; the same band code or narrow bit under another mode is ignored.
  channel.wide = fm && rf::BandCode.Get(record) == BroadcastBandCode;
  channel.narrow = fm && rf::NarrowFlag.Get(record) == 1;

  const std::uint32_t frequency = LoadBig32(record, rf::Frequency);
  if (FrequencyLimits.Contains(frequency)) channel.frequency = frequency;

  const unsigned duplexCode = rf::DuplexCode.Get(record);
  switch (duplexCode) {
    case duplex_code::ShiftDown:
    case duplex_code::ShiftUp:
      channel.duplex = duplexCode == duplex_code::ShiftDown ? Duplex::ShiftDown : Duplex::ShiftUp;
      channel.shiftOffset = LoadBig32(record, rf::SecondValue);
      break;
    case duplex_code::Split: {
      channel.duplex = Duplex::Split;
      const std::uint32_t second = LoadBig32(record, rf::SecondValue);
      // Below the limits the radio still holds a partner the upload could not have written; it
      // is shown as it is, as far as it fits the column.
      if (second > 0 && second <= static_cast<std::uint32_t>(FrequencyLimits.upper)) {
        channel.splitFrequency = second;
      }
      channel.splitModeCode = static_cast<int>(rf::SplitModeCode.Get(record));
      break;
    }
    // Any other code leaves the channel simplex with offset 0, whatever the second value's bytes
    // hold.
    default:
      break;
  }

  // The flag is inverted: 0 means there is a name. Trailing blanks are kept, so the name is eight
  // characters long.
  if (rf::NameFlag.Get(record) == 0) {
    // Unprintable bytes become blanks; ";" and 127 pass, nothing is escaped.
    std::string name(rf::NameLength, ' ');
    for (int i = 0; i < rf::NameLength; ++i) {
      const std::uint8_t byte = record[static_cast<std::size_t>(rf::Name + i)];
      if (RadioShowsNameByte(byte)) name[i] = static_cast<char>(byte);
    }
    channel.name = name;
  }
  channel.skipMark = rf::SMark.Get(record) == 1;
  channel.nameMark = rf::NMark.Get(record) == 1;
  return channel;
}

ChannelTones TonesOf(const ChannelRecord& record) {
  namespace rf = record_field;
  ChannelTones t;
  t.modeByte = record[static_cast<std::size_t>(rf::ToneMode.byte)];
  t.tone = rf::ToneCode.Get(record);
  t.dcs = rf::DcsCode.Get(record);
  // Bits 3-2 of the tone mode say what is sent, bits 1-0 what is listened for.
  const unsigned mode = rf::ToneMode.Get(record);
  // For example, 9 is binary 1001: sent 2 (a DCS code), heard 1 (a tone).
  const unsigned sent = mode >> 2, heard = mode & 3;
  // Tested before the split flag, so that a 3 on either side cannot pass as a cross mode.
  if (rf::Unknown4.Get(record) != 0 || sent == 3 || heard == 3) {
    t.kind = ChannelTones::Kind::Unknown;
  } else if (rf::SplitToneFlag.Get(record) == 1) {
    t.kind = mode == 0 ? ChannelTones::Kind::Unknown : ChannelTones::Kind::Cross;
    t.crossSent = sent;
    t.crossHeard = heard;
    t.rxTone = rf::RxToneCode.Get(record);
    t.rxDcs = rf::RxDcsCode.Get(record);
  } else if (mode == 0) {
    t.kind = ChannelTones::Kind::Off;
  } else if (sent == 1 && heard == 0) {
    t.kind = ChannelTones::Kind::Tone;
  } else if (sent == 1 && heard == 1) {
    t.kind = ChannelTones::Kind::ToneSquelch;
  } else if (sent == 2 && heard == 2) {
    t.kind = ChannelTones::Kind::Dcs;
  } else {
    // Without the split flag, 8 (a DCS code sent, nothing heard) ends here.
    t.kind = ChannelTones::Kind::Unknown;
  }
  return t;
}

std::string ModeText(const Channel& channel) {
  std::string text(ModeNames[static_cast<std::size_t>(channel.modeCode)]);
  if (channel.wide) text = "W" + text;
  if (channel.narrow) text += "N";
  return text;
}

std::string SplitModeText(const Channel& channel) {
  // A channel that is not split still has the default FM here, so it gets ModeText as well.
  if (channel.splitModeCode == FmModeCode) return ModeText(channel);
  return std::string(ModeNames[static_cast<std::size_t>(channel.splitModeCode)]);
}

}  // namespace kanalkit
