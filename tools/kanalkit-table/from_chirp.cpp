// `from-chirp`: a CHIRP CSV list read record by record; each record made into a row of the
// table by a pure conversion that the upload's own row rules then judge; what a row cannot
// carry named per line and counted over the channels written.
#include <algorithm>
#include <array>
#include <map>

#include "chirp_csv.h"
#include "chirp_records.h"
#include "codec/channel.h"
#include "codec/record_encoding.h"
#include "conversions.h"
#include "held_settings.h"
#include "text/utf8.h"
#include "row_review.h"
#include "text/cp1252.h"
#include "table/deciding_rows.h"
#include "table/row_plan.h"
#include "table/table_format.h"
#include "table/text_rules.h"

namespace kanalkit {

namespace {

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
    {"NAM", "AM", "Mode NAM: die Speicher dieses Funkgeräts halten AM, kein schmales AM"},
    {"USB", "USB", ""},
    {"LSB", "LSB", ""},
    {"CW", "CW", ""},
    {"CWR", "CWR", ""},
    {"DIG", "DIG", ""},
    {"RTTY", "DIG", "Mode RTTY: als DIG übernommen, die Betriebsart des Funkgeräts für RTTY"},
    {"PKT", "PKT", ""},
}};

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

// The fields of one record, by column name.
struct ChirpFields {
  const Columns& columns;
  const std::vector<std::string>& fields;
  std::string operator()(std::string_view column) const { return columns.Get(fields, column); }
};

// What a line may hold that the table has no column for: its label in the summary, and what of
// it a line loses (empty when the line holds nothing of it).
struct LostColumn {
  std::string_view label;
  std::string (*Lost)(const ChirpFields& get);
};
std::string LostTone(const ChirpFields& get) {
  const std::string tone = get("Tone");
  if (tone.empty()) return {};
  const std::string kind = AsciiUpper(tone);
  if (kind.substr(0, 4) == "DTCS") return tone + " " + get("DtcsCode") + " " + get("DtcsPolarity");
  if (kind == "TONE") return "Ton " + get("rToneFreq") + " Hz";
  if (kind.substr(0, 4) == "TSQL") {
    const std::string receive = get("cToneFreq").empty() ? get("rToneFreq") : get("cToneFreq");
    return tone + " " + receive + " Hz";
  }
  return "Tonmodus " + tone + " " + get("CrossMode");
}
constexpr std::array<LostColumn, 6> LostColumns{{
    {"Ton oder DCS", LostTone},
    {"Leistung",
     [](const ChirpFields& get) {
       return get("Power").empty() ? std::string() : "Leistung " + get("Power");
     }},
    {"Schritt",
     [](const ChirpFields& get) {
       return get("TStep").empty() ? std::string() : "Schritt " + get("TStep") + " kHz";
     }},
    {"Kommentar",
     [](const ChirpFields& get) {
       return get("Comment").empty() ? std::string() : std::string("Kommentar");
     }},
    {"Suchlauf-Priorität (Skip P)",
     [](const ChirpFields& get) {
       return AsciiUpper(get("Skip")) == "P" ? std::string("Suchlauf-Priorität (Skip P)")
                                             : std::string();
     }},
    {"Digitalsprache-Felder",
     [](const ChirpFields& get) {
       for (const char* column : {"URCALL", "RPT1CALL", "RPT2CALL", "DVCODE"}) {
         if (!get(column).empty()) return std::string("Digitalsprache-Felder");
       }
       return std::string();
     }},
}};
static_assert(LostColumns.size() == 6);
using LostCounts = std::array<int, LostColumns.size()>;

// One record made into a row of the table, or why not.
struct ChirpRow {
  enum class Kind { Empty, LeftOut, Row };
  Kind kind = Kind::Row;
  // The line holds a channel (a frequency other than 0): with --first it takes a number, also
  // when it is left out, so mending a bad line does not renumber the ones after it.
  bool numbered = false;
  std::string reason;  // LeftOut, without "; ausgelassen"
  int channel = 0;
  std::string row;  // Row: the table's row
  std::vector<std::string> warnings;
  LostCounts lost{};  // Row: 1 for each column the line loses
};

ChirpRow LeftOut(ChirpRow row, std::string reason) {
  row.kind = ChirpRow::Kind::LeftOut;
  row.reason = std::move(reason);
  return row;
}

// The channel of a line that holds one: by Location, or the number --first gives it.
std::optional<int> ChannelOfLine(const ChirpFields& get, const FromChirpOptions& options,
                                 int number, std::string& problem) {
  if (options.first) {
    if (number >= 1 && number <= ChannelCount) return number;
    problem = "Kanal " + std::to_string(number) + " (von --first " +
              std::to_string(*options.first) + ") passt nicht zu den Kanälen 1 bis " +
              std::to_string(ChannelCount);
    return std::nullopt;
  }
  const std::string location = get("Location");
  const std::optional<int> n = ChannelNumberOf(location);
  if (!n) {
    problem = "Location \"" + location + "\" passt nicht zu den Kanälen 1 bis " +
              std::to_string(ChannelCount) +
              (location == "0" ? " (eine Liste, die ab 0 zählt: --first 1)" : "");
  }
  return n;
}

// Duplex and Offset into the channel's shift or split partner; false with problem set when
// the line cannot be converted.
// The channel the radio holds at this frequency, from the readout's record file: in use, filled
// and at the same frequency; else none.
std::optional<Channel> HeldAt(const FromChirpOptions& options, int channel, std::int64_t f) {
  if (options.memory == nullptr) return std::nullopt;
  const HeldChannel held = HeldChannelOf(*options.memory, channel);
  if (!held.used || !held.filled || LoadBig32(held.record, record_field::Frequency) != f)
    return std::nullopt;
  return DecodeChannelRecord(held.record);
}

bool ApplyDuplex(const ChirpFields& get, std::int64_t f, const std::optional<Channel>& held,
                 Channel& want, std::vector<std::string>& warnings, std::string& problem) {
  const std::string duplex = AsciiLower(get("Duplex"));
  const std::string offsetText = get("Offset");
  const MhzReading offset = MhzToUnits(offsetText.empty() ? "0" : offsetText);
  if ((duplex == "+" || duplex == "-" || duplex == "split") && !offset.units) {
    problem = "Offset " + offset.problem;
    return false;
  }
  std::optional<std::int64_t> transmit;
  if (duplex == "+" || duplex == "-") {
    const std::int64_t v = *offset.units;
    const Duplex direction = duplex == "+" ? Duplex::ShiftUp : Duplex::ShiftDown;
    // The send keeps the offset of a channel whose shift keeps its direction.
    const bool kept = held && held->duplex == direction && held->shiftOffset == v;
    if (v == ShiftOffsetFor(static_cast<std::int32_t>(f)) || kept) {
      want.duplex = direction;
    } else {
      transmit = duplex == "+" ? f + v : f - v;
    }
  } else if (duplex == "split") {
    transmit = *offset.units;
  } else if (duplex == "off") {
    // What the radio makes of the row instead (simplex, or a sub-band's shift) the review
    // says; this warning claims nothing about it.
    warnings.emplace_back(
        "Duplex off: die Speicher dieses Funkgeräts können das Senden nicht sperren; der Kanal "
        "sendet");
  } else if (!duplex.empty()) {
    problem = "Duplex \"" + get("Duplex") + "\" ist keins von \"\", +, -, split, off";
    return false;
  }
  if (!transmit) return true;
  if (!FrequencyLimits.Contains(*transmit)) {
    problem = "Sendefrequenz " +
              (*transmit < 0 ? std::string("unter 0") : UnitsToMhzText(*transmit)) + " außerhalb " +
              RangeText(FrequencyLimits.lower, FrequencyLimits.upper);
    return false;
  }
  want.duplex = Duplex::Split;
  want.splitFrequency = static_cast<std::uint32_t>(*transmit);
  want.splitModeCode = want.modeCode;  // the partner repeats the channel's mode
  return true;
}

// One record of the list into a row of the table. number: the channel --first gives the line
// if it holds one.
ChirpRow ConvertChirpRecord(const Columns& columns, const std::vector<std::string>& fields,
                            const FromChirpOptions& options, int number) {
  ChirpRow result;
  if (fields.size() < columns.Width()) {
    return LeftOut(result, std::to_string(fields.size()) + " Felder, wo die Kopfzeile " +
                               std::to_string(columns.Width()) + " hat");
  }
  const ChirpFields get{columns, fields};

  // Frequency 0 or empty: the line holds no channel.
  const std::string frequencyText = get("Frequency");
  const MhzReading frequency = MhzToUnits(frequencyText);
  if (frequencyText.empty() || (frequency.units && *frequency.units == 0)) {
    result.kind = ChirpRow::Kind::Empty;
    return result;
  }
  result.numbered = true;
  std::string problem;
  const std::optional<int> channel = ChannelOfLine(get, options, number, problem);
  if (!channel) return LeftOut(result, problem);
  result.channel = *channel;
  if (!frequency.units) return LeftOut(result, "Frequency " + frequency.problem);
  const std::int64_t f = *frequency.units;
  if (!FrequencyLimits.Contains(f)) {
    return LeftOut(result, "Frequency " + UnitsToMhzText(f) + " außerhalb " +
                               RangeText(FrequencyLimits.lower, FrequencyLimits.upper));
  }

  std::vector<std::string>& warnings = result.warnings;
  const std::string chirpMode = AsciiUpper(get("Mode"));
  const ModeMapping* mapping = nullptr;
  for (const ModeMapping& m : ModeMappings) {
    if (m.chirp == chirpMode) mapping = &m;
  }
  if (mapping == nullptr)
    return LeftOut(result, "Mode \"" + get("Mode") + "\" ist keine Betriebsart dieses Funkgeräts");
  if (!mapping->warning.empty()) warnings.emplace_back(mapping->warning);
  const std::optional<ModeChoice> mode = ModeOf(mapping->table);

  Channel want;
  want.modeCode = mode->code;
  want.narrow = mode->narrow;
  want.wide = mapping->table == "WFM";
  want.frequency = static_cast<std::uint32_t>(f);
  const std::optional<Channel> held = HeldAt(options, result.channel, f);
  if (!ApplyDuplex(get, f, held, want, warnings, problem)) return LeftOut(result, problem);

  const std::string skip = AsciiUpper(get("Skip"));
  want.skipMark = skip == "S";
  if (!skip.empty() && skip != "S" && skip != "P")
    warnings.push_back("Skip \"" + get("Skip") + "\" ist weder S noch P: nicht beachtet");

  const TableName name = TableNameOf(get("Name"));
  warnings.insert(warnings.end(), name.notes.begin(), name.notes.end());
  if (!name.name.empty()) {
    want.name = name.name;
    want.nameMark = true;
  } else if (TrimBlanks(get("Name")).empty() && held && held->name && !held->nameMark) {
    // CHIRP shows no name where the label's display is off; the radio still holds the label.
    want.name = held->name;
  }

  // The row goes through the upload's own decisions; what the radio will make of it is
  // reviewed exactly as `check` reviews it.
  result.row = ComposeChannelRow(result.channel, &want);
  char separator = '\0';
  const RowPlan plan = PlanRow(result.row, separator);
  if (plan.action != RowAction::Write) {
    return LeftOut(result, "das Senden würde diese Zeile nicht schreiben (" + plan.reason + ")");
  }
  for (const std::string& w : ReviewRow(plan, DecodeChannelRecord(plan.image))) {
    warnings.push_back(w);
  }

  std::string lost;
  for (std::size_t i = 0; i < LostColumns.size(); ++i) {
    const std::string what = LostColumns[i].Lost(get);
    if (what.empty()) continue;
    result.lost[i] = 1;
    lost += (lost.empty() ? "" : ", ") + what;
  }
  if (!lost.empty())
    warnings.push_back("nicht übernommen, die Tabelle hat keine Spalte dafür: " + lost);
  return result;
}

// The line a fatal reason names: "list.csv:1: ".
std::string At(const std::string& fileName, long line) {
  return fileName + ":" + std::to_string(line) + ": ";
}

}  // namespace

TableName TableNameOf(std::string_view utf8) {
  TableName result;
  const bool notUtf8 =
      !IsUtf8BeyondAscii(utf8) &&
      std::any_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) != 0; });
  // Bytes that are no UTF-8 are read as Windows-1252, so the terminal gets valid text too.
  const std::string text = notUtf8 ? Cp1252ToUtf8(utf8) : std::string(utf8);
  // The upload's own name rule on the name as a table line would hold it, so the table, check
  // and the radio agree; what a row cannot carry becomes a blank here, and is named.
  const std::string decoded = notUtf8 ? text : DecodeTableLine(utf8);
  std::string name;
  std::string dropped;
  for (char c : RadioNameOf(decoded)) {
    if (RowCarriesNameByte(c)) {
      name.push_back(c);
      continue;
    }
    name.push_back(' ');
    const unsigned char byte = static_cast<unsigned char>(c);
    const std::string character = byte < 32 || byte == 127 ? std::string("Steuerzeichen")
                                  : c == NoCp1252Character
                                      ? std::string("Zeichen, die Windows-1252 nicht hat")
                                      : "'" + Cp1252ToUtf8(std::string(1, c)) + "'";
    if (dropped.find(character) == std::string::npos) {
      dropped += (dropped.empty() ? "" : ", ") + character;
    }
  }
  const std::string quoted = "\"" + text + "\"";
  if (notUtf8)
    result.notes.push_back("Name " + quoted + " ist kein UTF-8: als Windows-1252 gelesen");
  if (!dropped.empty()) {
    result.notes.push_back("Name " + quoted + ": " + dropped +
                           " kommen über die Tabelle nicht ins Funkgerät: Leerzeichen an ihrer "
                           "Stelle");
  }
  std::string trimmed(TrimBlanks(name));
  if (trimmed.size() > static_cast<std::size_t>(record_field::NameLength)) {
    const std::string cut(TrimBlanks(trimmed.substr(0, record_field::NameLength)));
    result.notes.push_back("Name " + quoted + " auf 8 Zeichen gekürzt: \"" + cut + "\"");
    trimmed = cut;
  }
  if (trimmed.empty() && !TrimBlanks(utf8).empty()) {
    result.notes.push_back("Name " + quoted +
                           " hat nichts, was das Funkgerät zeigen kann: kein Name");
  }
  result.name = trimmed;
  return result;
}

Conversion FromChirp(ByteSource& source, const std::string& fileName,
                     const FromChirpOptions& options, ReportSink* sink) {
  Conversion result;
  ReportSink own(result.report);
  // A file of a million lines repeats itself: each kind of warning is said once, with its count.
  ReportLines lines(sink != nullptr ? *sink : own, fileName, true);
  auto leaveOut = [&](long line, const std::string& text) {
    lines.Say(line, text + "; ausgelassen");
    ++result.leftOut;
  };
  auto fatal = [&](const std::string& text) {
    result.report += text + "\n";
    result.fatal = true;
    result.output.clear();
    return result;
  };

  ChirpRecordReader reader(source);
  ChirpRecord record;
  bool haveHeader = false;
  Columns columns;
  struct Taken {
    std::string row;
    LostCounts lost;
  };
  std::map<int, Taken> rows;
  DecidingRows deciding;
  int nextChannel = options.first.value_or(0);
  while (reader.Next(record)) {
    using Kind = ChirpRecord::Kind;
    const long first = record.first;
    const std::string where =
        record.last == first ? std::string() : " (bis Zeile " + std::to_string(record.last) + ")";
    if (!haveHeader) {
      if (record.kind == Kind::LineCut)
        return fatal(At(fileName, first) + "die Zeile ist für eine CHIRP-Kopfzeile zu lang");
      if (record.kind != Kind::Fields)
        return fatal(At(fileName, first) + "die Kopfzeile hat ein offenes Anführungszeichen");
      columns.SetHeader(record.fields);
      if (!columns.Has("Frequency")) {
        return fatal(At(fileName, first) +
                     "keine Spalte \"Frequency\" in der Kopfzeile: keine CHIRP-CSV-Datei");
      }
      if (!options.first && !columns.Has("Location")) {
        return fatal(At(fileName, first) +
                     "keine Spalte \"Location\" in der Kopfzeile: die Kanäle mit --first N "
                     "nummerieren");
      }
      haveHeader = true;
      continue;
    }
    switch (record.kind) {
      case Kind::LineCut:
        leaveOut(first, "die Zeile ist länger als " + std::to_string(LongestChirpLine) + " Bytes");
        continue;
      case Kind::TooLong:
        leaveOut(first, "offenes Anführungszeichen, der Datensatz wird länger als " +
                            std::to_string(LongestChirpLine) + " Bytes" + where);
        continue;
      case Kind::Unsplit:
        ++result.rowsRead;
        leaveOut(first, "offenes Anführungszeichen oder Text nach einem schließenden" + where);
        continue;
      case Kind::Fields:
        ++result.rowsRead;
        break;
    }

    const ChirpRow row = ConvertChirpRecord(columns, record.fields, options, nextChannel);
    if (row.numbered && options.first) ++nextChannel;
    switch (row.kind) {
      case ChirpRow::Kind::Empty:
        ++result.empty;
        continue;
      case ChirpRow::Kind::LeftOut:
        leaveOut(first, row.reason);
        continue;
      case ChirpRow::Kind::Row:
        break;
    }
    for (const std::string& w : row.warnings) lines.Warn(first, w, row.channel);
    rows[row.channel] = Taken{row.row, row.lost};
    deciding.Note(row.channel, first);
  }
  if (!haveHeader) return fatal(fileName + ": keine Kopfzeile: keine CHIRP-CSV-Datei");
  lines.FoldedWarnings();
  // A channel in several lines: the last one is taken, said once per channel at its first line.
  for (int channel = 1; channel <= ChannelCount; ++channel) {
    const DecidingRows::Rows& of = deciding.Of(channel);
    if (of.count < 2) continue;
    lines.Warn(of.first,
               of.count == 2 ? OverriddenNote(channel, of.last, "übernommen")
                             : "Kanal " + std::to_string(channel) + " steht auch in " +
                                   std::to_string(of.count - 1) + " weiteren Zeilen bis Zeile " +
                                   std::to_string(of.last) + "; übernommen wird Zeile " +
                                   std::to_string(of.last),
               channel, false);
  }

  LostCounts lost{};
  for (const auto& [channel, taken] : rows) {
    for (std::size_t i = 0; i < lost.size(); ++i) lost[i] += taken.lost[i];
  }
  std::string parts;
  for (std::size_t i = 0; i < lost.size(); ++i) {
    if (lost[i] == 0) continue;
    parts += std::string(parts.empty() ? "" : ", ") + std::string(LostColumns[i].label) + " bei " +
             std::to_string(lost[i]);
  }
  if (!parts.empty()) {
    lines.Line(fileName + ": nicht übernommen, die Tabelle hat keine Spalte dafür: " + parts +
               " der geschriebenen Kanäle");
  }

  result.output = std::string(TableHeader) + "\r\n";
  for (const auto& [channel, taken] : rows) result.output += taken.row + "\r\n";
  result.written = static_cast<int>(rows.size());
  result.warnings = lines.Warnings();
  return result;
}

}  // namespace kanalkit
