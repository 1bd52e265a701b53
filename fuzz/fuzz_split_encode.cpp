// Line reading, splitting and record encoding over arbitrary bytes taken as a table: every line
// splits into nine trimmed fields, every row encodes, and what the encoder writes decodes back.
#include <cstdint>
#include <string>

#include "codec/record_encoding.h"
#include "fuzz_support.h"
#include "platform/files.h"
#include "upload/table_reader.h"

namespace {

using namespace kanalkit;

void CheckFields(const RowFields& row, std::string_view line, char separator) {
  fuzz::Require(row.separators >= 0 && row.separators <= 8, "separator count out of range");
  std::size_t total = 0;
  for (int i = 0; i < 9; ++i) {
    const std::string& field = row.field[i];
    total += field.size();
    fuzz::Require(field.empty() || (field.front() != ' ' && field.back() != ' '),
                  "a field keeps a blank at its edge", field);
    fuzz::Require(field.find('"') == std::string::npos, "a field keeps a double quote", field);
    // Fields past the last separator found stay empty.
    fuzz::Require(i <= row.separators || field.empty(), "a field beyond the separators", field);
    // Only field 9 may hold the separator; the others end where it stands.
    if (i < 8 && separator != '\0') {
      fuzz::Require(field.find(separator) == std::string::npos, "a field holds the separator");
    }
  }
  fuzz::Require(total <= line.size(), "the fields hold more than the line");
  fuzz::Require(row.Incomplete == (row.field[3].empty() || row.field[4].empty()),
                "Incomplete does not follow Mod and Frequenz");
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void CheckImage(const RowFields& row) {
  const ChannelRecord image = EncodeChannelRecord(row);
  for (int k = 6; k <= 11; ++k) {
    fuzz::Require(image[k] == RecordTemplate[k], "bytes 6 to 11 differ from the template");
  }
  fuzz::Require(image[4] == 0, "byte 4 is not 0");
  const ChannelColumns columns = DecodeChannelRecord(image);
  fuzz::Require(columns.s.size() == 1 && columns.mod.size() == 3 && columns.frequenz.size() == 8 &&
                    columns.duplex.size() == 8 && columns.secondMod.size() == 3 &&
                    columns.name.size() == 8 && columns.n.size() == 1,
                "a decoded column has the wrong width");
  if (image == RecordTemplate) return;

  // A row that was encoded at all: a frequency within the limits, read from field 5.
  fuzz::Require(!row.Incomplete, "an incomplete row was encoded");
  fuzz::Require(image[3] == 0x13, "byte 3 is not 0x13");
  const std::optional<std::int32_t> f = ReadFieldNumber(row.field[4]);
  fuzz::Require(f && *f >= FrequencyLimits.lower && *f <= FrequencyLimits.upper,
                "a frequency outside the limits was encoded");
  fuzz::Require(LoadBig32(image, record_field::Frequency) == static_cast<std::uint32_t>(*f),
                "bytes 12 to 15 are not the frequency");
  fuzz::Require(static_cast<int>(record_field::BandCode.Get(image)) == BandCode(*f),
                "the band code is not the frequency's");
  fuzz::Require(ModeCode(Trimmed(columns.mod)) == ModeCode(row.field[3]),
                "the mode does not decode back");
  fuzz::Require((columns.s == "*") == (row.field[1] == "*"), "the s mark does not decode back");

  // The name: the first eight characters, padded with blanks; unprintable bytes decode as blanks.
  const std::string& name = row.field[7];
  if (name.empty()) {
    fuzz::Require(record_field::NameFlag.Get(image) == 1, "no name, but the name flag is clear");
    for (int k = record_field::Name; k < RecordLength; ++k) {
      fuzz::Require(image[k] == 0xFF, "no name, but name bytes are not 0xFF");
    }
    fuzz::Require(columns.n == " ", "the n mark without a name");
  } else {
    std::string expected = name.substr(0, 8);
    expected.resize(8, ' ');
    for (int i = 0; i < 8; ++i) {
      fuzz::Require(image[record_field::Name + i] == static_cast<std::uint8_t>(expected[i]),
                    "name bytes are not the field's");
      const auto byte = static_cast<unsigned char>(expected[i]);
      if (byte < 32 || byte > 127) expected[i] = ' ';
    }
    fuzz::Require(columns.name == expected, "the name does not decode back", columns.name);
    fuzz::Require((columns.n == "*") == (row.field[8] == "*"), "the n mark does not decode back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StringSource source(std::string(reinterpret_cast<const char*>(data), size));
  LineReader reader(source);
  std::string line;
  char separator = '\0';
  while (reader.ReadLine(line)) {
    fuzz::Require(line.find('\n') == std::string::npos, "a line holds a line feed");
    const char before = separator;
    const RowFields row = SplitTableLine(line, separator);
    fuzz::Require(separator == '\0' || separator == ';' || separator == '\t',
                  "the separator is neither ';' nor TAB");
    if (line.find(';') == std::string::npos && line.find('\t') == std::string::npos) {
      fuzz::Require(separator == before, "a line without separators changed the separator");
    }
    CheckFields(row, line, separator);
    CheckImage(row);
  }
  return 0;
}
