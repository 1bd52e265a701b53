// Line reading, splitting and the row decisions over arbitrary bytes taken as a table: every
// line splits into nine trimmed fields, every row is skipped, refused with a reason, cleared or
// written, and what is written decodes back to what the row said.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codec/channel.h"
#include "fuzz_support.h"
#include "platform/files.h"
#include "text/bounded_line_reader.h"
#include "table/row_plan.h"
#include "table/table_format.h"
#include "table/table_reader.h"
#include "table/text_rules.h"

namespace {

using namespace kanalkit;

void CheckFields(const RowFields& row, std::string_view line, char separator) {
  fuzz::Require(row.separators >= 0 && row.separators <= 8, "separator count out of range");
  std::size_t total = 0;
  for (std::size_t i = 0; i < 9; ++i) {
    const std::string& field = row.fields[i];
    total += field.size();
    fuzz::Require(field.empty() || (field.front() != ' ' && field.back() != ' '),
                  "a field keeps a blank at its edge", field);
    fuzz::Require(field.find('"') == std::string::npos, "a field keeps a double quote", field);
    // Fields past the last separator found stay empty.
    fuzz::Require(static_cast<int>(i) <= row.separators || field.empty(),
                  "a field beyond the separators", field);
    // Only field 9 may hold the separator; the others end where it stands.
    if (i < 8 && separator != '\0') {
      fuzz::Require(field.find(separator) == std::string::npos, "a field holds the separator");
    }
  }
  fuzz::Require(total <= line.size(), "the fields hold more than the line");
  fuzz::Require(row.incomplete == (row.fields[3].empty() || row.fields[4].empty()),
                "incomplete does not follow Mod and Frequenz");
}

bool Blank(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

void CheckWrite(const RowPlan& plan) {
  const RowFields& row = plan.fields;
  const ChannelRecord& image = plan.image;
  fuzz::Require(!row.incomplete && row.separators == 8, "an incomplete row is written");
  fuzz::Require(ChannelNumberOf(row.fields[2]) == plan.channel, "the channel is not field 3's");
  for (std::size_t k = 6; k <= 11; ++k) {
    fuzz::Require(image[k] == RecordTemplate[k], "bytes 6 to 11 differ from the template");
  }
  fuzz::Require(image[3] == 0x13, "byte 3 is not 0x13");
  fuzz::Require(image[4] == 0, "byte 4 is not 0");

  const std::optional<std::int32_t> f = ReadFieldNumber(row.fields[4]);
  fuzz::Require(f && *f >= 10000 && *f <= 47000000, "a frequency outside the limits is written");
  fuzz::Require(LoadBig32(image, record_field::Frequency) == static_cast<std::uint32_t>(*f),
                "bytes 12 to 15 are not the frequency");
  fuzz::Require(static_cast<int>(record_field::BandCode.Get(image)) == BandCode(*f),
                "the band code is not the frequency's");
  fuzz::Require(ReadFieldNumber(row.fields[5]).has_value(), "a Duplex number with no 32-bit value");

  const Channel channel = DecodeChannelRecord(image);
  const std::optional<ModeChoice> mode = ModeOf(row.fields[3]);
  fuzz::Require(mode.has_value(), "a row with an unknown mode is written", row.fields[3]);
  fuzz::Require(channel.modeCode == mode->code, "the mode does not decode back");
  fuzz::Require(channel.frequency == static_cast<std::uint32_t>(*f),
                "the frequency does not read back");
  fuzz::Require(channel.skipMark == (row.fields[1] == "*"), "the s mark does not decode back");
  fuzz::Require(ComposeChannelRow(plan.channel, &channel).size() == RowLength,
                "the row read back has the wrong length");

  // Every name byte is one the radio can show; without a name all are blanks.
  for (int k = record_field::Name; k < RecordLength; ++k) {
    const std::uint8_t byte = image[static_cast<std::size_t>(k)];
    fuzz::Require(byte >= 32 && byte <= 127, "a name byte the radio cannot show");
  }
  const std::string& name = row.fields[7];
  if (name.empty()) {
    fuzz::Require(record_field::NameFlag.Get(image) == 1, "no name, but the name flag is clear");
    for (int k = record_field::Name; k < RecordLength; ++k) {
      fuzz::Require(image[static_cast<std::size_t>(k)] == ' ', "no name, but name bytes not blank");
    }
    fuzz::Require(!channel.name && !channel.nameMark, "the n mark without a name");
  } else {
    // German letters go out spelled in their own case (ä ae, Ä Ae, ß ss), in capitals within a
    // name of capitals (Ä AE, ß SS); every other letter keeps its case, and any other character
    // beyond ASCII is one byte the radio cannot show.
    struct Spelling {
      std::string_view letter, spelling, inCapitals;
    };
    constexpr Spelling Spelled[] = {{"ä", "ae", "ae"}, {"ö", "oe", "oe"}, {"ü", "ue", "ue"},
                                    {"Ä", "Ae", "AE"}, {"Ö", "Oe", "OE"}, {"Ü", "Ue", "UE"},
                                    {"ß", "ss", "SS"}};
    // The decoded line is valid UTF-8: a character runs to the next byte that starts one.
    std::vector<std::string_view> characters;
    for (std::size_t i = 0; i < name.size();) {
      std::size_t end = i + 1;
      while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
      characters.emplace_back(name.data() + i, end - i);
      i = end;
    }
    // Latin-1's letters, from their two UTF-8 bytes (C3 80 to C3 BF: U+00C0 to U+00FF): capitals
    // A to Z and U+00C0 to U+00DE but ×, small letters a to z and U+00DF to U+00FF but ÷. A name
    // of capitals has one and no small letter; ß, which has no capital in use, does not count.
    bool capital = false, small = false;
    for (const std::string_view c : characters) {
      if (c == "ß") continue;
      const int code = c.size() == 1 ? static_cast<unsigned char>(c[0])
                       : c.size() == 2 && static_cast<unsigned char>(c[0]) == 0xC3
                           ? 0xC0 + (static_cast<unsigned char>(c[1]) & 0x3F)
                           : 0;
      capital =
          capital || (code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDE && code != 0xD7);
      small = small || (code >= 'a' && code <= 'z') || (code >= 0xDF && code != 0xF7);
    }
    const bool inCapitals = capital && !small;
    std::string expected;
    for (const std::string_view c : characters) {
      std::string_view text = c.size() == 1 ? c : "\x81";
      for (const Spelling& s : Spelled) {
        if (c == s.letter) text = inCapitals ? s.inCapitals : s.spelling;
      }
      expected += text;
    }
    expected.resize(8, ' ');
    for (char& c : expected) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 32 || byte > 127) c = ' ';
    }
    fuzz::Require(channel.name == expected, "the name does not decode back", expected);
    fuzz::Require(channel.nameMark == (row.fields[8] == "*"), "the n mark does not decode back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StringSource source(std::string(reinterpret_cast<const char*>(data), size));
  BoundedLineReader reader(source, TableLineLimit);
  std::string line;
  char separator = '\0';
  while (reader.ReadLine(line)) {
    fuzz::Require(line.find_first_of("\r\n") == std::string::npos, "a line holds a line end");
    // As the upload reads it.
    line = DecodeTableLine(line);
    const char before = separator;
    const RowPlan plan = PlanRow(line, separator);
    fuzz::Require(separator == '\0' || separator == ';' || separator == '\t',
                  "the separator is neither ';' nor TAB");
    if (line.find(';') == std::string::npos && line.find('\t') == std::string::npos) {
      fuzz::Require(separator == before, "a line without separators changed the separator");
    }
    CheckFields(plan.fields, line, separator);
    switch (plan.action) {
      case RowAction::Skip:
        fuzz::Require(Blank(line), "a line with text is skipped");
        break;
      case RowAction::Refuse:
        fuzz::Require(!plan.reason.empty(), "a row refused without a reason");
        break;
      case RowAction::Clear:
        fuzz::Require(plan.fields.incomplete, "a complete row clears its channel");
        fuzz::Require(plan.channel >= 2 && plan.channel <= 210, "channel 1 or none is cleared");
        break;
      case RowAction::Write:
        CheckWrite(plan);
        break;
    }
  }
  return 0;
}
