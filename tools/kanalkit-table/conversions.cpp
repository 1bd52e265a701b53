#include "conversions.h"

#include <array>
#include <map>

#include "chirp_csv.h"
#include "codec/channel.h"
#include "codec/record_encoding.h"
#include "platform/cp1252.h"
#include "row_review.h"
#include "table/bounded_line_reader.h"
#include "table/row_plan.h"
#include "table/table_format.h"
#include "table/text_rules.h"
#include "table_check.h"

namespace kanalkit {

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

// CHIRP's modes and the table's mode text for each; a warning where the radio only comes close.
struct ModeMapping {
  std::string_view chirp;
  std::string_view table;
  std::string_view warning;
};
constexpr std::array<ModeMapping, 12> ModeMappings{{
    {"FM", "FM", ""},
    {"NFM", "FMN", ""},
    {"WFM", "WFM", ""},
    {"AM", "AM", ""},
    {"NAM", "AM", "Mode NAM: this radio's memories hold AM, not narrow AM"},
    {"USB", "USB", ""},
    {"LSB", "LSB", ""},
    {"CW", "CW", ""},
    {"CWR", "CWR", ""},
    {"DIG", "DIG", ""},
    {"RTTY", "DIG", "Mode RTTY: kept as DIG, the radio's mode for RTTY"},
    {"PKT", "PKT", ""},
}};

// Back the other way: the table's mode text as CHIRP writes it.
std::string ChirpMode(const std::string& tableMode) {
  if (tableMode == "FMN") return "NFM";
  if (tableMode.substr(0, 3) == "WFM") return "WFM";  // WFMN reads back as WFM
  return tableMode;
}

std::string RangeText(std::int64_t lower, std::int64_t upper) {
  const std::string low = UnitsToMhzText(lower);
  return low.substr(0, low.size() - 4) + " to " + UnitsToMhzText(upper);
}

// The columns of one CHIRP line, found by the header's names.
class Columns {
 public:
  void SetHeader(const std::vector<std::string>& header) {
    for (std::size_t i = 0; i < header.size(); ++i) {
      index_.try_emplace(AsciiLower(TrimSpace(header[i])), i);
    }
    width_ = header.size();
  }
  bool Has(std::string_view name) const { return index_.count(AsciiLower(name)) != 0; }
  std::size_t Width() const { return width_; }
  // The field's text without edge blanks; empty for a column the file does not have.
  std::string Get(const std::vector<std::string>& fields, std::string_view name) const {
    const auto it = index_.find(AsciiLower(name));
    if (it == index_.end() || it->second >= fields.size()) return {};
    return std::string(TrimSpace(fields[it->second]));
  }

 private:
  std::map<std::string, std::size_t> index_;
  std::size_t width_ = 0;
};

// What a file holds that the table cannot carry, counted per channel written.
struct NotCarried {
  int tones = 0;
  int power = 0;
  int steps = 0;
  int comments = 0;
  int priority = 0;
  int digitalVoice = 0;
};

struct Converted {
  long line = 0;
  std::string row;
};

}  // namespace

TableName TableNameOf(std::string_view utf8) {
  TableName result;
  const bool notUtf8 = !IsUtf8BeyondAscii(utf8) && Utf8ToCp1252(utf8) != utf8;
  // The upload's own name rule on the name as a table line would hold it, so the table, check
  // and the radio agree; what a row cannot carry becomes a blank here, and is named.
  const std::string decoded = notUtf8 ? std::string(utf8) : DecodeTableLine(utf8);
  std::string name;
  std::string dropped;
  for (char c : RadioNameOf(decoded)) {
    if (RowCarriesNameByte(c)) {
      name.push_back(c);
      continue;
    }
    name.push_back(' ');
    const unsigned char byte = static_cast<unsigned char>(c);
    const std::string character = byte < 32 || byte == 127 ? std::string("control characters")
                                  : c == NoCp1252Character
                                      ? std::string("characters Windows-1252 lacks")
                                      : "'" + Cp1252ToUtf8(std::string(1, c)) + "'";
    if (dropped.find(character) == std::string::npos) {
      dropped += (dropped.empty() ? "" : ", ") + character;
    }
  }
  // Shown as Windows-1252 when it is not UTF-8, so the terminal gets valid text either way.
  const std::string quoted =
      "\"" + (notUtf8 ? Cp1252ToUtf8(std::string(utf8)) : std::string(utf8)) + "\"";
  if (notUtf8) result.notes.push_back("name " + quoted + " is not UTF-8: read as Windows-1252");
  if (!dropped.empty()) {
    result.notes.push_back("name " + quoted + ": " + dropped +
                           " cannot reach the radio through the table: blanks in their place");
  }
  std::string trimmed(TrimBlanks(name));
  if (trimmed.size() > static_cast<std::size_t>(record_field::NameLength)) {
    const std::string cut(TrimBlanks(trimmed.substr(0, record_field::NameLength)));
    result.notes.push_back("name " + quoted + " cut to 8 characters: \"" + cut + "\"");
    trimmed = cut;
  }
  if (trimmed.empty() && !TrimBlanks(utf8).empty()) {
    result.notes.push_back("name " + quoted + " has nothing the radio can show: no name");
  }
  result.name = trimmed;
  return result;
}

Conversion FromChirp(ByteSource& source, const std::string& fileName,
                     const FromChirpOptions& options) {
  Conversion result;
  ReportLines lines(result.report, fileName, result.warnings);
  auto note = [&](long line, const std::string& text) { lines.Say(line, text); };
  auto warn = [&](long line, const std::string& text) { lines.Warn(line, text); };
  auto leaveOut = [&](long line, const std::string& text) {
    note(line, text + "; left out");
    ++result.leftOut;
  };
  auto fatal = [&](const std::string& text) {
    result.report += text + "\n";
    result.fatal = true;
    result.output.clear();
    return result;
  };

  // No CHIRP line comes near this; a longer one is not held.
  constexpr std::size_t LongestChirpLine = 65536;
  BoundedLineReader reader(source, LongestChirpLine);
  std::string line;
  long number = 0;
  bool haveHeader = false;
  Columns columns;
  std::map<int, Converted> rows;
  NotCarried notCarried;
  int nextChannel = options.first.value_or(0);
  for (LineStatus status = reader.ReadLine(line); status; status = reader.ReadLine(line)) {
    ++number;
    if (status.cut) {
      if (!haveHeader)
        return fatal(fileName + ":" + std::to_string(number) +
                     ": the line is too long for a CHIRP header");
      leaveOut(number, "the line is longer than " + std::to_string(LongestChirpLine) + " bytes");
      continue;
    }
    std::string_view text = line;
    if (number == 1 && text.substr(0, Bom.size()) == Bom) text.remove_prefix(Bom.size());
    if (TrimSpace(text).empty()) continue;
    const auto fields = SplitCsvLine(text);
    if (fields && !fields->empty() && TrimSpace((*fields)[0]).substr(0, 1) == "#") continue;
    if (!haveHeader) {
      const std::string where = fileName + ":" + std::to_string(number) + ": ";
      if (!fields) return fatal(where + "the header has an unclosed quote");
      columns.SetHeader(*fields);
      if (!columns.Has("Frequency")) {
        return fatal(where + "no column \"Frequency\" in the header: not a CHIRP CSV file");
      }
      if (!options.first && !columns.Has("Location")) {
        return fatal(where +
                     "no column \"Location\" in the header: number the channels with "
                     "--first N");
      }
      haveHeader = true;
      continue;
    }

    ++result.rowsRead;
    if (!fields) {
      leaveOut(number, "unclosed quote, or text after a closing quote");
      continue;
    }
    if (fields->size() < columns.Width()) {
      leaveOut(number, std::to_string(fields->size()) + " fields where the header has " +
                           std::to_string(columns.Width()));
      continue;
    }
    auto get = [&](std::string_view column) { return columns.Get(*fields, column); };

    // Frequency 0 or empty: the line holds no channel.
    const std::string frequencyText = get("Frequency");
    const MhzReading frequency = MhzToUnits(frequencyText);
    if (frequencyText.empty() || (frequency.units && *frequency.units == 0)) {
      ++result.empty;
      continue;
    }
    // With --first every line that holds a channel takes the next number, also one left out
    // below, so mending a bad line does not renumber the ones after it.
    int channel = 0;
    if (options.first) {
      channel = nextChannel++;
      if (channel < 1 || channel > ChannelCount) {
        leaveOut(number, "channel " + std::to_string(channel) + " (from --first " +
                             std::to_string(*options.first) + ") does not fit channels 1 to " +
                             std::to_string(ChannelCount));
        continue;
      }
    } else {
      const std::string location = get("Location");
      const std::optional<int> n = ChannelNumberOf(location);
      if (!n) {
        leaveOut(number, "Location \"" + location + "\" does not fit channels 1 to " +
                             std::to_string(ChannelCount) +
                             (location == "0" ? " (a list counting from 0: use --first 1)" : ""));
        continue;
      }
      channel = *n;
    }
    if (!frequency.units) {
      leaveOut(number, "Frequency " + frequency.problem);
      continue;
    }
    const std::int64_t f = *frequency.units;
    if (!FrequencyLimits.Contains(f)) {
      leaveOut(number, "Frequency " + UnitsToMhzText(f) + " outside " +
                           RangeText(FrequencyLimits.lower, FrequencyLimits.upper));
      continue;
    }

    std::vector<std::string> warnings;
    const std::string chirpMode = AsciiUpper(get("Mode"));
    const ModeMapping* mapping = nullptr;
    for (const ModeMapping& m : ModeMappings) {
      if (m.chirp == chirpMode) mapping = &m;
    }
    if (mapping == nullptr) {
      leaveOut(number, "Mode \"" + get("Mode") + "\" is none of this radio's modes");
      continue;
    }
    if (!mapping->warning.empty()) warnings.emplace_back(mapping->warning);
    const std::optional<ModeChoice> mode = ModeOf(mapping->table);

    Channel want;
    want.modeCode = mode->code;
    want.narrow = mode->narrow;
    want.wide = mapping->table == "WFM";
    want.frequency = static_cast<std::uint32_t>(f);

    const std::string duplex = AsciiLower(get("Duplex"));
    const std::string offsetText = get("Offset");
    const MhzReading offset = MhzToUnits(offsetText.empty() ? "0" : offsetText);
    if ((duplex == "+" || duplex == "-" || duplex == "split") && !offset.units) {
      leaveOut(number, "Offset " + offset.problem);
      continue;
    }
    std::optional<std::int64_t> transmit;
    if (duplex == "+" || duplex == "-") {
      const std::int64_t v = *offset.units;
      if (v == ShiftOffsetFor(static_cast<std::int32_t>(f))) {
        want.duplex = duplex == "+" ? Duplex::ShiftUp : Duplex::ShiftDown;
      } else {
        transmit = duplex == "+" ? f + v : f - v;
      }
    } else if (duplex == "split") {
      transmit = *offset.units;
    } else if (duplex == "off") {
      warnings.emplace_back(
          "Duplex off: this radio's memories cannot inhibit transmit; kept as simplex");
    } else if (!duplex.empty()) {
      leaveOut(number, "Duplex \"" + get("Duplex") + "\" is none of \"\", +, -, split, off");
      continue;
    }
    if (transmit) {
      if (!FrequencyLimits.Contains(*transmit)) {
        leaveOut(number, "transmit frequency " +
                             (*transmit < 0 ? std::string("below 0") : UnitsToMhzText(*transmit)) +
                             " outside " + RangeText(FrequencyLimits.lower, FrequencyLimits.upper));
        continue;
      }
      want.duplex = Duplex::Split;
      want.splitFrequency = static_cast<std::uint32_t>(*transmit);
      want.splitModeCode = want.modeCode;  // the partner repeats the channel's mode
    }

    const std::string skip = AsciiUpper(get("Skip"));
    want.skipMark = skip == "S";
    if (!skip.empty() && skip != "S" && skip != "P") {
      warnings.push_back("Skip \"" + get("Skip") + "\" is neither S nor P: ignored");
    }

    const TableName name = TableNameOf(get("Name"));
    warnings.insert(warnings.end(), name.notes.begin(), name.notes.end());
    if (!name.name.empty()) {
      want.name = name.name;
      want.nameMark = true;
    }

    // The row goes through the upload's own decisions; what the radio will make of it is
    // reviewed exactly as `check` reviews it.
    const std::string row = ComposeChannelRow(channel, &want);
    char separator = '\0';
    const RowPlan plan = PlanRow(row, separator);
    if (plan.action != RowAction::Write) {
      leaveOut(number, "the upload would not write this row (" + Cp1252ToUtf8(plan.reason) + ")");
      continue;
    }
    for (const std::string& w : ReviewRow(plan, DecodeChannelRecord(plan.image))) {
      warnings.push_back(w);
    }
    for (const std::string& w : warnings) warn(number, w);

    if (!get("Tone").empty()) ++notCarried.tones;
    if (!get("Power").empty()) ++notCarried.power;
    if (!get("TStep").empty()) ++notCarried.steps;
    if (!get("Comment").empty()) ++notCarried.comments;
    if (skip == "P") ++notCarried.priority;
    if (!get("URCALL").empty() || !get("RPT1CALL").empty() || !get("RPT2CALL").empty() ||
        !get("DVCODE").empty()) {
      ++notCarried.digitalVoice;
    }

    auto [it, fresh] = rows.try_emplace(channel, Converted{number, row});
    if (!fresh) {
      warn(number, "channel " + std::to_string(channel) + " also from line " +
                       std::to_string(it->second.line) + ": this later line wins");
      it->second = Converted{number, row};
    }
  }
  if (!haveHeader) return fatal(fileName + ": no header line: not a CHIRP CSV file");

  std::string parts;
  auto part = [&](int count, const char* what) {
    if (count == 0) return;
    parts += std::string(parts.empty() ? "" : ", ") + what + " on " + std::to_string(count);
  };
  part(notCarried.tones, "tone or DCS");
  part(notCarried.power, "power");
  part(notCarried.steps, "tuning step");
  part(notCarried.comments, "comment");
  part(notCarried.priority, "priority scan (Skip P)");
  part(notCarried.digitalVoice, "digital voice fields");
  if (!parts.empty()) {
    result.report += fileName + ": not carried, the table has no column for it: " + parts +
                     " of the channels written\n";
  }

  result.output = std::string(TableHeader) + "\r\n";
  for (const auto& [channel, converted] : rows) result.output += converted.row + "\r\n";
  result.written = static_cast<int>(rows.size());
  return result;
}

Conversion ToChirp(ByteSource& source, const std::string& fileName) {
  Conversion result;
  ReportLines lines(result.report, fileName, result.warnings);
  auto note = [&](long line, const std::string& text) { lines.Say(line, text); };
  auto warn = [&](long line, const std::string& text) { lines.Warn(line, text); };

  TableReading planner(source);
  std::string line;
  if (!planner.ReadFirstLine(line)) {
    result.report += fileName + ": the file holds no line: no table\n";
    result.fatal = true;
    return result;
  }
  std::map<int, Converted> rows;
  int namedWithoutMark = 0;
  RowPlan plan;
  while (planner.Next(line, plan)) {
    const long number = planner.LineNumber();
    if (plan.action == RowAction::Skip) continue;
    ++result.rowsRead;
    // A readout writes every channel, and channel 1 may be empty: the upload refuses to clear
    // it, but here it is simply a channel not in use.
    const bool emptyChannelOne = plan.action == RowAction::Refuse && plan.fields.separators == 8 &&
                                 plan.fields.incomplete &&
                                 ChannelNumberOf(plan.fields.fields[2]) == 1;
    if (plan.action == RowAction::Clear || emptyChannelOne) {
      ++result.empty;
      rows.erase(emptyChannelOne ? 1 : plan.channel);
      continue;
    }
    if (plan.action == RowAction::Refuse) {
      note(number, "the upload refuses this row (" + Cp1252ToUtf8(plan.reason) + "); left out");
      ++result.leftOut;
      continue;
    }

    const Channel held = DecodeChannelRecord(plan.image);
    const std::string mode = ModeText(held);
    std::string duplex, offset = UnitsToMhz6(0);
    switch (held.duplex) {
      case Duplex::ShiftDown:
      case Duplex::ShiftUp:
        duplex = held.duplex == Duplex::ShiftDown ? "-" : "+";
        offset = UnitsToMhz6(held.shiftOffset);
        break;
      case Duplex::Split:
        if (held.splitFrequency) {
          duplex = "split";
          offset = UnitsToMhz6(*held.splitFrequency);
          if (SplitModeText(held).substr(0, 3) != mode.substr(0, 3)) {
            warn(number, "the split partner's mode " + SplitModeText(held).substr(0, 3) +
                             " is not carried: CHIRP keeps one mode per channel");
          }
        }
        break;
      case Duplex::Simplex:
        break;
    }
    const std::string name = held.name ? std::string(TrimBlanks(*held.name)) : "";
    if (!name.empty() && !held.nameMark) ++namedWithoutMark;

    const std::array<std::string, 21> fields{
        std::to_string(plan.channel),
        Cp1252ToUtf8(name),
        UnitsToMhz6(*held.frequency),
        duplex,
        offset,
        "",  // Tone: none; the neutral values follow
        "88.5",
        "88.5",
        "023",
        "NN",
        "023",
        "Tone->Tone",
        ChirpMode(mode),
        "5.00",
        held.skipMark ? "S" : "",
        "",
        "",
        "",
        "",
        "",
        "",
    };
    std::string csv;
    for (const std::string& field : fields) csv += (csv.empty() ? "" : ",") + CsvField(field);
    auto [it, fresh] = rows.try_emplace(plan.channel, Converted{number, csv});
    if (!fresh) {
      warn(number, "channel " + std::to_string(plan.channel) + " also in line " +
                       std::to_string(it->second.line) + ": this later row wins");
      it->second = Converted{number, csv};
    }
  }
  if (namedWithoutMark > 0) {
    result.report += fileName + ": " + std::to_string(namedWithoutMark) +
                     " named channels without the n mark: CHIRP has no such mark, and "
                     "from-chirp gives every named channel one\n";
    ++result.warnings;
  }
  result.output = std::string(ChirpHeader) + "\r\n";
  for (const auto& [channel, converted] : rows) result.output += converted.row + "\r\n";
  result.written = static_cast<int>(rows.size());
  return result;
}

}  // namespace kanalkit
