/*
 * Turns the channel memory into the bytes of a record file and back, and checks whether such a
 * file goes with a given table. Encoding appends the parts in order and closes with a CRC-32 over
 * them; decoding tests the magic, version, length and checksum before it takes out a field.
 * TableFingerprint computes the checksum for file and table alike.
 */
#include "table/record_file.h"

#include "text/cp1252.h"

namespace kanalkit {

namespace {

constexpr std::string_view Magic{"KANALKIT MEM\r\n\x1A", 15};
constexpr std::uint8_t FormatVersion = 1;
constexpr std::size_t MapAt = 28;
constexpr std::size_t RecordsAt = MapAt + UsedMapLength;
constexpr std::size_t ChecksumAt = RecordsAt + RecordLength * ChannelCount;
static_assert(ChecksumAt + 4 == RecordFileLength);

void PutBig(std::string& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

std::uint64_t GetBig(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  // Without the unsigned cast, a byte from 0x80 up could sign-extend and overwrite the higher
  // bytes already gathered.
  for (int i = 0; i < bytes; ++i) value = value << 8 | static_cast<unsigned char>(in[at + i]);
  return value;
}

std::uint32_t Crc32(std::string_view bytes) {
  TableFingerprint fingerprint;
  fingerprint.Add(bytes);
  return fingerprint.Checksum();
}

}  // namespace

std::string RecordFileNameOf(std::string_view tableName) {
  const std::string name(tableName);
  // The match ignores case, but the new ending is upper case: log.csv gives log.MEM. A bare .CSV
  // has no stem and becomes .CSV.MEM.
  if (name.size() > 4 && AsciiUpper(name.substr(name.size() - 4)) == ".CSV")
    return name.substr(0, name.size() - 4) + ".MEM";
  return name + ".MEM";
}

int ChannelMemoryImage::ChannelsInUse() const { return map.ChannelsInUse(); }

std::string EncodeRecordFile(const ChannelMemoryImage& image) {
  std::string out(Magic);
  out.push_back(static_cast<char>(FormatVersion));
  PutBig(out, image.tableLength, 8);
  PutBig(out, image.tableChecksum, 4);
  out.append(image.map.Bytes().begin(), image.map.Bytes().end());
  for (int n = 1; n <= ChannelCount; ++n) {
    // What was not read is not kept: an empty channel's slot says nothing of the radio.
    if (image.InUse(n)) {
      out.append(image.Record(n).begin(), image.Record(n).end());
    } else {
      out.append(RecordLength, '\0');
    }
  }
  // Crc32 runs before PutBig appends, so the checksum covers everything ahead of its own four
  // bytes.
  PutBig(out, Crc32(out), 4);
  return out;
}

Result<ChannelMemoryImage> DecodeRecordFile(ByteSource& file) {
  std::string bytes;
  // Collecting stops once the buffer is one byte over the length, so an oversized file fails the
  // size test below without being read whole.
  for (int byte = file.Next(); byte >= 0 && bytes.size() <= RecordFileLength; byte = file.Next())
    bytes.push_back(static_cast<char>(byte));
  // Only the 12 text characters count here; a changed CR LF is reported as damage further down.
  if (!bytes.starts_with(Magic.substr(0, 12))) {
    return Failed("keine Speicherdatei von kanalkit");
  }
  // This comes before the length and checksum tests, because a newer format may differ in both and
  // would otherwise be reported as damaged.
  if (bytes.size() > Magic.size() && bytes.starts_with(Magic) &&
      static_cast<unsigned char>(bytes[Magic.size()]) > FormatVersion) {
    return Failed("eine Speicherdatei einer neueren Version von kanalkit");
  }
  if (bytes.size() != RecordFileLength || !bytes.starts_with(Magic) ||
      bytes[Magic.size()] != static_cast<char>(FormatVersion) ||
      GetBig(bytes, ChecksumAt, 4) != Crc32(std::string_view(bytes).substr(0, ChecksumAt))) {
    return Failed("die Speicherdatei ist beschädigt (Länge oder Prüfsumme stimmt nicht)");
  }
  ChannelMemoryImage image;
  image.tableLength = GetBig(bytes, 16, 8);
  image.tableChecksum = static_cast<std::uint32_t>(GetBig(bytes, 24, 4));
  ChannelUsedMap map{};
  for (std::size_t q = 0; q < map.size(); ++q) map[q] = static_cast<std::uint8_t>(bytes[MapAt + q]);
  image.map = UsedMap(map);
  for (std::size_t i = 0; i < image.records.size(); ++i) {
    for (std::size_t k = 0; k < RecordLength; ++k)
      image.records[i][k] = static_cast<std::uint8_t>(bytes[RecordsAt + RecordLength * i + k]);
  }
  return image;
}

bool RecordFileBelongsTo(const ChannelMemoryImage& image, ByteSource& table) {
  TableFingerprint fingerprint;
  for (int byte = table.Next(); byte >= 0; byte = table.Next()) {
    // Once more bytes than tableLength are counted no match is possible, so a long table is not
    // read to its end.
    if (fingerprint.Length() > image.tableLength) return false;
    const char c = static_cast<char>(byte);
    fingerprint.Add(std::string_view(&c, 1));
  }
  return fingerprint.Length() == image.tableLength && fingerprint.Checksum() == image.tableChecksum;
}

}  // namespace kanalkit
