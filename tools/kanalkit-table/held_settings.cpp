/*
 * Turns a raw channel record into the texts of CHIRP's columns, and settles which record file, if
 * there is one, may speak for a table. HeldSettingsOf looks the record's indices up in the
 * header's tables and ToneSummary shortens its result to one phrase. MemoryForTable loads through
 * LoadRecordFile and then asks whether the image belongs to the table; single channels of such an
 * image are taken out by HeldChannelOf. No state is kept between calls.
 */
#include "held_settings.h"

#include <cstdio>

#include "codec/channel.h"
#include "codec/record_keeping.h"
#include "platform/files.h"

namespace kanalkit {

namespace {

namespace rf = record_field;

constexpr int AmModeCode = 4;
constexpr int PktModeCode = 7;

// Works on whole tenths, so no rounding can creep in: 1035 gives "103.5", 670 gives "67.0".
std::string ToneText(int tenths) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d", tenths / 10, tenths % 10);
  return text;
}

// The table keeps the octal digits as a decimal number, which loses the leading zero; the width of
// three restores it: 23 gives "023".
std::string DcsText(int code) {
  char text[8];
  std::snprintf(text, sizeof text, "%03d", code);
  return text;
}

// 100 units of 10 Hz make one kHz: 625 gives "6.25", 1250 gives "12.50".
std::string StepText(int units) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%02d", units / 100, units % 100);
  return text;
}

// The index comes out of a record and may lie past the table, so it is checked before the array is
// touched.
template <std::size_t N>
std::optional<int> At(const std::array<int, N>& table, unsigned index) {
  if (index >= N) return std::nullopt;
  return table[index];
}

// Other kinds give an empty name, so a cross mode with a tone on the sending side alone reads
// "Tone->".
std::string_view SquelchName(unsigned kind) { return kind == 1 ? "Tone" : kind == 2 ? "DTCS" : ""; }

}  // namespace

HeldSettings HeldSettingsOf(const ChannelRecord& record, int modeCode) {
  HeldSettings held;
  const ChannelTones tones = TonesOf(record);
  // Each code the tone mode uses; one beyond its table is named and the neutral value given.
  auto tone = [&](unsigned index, const char* what, std::string& column, const char* name) {
    if (const auto t = At(CtcssTones, index)) {
      column = ToneText(*t);
    } else {
      // The column is left as it was, so the default from HeldSettings stands and the note quotes
      // it.
      held.notes.push_back(std::string(what) + " mit Index " + std::to_string(index) +
                           ", den es nicht gibt: " + name + " " + column);
    }
  };
  auto dcs = [&](unsigned index, const char* what, std::string& column, const char* name) {
    if (const auto code = At(DcsCodes, index)) {
      column = DcsText(*code);
    } else {
      held.notes.push_back(std::string(what) + " mit Index " + std::to_string(index) +
                           ", den es nicht gibt: " + name + " " + column);
    }
  };
  switch (tones.kind) {
    case ChannelTones::Kind::Off:
      break;
    case ChannelTones::Kind::Tone:
    case ChannelTones::Kind::ToneSquelch:
      held.tone = tones.kind == ChannelTones::Kind::Tone ? "Tone" : "TSQL";
      tone(tones.tone, "Ton", held.rToneFreq, "rToneFreq");
      // The record has one tone for this mode, so both columns carry it, the neutral value after a
      // bad index included.
      held.cToneFreq = held.rToneFreq;
      break;
    case ChannelTones::Kind::Dcs:
      held.tone = "DTCS";
      dcs(tones.dcs, "DCS-Code", held.dtcsCode, "DtcsCode");
      held.rxDtcsCode = held.dtcsCode;
      break;
    case ChannelTones::Kind::Cross:
      held.tone = "Cross";
      held.crossMode = std::string(SquelchName(tones.crossSent)) + "->" +
                       std::string(SquelchName(tones.crossHeard));
      tone(tones.tone, "Sendeton", held.rToneFreq, "rToneFreq");
      tone(tones.rxTone, "Empfangston", held.cToneFreq, "cToneFreq");
      dcs(tones.dcs, "DCS-Code", held.dtcsCode, "DtcsCode");
      dcs(tones.rxDcs, "Empfangs-DCS-Code", held.rxDtcsCode, "RxDtcsCode");
      break;
    case ChannelTones::Kind::Unknown:
      // held.tone stays empty as for Off; ToneSummary goes back to the record to tell the two
      // apart.
      held.notes.push_back("unbekannte Ton-Betriebsart " + std::to_string(tones.modeByte) +
                           " im Byte 4: Tone leer");
      break;
  }

  std::optional<int> step;
  // The record keeps a step index per group of modes: FM and packet share one, AM has its own, and
  // the remaining modes use the SSB one.
  if (modeCode == FmModeCode || modeCode == PktModeCode) {
    step = At(FmSteps, rf::FmStep.Get(record));
  } else if (modeCode == AmModeCode) {
    step = At(AmSteps, rf::AmStep.Get(record));
  } else {
    step = At(SsbSteps, rf::SsbStep.Get(record));
  }
  if (step) held.step = StepText(*step);
  return held;
}

std::string ToneSummary(const ChannelRecord& record) {
  const HeldSettings held = HeldSettingsOf(record, static_cast<int>(rf::ModeCode.Get(record)));
  if (held.tone.empty()) {
    const ChannelTones tones = TonesOf(record);
    return tones.kind == ChannelTones::Kind::Off ? "aus"
                                                 : "Byte 4 = " + std::to_string(tones.modeByte);
  }
  if (held.tone == "Tone") return "Tone " + held.rToneFreq + " Hz";
  if (held.tone == "TSQL") return "TSQL " + held.rToneFreq + " Hz";
  if (held.tone == "DTCS") return "DCS " + held.dtcsCode;
  return "Kreuzbetrieb " + held.crossMode;
}

// A single byte other than 0xFF among the tone bytes is enough to count as filled.
bool LooksNeverFilled(const ChannelRecord& record) {
  for (int k = rf::ToneCodes; k < rf::ToneCodes + rf::ToneCodesLength; ++k) {
    if (record[static_cast<std::size_t>(k)] != 0xFF) return false;
  }
  return true;
}

HeldChannel HeldChannelOf(const ChannelMemoryImage& memory, int n) {
  HeldChannel held;
  // The range is tested first, so InUse and Record are not asked for a channel outside 1 to
  // ChannelCount.
  if (n < 1 || n > ChannelCount || !memory.InUse(n)) return held;
  held.used = true;
  held.record = memory.Record(n);
  held.filled = !LooksNeverFilled(held.record);
  held.known.set();
  return held;
}

}  // namespace kanalkit

namespace kanalkit {

Result<ChannelMemoryImage> LoadRecordFile(const std::string& path) {
  InputFile file;
  if (const SystemResult opened = file.Open(path); !opened)
    return Failed(ErrorReason(opened.error()));
  Result<ChannelMemoryImage> memory = DecodeRecordFile(file);
  // Asked after decoding because a read error can come midway; it outranks the decoder's result,
  // which then rests on part of the file.
  if (file.ErrorNumber() != 0) return Failed(ErrorReason(file.ErrorNumber()));
  return memory;
}

Result<TableMemory> MemoryForTable(const std::string& table, const std::string& named) {
  const std::string path = named.empty() ? RecordFileNameOf(table) : named;
  // No file beside the table is an ordinary case and gives neither records nor a note. A named
  // file that is missing goes on to LoadRecordFile and becomes an error.
  if (named.empty() && !FileExists(path)) return TableMemory{};
  Result<ChannelMemoryImage> memory = LoadRecordFile(path);
  if (!memory) {
    std::string note = path + ": " + memory.error();
    if (!named.empty()) return Failed(std::move(note));
    return TableMemory{std::nullopt, std::move(note)};
  }
  InputFile tableFile;
  // A table that cannot be opened here counts as one the records do not belong to.
  const bool belongs = tableFile.Open(table) && RecordFileBelongsTo(*memory, tableFile);
  if (belongs) return TableMemory{*memory, "Töne, DCS-Codes, Ablagen und Schritte aus " + path};
  if (named.empty()) {
    // Beside the table but not its readout's: the table was changed, or the file is another's.
    return TableMemory{std::nullopt,
                       path +
                           " gehört nicht zu dieser Tabelle (sie wurde nach der Auslesung "
                           "geändert, oder die Datei stammt von einer anderen); nicht benutzt, "
                           "mit --mem " +
                           path + " trotzdem"};
  }
  return TableMemory{*memory, "Töne, DCS-Codes, Ablagen und Schritte aus " + path +
                                  ", die nicht zu dieser Tabelle gehört: je Kanal, was ein "
                                  "Senden der Tabelle in einem Funkgerät mit diesem Speicher "
                                  "behielte"};
}

}  // namespace kanalkit
