/*
 * Turns the channel memory of a readout into the tone, DCS and step texts that a table row lacks.
 * MemoryForTable finds and decodes the memory file and decides whether it may be used with the
 * given table. SentRecordOf merges a planned row with the record held for its channel, and
 * HeldSettingsOf renders a record as text, keeping a default and adding a note where a tone or DCS
 * index has no entry. The functions share no state; the caller hands the decoded image on.
 */
#include "held_settings.h"

#include <cstdio>

#include "codec/record_keeping.h"
#include "platform/files.h"

namespace kanalkit {

namespace {

// Byte 4's tone mode: bits 3-2 say what is sent and bits 1-0 what is listened for (0 nothing,
// 1 a CTCSS tone, 2 a DCS code), so 0x04 is Tone, 0x05 tone squelch and 0x0A DCS; the split
// tone flag makes the pair a cross mode.
constexpr BitField SentSquelch{4, 3, 2};
constexpr BitField HeardSquelch{4, 1, 0};
namespace rf = record_field;

// These two and FmModeCode pick the step table in HeldSettingsOf; other codes fall to the SSB
// steps.
constexpr int AmModeCode = 4;
constexpr int PktModeCode = 7;

std::string ToneText(int tenths) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d", tenths / 10, tenths % 10);
  return text;
}

// The octal digits are stored as a decimal int, so the leading zero has to be padded back: 23
// gives "023".
std::string DcsText(int code) {
  char text[8];
  std::snprintf(text, sizeof text, "%03d", code);
  return text;
}

// From 10 Hz units to kHz: 625 gives "6.25", and 500 needs the padding to give "5.00".
std::string StepText(int units) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%02d", units / 100, units % 100);
  return text;
}

// An index past the end gives nullopt, for instance 3 into the three SsbSteps.
template <std::size_t N>
std::optional<int> At(const std::array<int, N>& table, unsigned index) {
  if (index >= N) return std::nullopt;
  return table[index];
}

std::string_view SquelchName(unsigned kind) { return kind == 1 ? "Tone" : kind == 2 ? "DTCS" : ""; }

}  // namespace

HeldSettings HeldSettingsOf(const ChannelRecord& record, int modeCode) {
  HeldSettings held;
  if (const auto tone = At(CtcssTones, rf::ToneCode.Get(record))) {
    held.rToneFreq = ToneText(*tone);
  } else {
    held.notes.push_back("Sendeton mit Index " + std::to_string(rf::ToneCode.Get(record)) +
                         ", den es nicht gibt: rToneFreq 88.5");
  }
  if (const auto tone = At(CtcssTones, rf::RxToneCode.Get(record))) {
    held.cToneFreq = ToneText(*tone);
  } else {
    held.notes.push_back("Empfangston mit Index " + std::to_string(rf::RxToneCode.Get(record)) +
                         ", den es nicht gibt: cToneFreq 88.5");
  }
  if (const auto code = At(DcsCodes, rf::DcsCode.Get(record))) {
    held.dtcsCode = DcsText(*code);
  } else {
    held.notes.push_back("DCS-Code mit Index " + std::to_string(rf::DcsCode.Get(record)) +
                         ", den es nicht gibt: DtcsCode 023");
  }
  if (const auto code = At(DcsCodes, rf::RxDcsCode.Get(record))) {
    held.rxDtcsCode = DcsText(*code);
  } else {
    held.notes.push_back("Empfangs-DCS-Code mit Index " +
                         std::to_string(rf::RxDcsCode.Get(record)) +
                         ", den es nicht gibt: RxDtcsCode 023");
  }

  const unsigned sent = SentSquelch.Get(record);
  const unsigned heard = HeardSquelch.Get(record);
  const unsigned mode = record[4];
  // Tested first, so that the cross branch below meets just the kinds 0 to 2, which SquelchName
  // covers.
  if (rf::Unknown4.Get(record) != 0 || sent == 3 || heard == 3) {
    held.notes.push_back("unbekannte Ton-Betriebsart " + std::to_string(mode) +
                         " im Byte 4: Tone leer");
  } else if (rf::SplitToneFlag.Get(record) != 0) {
    held.tone = "Cross";
    // Sent 1 and heard 2 give "Tone->DTCS"; a side with nothing stays empty, as in "->DTCS".
    held.crossMode = std::string(SquelchName(sent)) + "->" + std::string(SquelchName(heard));
  } else if (sent == 1 && heard == 0) {
    held.tone = "Tone";
  } else if (sent == 1 && heard == 1) {
    held.tone = "TSQL";
  } else if (sent == 2 && heard == 2) {
    held.tone = "DTCS";
  } else if (sent != 0 || heard != 0) {
    // Sent 1 and heard 2 without the split flag end here; 0 and 0 leave tone empty with no note.
    held.notes.push_back("unbekannte Ton-Betriebsart " + std::to_string(mode) +
                         " im Byte 4: Tone leer");
  }

  std::optional<int> step;
  if (modeCode == FmModeCode || modeCode == PktModeCode) {
    step = At(FmSteps, rf::FmStep.Get(record));
  } else if (modeCode == AmModeCode) {
    step = At(AmSteps, rf::AmStep.Get(record));
  } else {
    step = At(SsbSteps, rf::SsbStep.Get(record));
  }
  // An index outside the mode's table leaves step empty and, unlike the tones, adds no note.
  if (step) held.step = StepText(*step);
  return held;
}

ChannelRecord SentRecordOf(const ChannelMemoryImage& memory, const RowPlan& plan) {
  if (plan.channel < 1 || plan.channel > ChannelCount || !memory.InUse(plan.channel))
    return plan.image;
  const ChannelRecord& held = memory.Record(plan.channel);
  // Settings without a column survive if KeepsFrequency holds for the two records; otherwise the
  // row's image replaces them. The tone codes below are taken from the held record either way.
  ChannelRecord sent =
      KeepsFrequency(held, plan.image) ? KeepUncarried(held, plan.image) : plan.image;
  // The tone codes are never written: they stay as the radio holds them.
  for (int k = rf::ToneCodes; k < rf::ToneCodes + rf::ToneCodesLength; ++k)
    sent[static_cast<std::size_t>(k)] = held[static_cast<std::size_t>(k)];
  return sent;
}

}  // namespace kanalkit

namespace kanalkit {

std::optional<ChannelMemoryImage> MemoryForTable(const std::string& table, const std::string& named,
                                                 std::string& note, bool& failed) {
  failed = false;
  const std::string path = named.empty() ? RecordFileNameOf(table) : named;
  // A missing file beside the table is no error. note is left as it came, so callers pass it in
  // empty.
  if (named.empty() && !FileExists(path)) return std::nullopt;
  InputFile file;
  std::string problem;
  std::optional<ChannelMemoryImage> memory;
  if (!file.Open(path)) {
    problem = ErrorReason(file.ErrorNumber());
  } else {
    memory = DecodeRecordFile(file, problem);
    // A read error outranks what the decoder says, and an image made from a partly read file is
    // dropped.
    if (file.ErrorNumber() != 0) {
      problem = ErrorReason(file.ErrorNumber());
      memory.reset();
    }
  }
  if (!memory) {
    note = path + ": " + problem;
    // An unreadable file stops the run only if the user named it; one found beside the table just
    // earns a note.
    failed = !named.empty();
    return std::nullopt;
  }
  // Opened separately, so the read position of a caller's own handle on the table does not move. A
  // table that cannot be opened counts as not belonging.
  InputFile tableFile;
  const bool belongs = tableFile.Open(table) && RecordFileBelongsTo(*memory, tableFile);
  if (belongs) {
    note = "Töne, DCS-Codes, Ablagen und Schritte aus " + path;
    return memory;
  }
  if (named.empty()) {
    // Beside the table but not its readout's: the table was changed, or the file is another's.
    note = path +
           " gehört nicht zu dieser Tabelle (sie wurde nach der Auslesung geändert, oder "
           "die Datei stammt von einer anderen); nicht benutzt, mit --mem " +
           path + " trotzdem";
    return std::nullopt;
  }
  note = "Töne, DCS-Codes, Ablagen und Schritte aus " + path +
         ", die nicht zu dieser Tabelle gehört: je Kanal, was ein Senden der Tabelle in einem "
         "Funkgerät mit diesem Speicher behielte";
  return memory;
}

}  // namespace kanalkit
