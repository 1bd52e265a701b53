#include "conversions.h"

#include <array>
#include <map>

#include "chirp_csv.h"
#include "codec/channel.h"
#include "codec/record_encoding.h"
#include "held_settings.h"
#include "platform/cp1252.h"
#include "row_review.h"
#include "table/bounded_line_reader.h"
#include "table/deciding_rows.h"
#include "table/row_plan.h"
#include "table/table_format.h"
#include "table/text_rules.h"
#include "table_check.h"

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

// Back the other way: the table's mode text as CHIRP writes it.
std::string ChirpMode(const std::string& tableMode) {
  if (tableMode == "FMN") return "NFM";
  if (tableMode.substr(0, 3) == "WFM") return "WFM";  // WFMN reads back as WFM
  return tableMode;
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
  NotCarried& operator+=(const NotCarried& other) {
    tones += other.tones;
    power += other.power;
    steps += other.steps;
    comments += other.comments;
    priority += other.priority;
    digitalVoice += other.digitalVoice;
    return *this;
  }
};

// The tuning step CHIRP is given for a frequency: the first of these that divides it.
struct Step {
  std::int32_t units;  // 10 Hz
  std::string_view text;
};
constexpr std::array<Step, 4> ChirpSteps{
    {{500, "5.00"}, {1250, "12.50"}, {625, "6.25"}, {250, "2.50"}}};
static_assert(ChirpSteps.size() == 4);

struct Converted {
  long line = 0;
  std::string row;
  NotCarried lost;  // from-chirp: what of this line the table cannot carry, 0 or 1 each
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
    const std::string character = byte < 32 || byte == 127 ? std::string("Steuerzeichen")
                                  : c == NoCp1252Character
                                      ? std::string("Zeichen, die Windows-1252 nicht hat")
                                      : "'" + Cp1252ToUtf8(std::string(1, c)) + "'";
    if (dropped.find(character) == std::string::npos) {
      dropped += (dropped.empty() ? "" : ", ") + character;
    }
  }
  // Shown as Windows-1252 when it is not UTF-8, so the terminal gets valid text either way.
  const std::string quoted =
      "\"" + (notUtf8 ? Cp1252ToUtf8(std::string(utf8)) : std::string(utf8)) + "\"";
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
    result.notes.push_back("Name " + quoted + " auf 8 Zeichen gekürzt: \"" + Cp1252ToUtf8(cut) +
                           "\"");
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

  // No CHIRP line, nor a record of several lines, comes near this; a longer one is not held.
  constexpr std::size_t LongestChirpLine = 65536;
  BoundedLineReader reader(source, LongestChirpLine);
  std::string line;
  std::string record;
  long number = 0;
  bool haveHeader = false;
  Columns columns;
  std::map<int, Converted> rows;
  DecidingRows deciding;
  int nextChannel = options.first.value_or(0);
  for (LineStatus status = reader.ReadLine(line); status; status = reader.ReadLine(line)) {
    const long first = ++number;
    if (status.cut) {
      if (!haveHeader) {
        return fatal(fileName + ":" + std::to_string(first) +
                     ": die Zeile ist für eine CHIRP-Kopfzeile zu lang");
      }
      leaveOut(first, "die Zeile ist länger als " + std::to_string(LongestChirpLine) + " Bytes");
      continue;
    }
    std::string_view text = line;
    if (first == 1 && text.substr(0, ByteOrderMark.size()) == ByteOrderMark)
      text.remove_prefix(ByteOrderMark.size());
    if (TrimSpace(text).empty() || TrimSpace(text).substr(0, 1) == "#") continue;
    // A quoted field may hold line ends (RFC 4180): the record goes on on the next line.
    record.assign(text);
    bool tooLong = false;
    while (CsvRecordOpen(record)) {
      const LineStatus more = reader.ReadLine(line);
      if (!more) break;
      ++number;
      if (more.cut || record.size() + 1 + line.size() > LongestChirpLine) {
        tooLong = true;
        break;
      }
      record += '\n';
      record += line;
    }
    const std::string where =
        number == first ? std::string() : " (bis Zeile " + std::to_string(number) + ")";
    if (tooLong) {
      if (!haveHeader) {
        return fatal(fileName + ":" + std::to_string(first) +
                     ": die Kopfzeile hat ein offenes Anführungszeichen");
      }
      leaveOut(first, "offenes Anführungszeichen, der Datensatz wird länger als " +
                          std::to_string(LongestChirpLine) + " Bytes" + where);
      continue;
    }
    const auto fields = SplitCsvLine(record);
    if (fields && !fields->empty() && TrimSpace((*fields)[0]).substr(0, 1) == "#") continue;
    if (!haveHeader) {
      const std::string at = fileName + ":" + std::to_string(first) + ": ";
      if (!fields) return fatal(at + "die Kopfzeile hat ein offenes Anführungszeichen");
      columns.SetHeader(*fields);
      if (!columns.Has("Frequency")) {
        return fatal(at + "keine Spalte \"Frequency\" in der Kopfzeile: keine CHIRP-CSV-Datei");
      }
      if (!options.first && !columns.Has("Location")) {
        return fatal(at +
                     "keine Spalte \"Location\" in der Kopfzeile: die Kanäle mit --first N "
                     "nummerieren");
      }
      haveHeader = true;
      continue;
    }

    ++result.rowsRead;
    if (!fields) {
      leaveOut(first, "offenes Anführungszeichen oder Text nach einem schließenden" + where);
      continue;
    }
    if (fields->size() < columns.Width()) {
      leaveOut(first, std::to_string(fields->size()) + " Felder, wo die Kopfzeile " +
                          std::to_string(columns.Width()) + " hat");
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
        leaveOut(first, "Kanal " + std::to_string(channel) + " (von --first " +
                            std::to_string(*options.first) + ") passt nicht zu den Kanälen 1 bis " +
                            std::to_string(ChannelCount));
        continue;
      }
    } else {
      const std::string location = get("Location");
      const std::optional<int> n = ChannelNumberOf(location);
      if (!n) {
        leaveOut(first, "Location \"" + location + "\" passt nicht zu den Kanälen 1 bis " +
                            std::to_string(ChannelCount) +
                            (location == "0" ? " (eine Liste, die ab 0 zählt: --first 1)" : ""));
        continue;
      }
      channel = *n;
    }
    if (!frequency.units) {
      leaveOut(first, "Frequency " + frequency.problem);
      continue;
    }
    const std::int64_t f = *frequency.units;
    if (!FrequencyLimits.Contains(f)) {
      leaveOut(first, "Frequency " + UnitsToMhzText(f) + " außerhalb " +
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
      leaveOut(first, "Mode \"" + get("Mode") + "\" ist keine Betriebsart dieses Funkgeräts");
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
      leaveOut(first, "Offset " + offset.problem);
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
      // What the radio makes of the row instead (simplex, or a sub-band's shift) the review
      // below says; this warning claims nothing about it.
      warnings.emplace_back(
          "Duplex off: die Speicher dieses Funkgeräts können das Senden nicht sperren; der Kanal "
          "sendet");
    } else if (!duplex.empty()) {
      leaveOut(first, "Duplex \"" + get("Duplex") + "\" ist keins von \"\", +, -, split, off");
      continue;
    }
    if (transmit) {
      if (!FrequencyLimits.Contains(*transmit)) {
        leaveOut(first, "Sendefrequenz " +
                            (*transmit < 0 ? std::string("unter 0") : UnitsToMhzText(*transmit)) +
                            " außerhalb " +
                            RangeText(FrequencyLimits.lower, FrequencyLimits.upper));
        continue;
      }
      want.duplex = Duplex::Split;
      want.splitFrequency = static_cast<std::uint32_t>(*transmit);
      want.splitModeCode = want.modeCode;  // the partner repeats the channel's mode
    }

    const std::string skip = AsciiUpper(get("Skip"));
    want.skipMark = skip == "S";
    if (!skip.empty() && skip != "S" && skip != "P") {
      warnings.push_back("Skip \"" + get("Skip") + "\" ist weder S noch P: nicht beachtet");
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
      leaveOut(first,
               "das Senden würde diese Zeile nicht schreiben (" + Cp1252ToUtf8(plan.reason) + ")");
      continue;
    }
    for (const std::string& w : ReviewRow(plan, DecodeChannelRecord(plan.image))) {
      warnings.push_back(w);
    }

    // Each channel named with what of it the table cannot carry.
    NotCarried notCarried;
    std::vector<std::string> lost;
    const std::string tone = get("Tone");
    if (!tone.empty()) {
      ++notCarried.tones;
      const std::string kind = AsciiUpper(tone);
      const std::string receive = get("cToneFreq").empty() ? get("rToneFreq") : get("cToneFreq");
      if (kind.substr(0, 4) == "DTCS") {
        lost.push_back(tone + " " + get("DtcsCode") + " " + get("DtcsPolarity"));
      } else if (kind == "TONE") {
        lost.push_back("Ton " + get("rToneFreq") + " Hz");
      } else if (kind.substr(0, 4) == "TSQL") {
        lost.push_back(tone + " " + receive + " Hz");
      } else {
        lost.push_back("Tonmodus " + tone + " " + get("CrossMode"));
      }
    }
    if (!get("Power").empty()) {
      ++notCarried.power;
      lost.push_back("Leistung " + get("Power"));
    }
    if (!get("TStep").empty()) {
      ++notCarried.steps;
      lost.push_back("Schrittweite " + get("TStep") + " kHz");
    }
    if (!get("Comment").empty()) {
      ++notCarried.comments;
      lost.push_back("Kommentar");
    }
    if (skip == "P") {
      ++notCarried.priority;
      lost.push_back("Suchlauf-Priorität (Skip P)");
    }
    if (!get("URCALL").empty() || !get("RPT1CALL").empty() || !get("RPT2CALL").empty() ||
        !get("DVCODE").empty()) {
      ++notCarried.digitalVoice;
      lost.push_back("Digitalsprache-Felder");
    }
    if (!lost.empty()) {
      std::string text = "nicht übernommen, die Tabelle hat keine Spalte dafür: ";
      for (std::size_t i = 0; i < lost.size(); ++i) text += (i == 0 ? "" : ", ") + lost[i];
      warnings.push_back(text);
    }
    for (const std::string& w : warnings) lines.Warn(first, w, channel);

    rows[channel] = Converted{first, row, notCarried};
    deciding.Note(channel, first);
  }
  if (!haveHeader) return fatal(fileName + ": keine Kopfzeile: keine CHIRP-CSV-Datei");
  lines.FoldedWarnings();
  // A channel in several lines: the last one is taken, said once per channel at its first line.
  for (int channel = 1; channel <= ChannelCount; ++channel) {
    const ChannelRows& of = deciding.Of(channel);
    if (of.count < 2) continue;
    lines.Warn(of.first,
               of.count == 2 ? OverriddenNote(channel, of.last, "übernommen")
                             : "Kanal " + std::to_string(channel) + " steht auch in " +
                                   std::to_string(of.count - 1) + " weiteren Zeilen bis Zeile " +
                                   std::to_string(of.last) + "; übernommen wird Zeile " +
                                   std::to_string(of.last),
               channel, false);
  }
  NotCarried notCarried;
  for (const auto& [channel, converted] : rows) notCarried += converted.lost;

  std::string parts;
  auto part = [&](int count, const char* what) {
    if (count == 0) return;
    parts += std::string(parts.empty() ? "" : ", ") + what + " bei " + std::to_string(count);
  };
  part(notCarried.tones, "Ton oder DCS");
  part(notCarried.power, "Leistung");
  part(notCarried.steps, "Schrittweite");
  part(notCarried.comments, "Kommentar");
  part(notCarried.priority, "Suchlauf-Priorität (Skip P)");
  part(notCarried.digitalVoice, "Digitalsprache-Felder");
  if (!parts.empty()) {
    lines.Line(fileName + ": nicht übernommen, die Tabelle hat keine Spalte dafür: " + parts +
               " der geschriebenen Kanäle");
  }

  result.output = std::string(TableHeader) + "\r\n";
  for (const auto& [channel, converted] : rows) result.output += converted.row + "\r\n";
  result.written = static_cast<int>(rows.size());
  result.warnings = lines.Warnings();
  return result;
}

Conversion ToChirp(ByteSource& source, const std::string& fileName, ReportSink* sink,
                   const ChannelMemoryImage* memory) {
  Conversion result;
  ReportSink own(result.report);
  ReportLines lines(sink != nullptr ? *sink : own, fileName);

  TableReading planner(source);
  std::string line;
  if (!planner.ReadFirstLine(line)) {
    result.report += fileName + ": die Datei enthält keine Zeile: keine Tabelle\n";
    result.fatal = true;
    return result;
  }
  std::map<int, Converted> rows;
  int namedWithoutMark = 0;
  int differing = 0;
  RowPlan plan;
  while (planner.Next(line, plan)) {
    const long number = planner.LineNumber();
    if (plan.action == RowAction::Skip) continue;
    ++result.rowsRead;
    // A readout writes every channel, and channel 1 may be empty: the upload refuses to clear
    // it, but here it is simply a channel not in use.
    const bool emptyChannelOne = plan.action == RowAction::Refuse && plan.fields.separators == 8 &&
                                 plan.fields.incomplete &&
                                 ChannelNumberOf(plan.fields[Column::Number]) == 1;
    if (plan.action == RowAction::Clear || emptyChannelOne) {
      ++result.empty;
      rows.erase(emptyChannelOne ? 1 : plan.channel);
      continue;
    }
    if (plan.action == RowAction::Refuse) {
      lines.Say(number,
                "das Senden weist diese Zeile ab (" + Cp1252ToUtf8(plan.reason) + "); ausgelassen");
      ++result.leftOut;
      continue;
    }

    // The list describes the row; what the upload makes of it differently, check tells.
    const Channel held = DecodeChannelRecord(plan.image);
    const Channel asked = AskedChannel(plan, held);
    if (!ReviewRow(plan, held).empty()) ++differing;
    const std::string mode = ModeText(asked);
    const std::uint32_t frequency = *asked.frequency;
    std::string duplex, offset = UnitsToMhz6(0);
    switch (asked.duplex) {
      case Duplex::ShiftDown:
      case Duplex::ShiftUp:
        duplex = asked.duplex == Duplex::ShiftDown ? "-" : "+";
        offset = UnitsToMhz6(asked.shiftOffset);
        break;
      case Duplex::Split:
        duplex = "split";
        offset = UnitsToMhz6(*asked.splitFrequency);
        if (SplitModeText(asked).substr(0, 3) != mode.substr(0, 3)) {
          lines.Warn(number, "der Mod " + SplitModeText(asked).substr(0, 3) +
                                 " des Split-Partners wird nicht übernommen: CHIRP hält einen Mod "
                                 "je Kanal");
        }
        break;
      case Duplex::Simplex:
        break;
    }
    // What the radio will hold beyond the row: kept from the readout's record, or as a send writes
    // a new channel; unknown without the record file.
    HeldSettings beyond;
    if (memory != nullptr) {
      const ChannelRecord* kept = KeptRecordOf(*memory, plan);
      beyond = HeldSettingsOf(kept != nullptr ? *kept : plan.image, asked.modeCode);
      for (const std::string& note : beyond.notes) lines.Warn(number, note);
      if (kept != nullptr && asked.duplex != Duplex::Split &&
          record_field::DuplexCode.Get(*kept) == record_field::DuplexCode.Get(plan.image)) {
        const std::uint32_t keptOffset = LoadBig32(*kept, record_field::SecondValue);
        if (asked.duplex != Duplex::Simplex || keptOffset != 0) offset = UnitsToMhz6(keptOffset);
      }
    }
    std::string step = beyond.step;
    if (memory == nullptr) {
      for (const Step& s : ChirpSteps) {
        if (step.empty() && frequency % static_cast<std::uint32_t>(s.units) == 0) step = s.text;
      }
    }
    if (step.empty()) {
      step = ChirpSteps[0].text;
      lines.Warn(number, memory != nullptr
                             ? "der Schritt im Byte 3 ist keiner des Funkgeräts: TStep " + step
                             : "kein Schritt von 2.5, 5, 6.25 oder 12.5 kHz passt zu " +
                                   UnitsToMhzText(frequency) + ": TStep " + step);
    }
    const std::string name = asked.name ? *asked.name : "";
    if (!name.empty() && !asked.nameMark) ++namedWithoutMark;

    const std::array<std::string, 21> fields{
        std::to_string(plan.channel),
        Cp1252ToUtf8(name),
        UnitsToMhz6(frequency),
        duplex,
        offset,
        beyond.tone,  // without the record file: none, and the neutral values
        beyond.rToneFreq,
        beyond.cToneFreq,
        beyond.dtcsCode,
        "NN",  // the radio keeps no DCS polarity
        beyond.rxDtcsCode,
        beyond.crossMode,
        ChirpMode(mode),
        step,
        asked.skipMark ? "S" : "",
        "",
        "",
        "",
        "",
        "",
        "",
    };
    std::string csv;
    for (const std::string& field : fields) csv += (csv.empty() ? "" : ",") + CsvField(field);
    auto [it, fresh] = rows.try_emplace(plan.channel, Converted{number, csv, {}});
    if (!fresh) {
      lines.Warn(number, "Kanal " + std::to_string(plan.channel) + " auch in Zeile " +
                             std::to_string(it->second.line) + ": diese spätere Zeile gilt");
      it->second = Converted{number, csv, {}};
    }
  }
  int extra = 0;
  if (namedWithoutMark > 0) {
    lines.Line(fileName + ": " + Counted(namedWithoutMark, "benannter Kanal", "benannte Kanäle") +
               " ohne n-Marke: CHIRP hat keine solche Marke, und from-chirp gibt jedem benannten "
               "Kanal eine");
    ++extra;
  }
  if (differing > 0) {
    lines.Line(fileName + ": " + Counted(differing, "Zeile", "Zeilen") +
               " würde das Senden anders ins Funkgerät schreiben, als " +
               (differing == 1 ? "sie lautet" : "sie lauten") +
               "; die Liste beschreibt die Zeilen, kanalkit-table check nennt jeden Unterschied");
    ++extra;
  }
  if (memory == nullptr && !rows.empty()) {
    lines.Line(fileName +
               ": ohne die Speicherdatei der Auslesung (KANALKIT.MEM) sind Tone, rToneFreq, "
               "cToneFreq, DtcsCode, RxDtcsCode und CrossMode nicht bekannt (neutral, kein Ton), "
               "TStep ist aus der Frequenz geschätzt und Offset die Vorgabe des Bandes");
    ++extra;
  }
  result.output = std::string(ChirpHeader) + "\r\n";
  for (const auto& [channel, converted] : rows) result.output += converted.row + "\r\n";
  result.written = static_cast<int>(rows.size());
  result.warnings = lines.Warnings() + extra;
  return result;
}

}  // namespace kanalkit
