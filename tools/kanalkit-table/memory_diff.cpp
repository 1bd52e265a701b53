/*
 * Compares two channel memories and tells, in German, what restoring the second over the first
 * would change. ReadMemorySide turns an image or a record file into a MemorySide, whose whole flag
 * decides whether empty slots and the filled map may be compared. DiffMemories then walks the
 * channels in order, works out the record each would hold afterwards, and leaves two used records
 * to RecordDifferences. The small text helpers matter twice: what they return is printed, and it
 * also decides whether a field counts as different.
 */
#include "memory_diff.h"

#include <array>
#include <bitset>
#include <vector>

#include "chirp_csv.h"
#include "codec/channel.h"
#include "held_settings.h"
#include "platform/files.h"
#include "row_review.h"
#include "table/chirp_image.h"
#include "table/table_format.h"
#include "table/text_rules.h"
#include "text/cp1252.h"

namespace kanalkit {

namespace {

namespace rf = record_field;

// The length test is strict, so a file named just .img is no image, while a.img with its five
// characters is one. Case does not matter.
bool EndsWithImg(const std::string& path) {
  return path.size() > 4 && AsciiUpper(path.substr(path.size() - 4)) == ".IMG";
}

std::string ReadAtMost(InputFile& file, std::size_t most) {
  std::string bytes;
  // The size is tested with <= before each append, so up to most + 1 bytes come back: a limit of
  // 11 gives twelve. An oversized file therefore shows as too long instead of being cut to fit.
  // Stopping at the limit also consumes one further byte, which is dropped.
  for (int byte = file.Next(); byte >= 0 && bytes.size() <= most; byte = file.Next())
    bytes.push_back(static_cast<char>(byte));
  return bytes;
}

std::string NameText(const Channel& c) {
  return c.name ? Quoted(std::string(TrimBlanks(*c.name))) : std::string("kein Name");
}

std::string FrequencyText(const Channel& c) {
  return c.frequency ? UnitsToMhzText(*c.frequency) : std::string("keine gültige Frequenz");
}

std::string DuplexText(const Channel& c) {
  switch (c.duplex) {
    case Duplex::Simplex:
      return "simplex";
    case Duplex::ShiftDown:
      return "-R " + OffsetText(c.shiftOffset);
    case Duplex::ShiftUp:
      return "+R " + OffsetText(c.shiftOffset);
    case Duplex::Split:
      break;
  }
  // Only Split leaves the switch this way. A missing split frequency becomes a question mark, so
  // the split mode is still shown and compared.
  return "Split " + (c.splitFrequency ? UnitsToMhzText(*c.splitFrequency) : std::string("?")) +
         " " + SplitModeText(c);
}

std::string Mark(bool on) { return on ? "an" : "aus"; }

// Takes the raw record because HeldSettingsOf needs its mode code as well. A tone word other than
// the three named falls to the last branch, which prints both tones and both codes. Notes are part
// of the text, so records that differ only in a note compare as different.
std::string ToneText(const ChannelRecord& r) {
  const HeldSettings held = HeldSettingsOf(r, static_cast<int>(rf::ModeCode.Get(r)));
  std::string text;
  if (held.tone.empty()) {
    text = "aus";
  } else if (held.tone == "Tone") {
    text = "Tone " + held.rToneFreq + " Hz";
  } else if (held.tone == "TSQL") {
    text = "TSQL " + held.cToneFreq + " Hz";
  } else if (held.tone == "DTCS") {
    text = "DCS " + held.dtcsCode;
  } else {
    text = "Kreuzbetrieb " + held.crossMode + " (" + held.rToneFreq + "/" + held.cToneFreq +
           " Hz, DCS " + held.dtcsCode + "/" + held.rxDtcsCode + ")";
  }
  for (const std::string& note : held.notes) text += " [" + note + "]";
  return text;
}

std::string StepText(const BitField& field, const ChannelRecord& r) {
  const unsigned index = field.Get(r);
  std::optional<int> units;
  // The field is recognised by its lowest bit alone, so the three step fields must keep different
  // values there; a field that is neither FM nor AM is looked up in the SSB table.
  if (field.lowBit == rf::FmStep.lowBit) {
    if (index < FmSteps.size()) units = FmSteps[index];
  } else if (field.lowBit == rf::AmStep.lowBit) {
    if (index < AmSteps.size()) units = AmSteps[index];
  } else if (index < SsbSteps.size()) {
    units = SsbSteps[index];
  }
  // An index past the end of its table has no step size. Showing the bare index keeps two such
  // values apart in a comparison.
  return units ? OffsetText(*units) : "Index " + std::to_string(index);
}

std::string ClarifierText(const ChannelRecord& r) {
  // Low byte first: the bytes 0x34 0x12 give 0x1234, shown as 4660.
  const int value = r[rf::Clarifier] | r[rf::Clarifier + 1] << 8;
  return std::to_string(value);
}

// Each difference between two records in use, in the owner's terms; bits no field names, and
// bytes that differ without changing what any field shows, at the end by byte.
std::vector<std::string> RecordDifferences(const ChannelRecord& x, const ChannelRecord& y) {
  std::vector<std::string> out;
  // One mask per record byte; a set bit means that a line already written accounts for it. Bits
  // that differ and are still clear at the end go into the closing line.
  std::array<std::uint8_t, RecordLength> explained{};
  auto cover = [&](const BitField& f) { explained[static_cast<std::size_t>(f.byte)] |= f.Mask(); };
  auto coverBytes = [&](int from, int count) {
    for (int k = from; k < from + count; ++k) explained[static_cast<std::size_t>(k)] = 0xFF;
  };
  // Compares the shown texts, not the bits, and returns true only when it wrote a line. Callers
  // cover their bits only then, so bits that differ behind equal texts still reach the closing
  // line.
  auto compare = [&](const char* what, const std::string& a, const std::string& b) {
    if (a == b) return false;
    out.push_back(std::string(what) + " " + a + " → " + b);
    return true;
  };
  const Channel a = DecodeChannelRecord(x);
  const Channel b = DecodeChannelRecord(y);
  if (compare("Frequenz", FrequencyText(a), FrequencyText(b))) {
    coverBytes(rf::Frequency, 4);
    cover(rf::BandCode);
  }
  if (compare("Mod", ModeText(a), ModeText(b))) {
    cover(rf::ModeCode);
    cover(rf::NarrowFlag);
  }
  if (compare("Duplex", DuplexText(a), DuplexText(b))) {
    cover(rf::DuplexCode);
    cover(rf::IsDuplexFlag);
    cover(rf::SplitModeCode);
    cover(rf::SplitBandCode);
    coverBytes(rf::SecondValue, 4);
  }
  if (compare("Name", NameText(a), NameText(b))) {
    coverBytes(rf::Name, rf::NameLength);
    cover(rf::NameFlag);
  }
  if (compare("n-Marke (Name angezeigt)", Mark(a.nameMark), Mark(b.nameMark))) cover(rf::NMark);
  if (compare("s-Marke (Suchlauf übersprungen)", Mark(a.skipMark), Mark(b.skipMark)))
    cover(rf::SMark);
  if (compare("Ton", ToneText(x), ToneText(y))) {
    cover(rf::ToneMode);
    cover(rf::SplitToneFlag);
    coverBytes(rf::ToneCodes, 4);
  }
  // The offset a simplex or split channel keeps stored, where Duplex does not show it.
  const std::uint32_t offsetX = LoadBig32(x, rf::SecondValue);
  const std::uint32_t offsetY = LoadBig32(y, rf::SecondValue);
  // Runs only when both records are neither shifted nor split; otherwise the Duplex texts already
  // show an offset or a split frequency. It covers the same four bytes as the Duplex comparison,
  // so they are not listed again by number.
  if (!a.Shifted() && !b.Shifted() && a.duplex != Duplex::Split && b.duplex != Duplex::Split &&
      compare("gespeicherte Ablage", offsetX == 0 ? "keine" : OffsetText(offsetX),
              offsetY == 0 ? "keine" : OffsetText(offsetY))) {
    coverBytes(rf::SecondValue, 4);
  }
  struct Named {
    const char* what;
    BitField field;
    bool step;
  };
  for (const Named& f : {Named{"FM-Schritt", rf::FmStep, true},
                         {"AM-Schritt", rf::AmStep, true},
                         {"SSB/CW-Schritt", rf::SsbStep, true},
                         {"IPO", rf::IpoFlag, false},
                         {"ATT", rf::AttFlag, false},
                         {"CW/DIG-Schmalfilter", rf::CwDigNarrowFlag, false}}) {
    const std::string before = f.step ? StepText(f.field, x) : Mark(f.field.Get(x) != 0);
    const std::string after = f.step ? StepText(f.field, y) : Mark(f.field.Get(y) != 0);
    if (compare(f.what, before, after)) cover(f.field);
  }
  if (compare("Clarifier", ClarifierText(x), ClarifierText(y))) coverBytes(rf::Clarifier, 2);
  std::string rest;
  for (int k = 0; k < RecordLength; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // Bytes 0x05 and 0x04 differ in bit 0x01. If the mask holds 0x01 the result is 0 and the byte
    // is left out; if it holds only 0x02, the byte is listed.
    if (((x[i] ^ y[i]) & ~explained[i]) != 0)
      rest += (rest.empty() ? "" : ", ") + std::to_string(k);
  }
  if (!rest.empty())
    out.push_back("weitere gespeicherte Bits ohne sichtbare Wirkung (Byte " + rest + ")");
  return out;
}

}  // namespace

// The name is tried first, so an image is recognised without opening it. A file that cannot be
// opened counts as a table, and no error is reported from here.
DiffFileKind KindOfDiffFile(const std::string& path) {
  if (EndsWithImg(path)) return DiffFileKind::Image;
  InputFile file;
  if (!file.Open(path)) return DiffFileKind::Table;
  // The limit of 11 yields exactly the twelve characters compared; a shorter file cannot match.
  return ReadAtMost(file, 11) == "KANALKIT MEM" ? DiffFileKind::RecordFile : DiffFileKind::Table;
}

// Copies the used map byte by byte and then only the records in use. The whole flag stays false,
// which keeps DiffMemories from reading meaning into the other slots.
MemorySide MemorySideOf(const ChannelMemoryImage& records) {
  MemorySide side;
  for (int q = 0; q < UsedMapLength; ++q)
    side.area.At(ChannelAreaFirst + AreaUsedMap + q) = records.map.ByteAt(q);
  for (int n = 1; n <= ChannelCount; ++n) {
    if (records.InUse(n)) side.area.SetRecord(n, records.Record(n));
  }
  return side;
}

Result<MemorySide> ReadMemorySide(const std::string& path, DiffFileKind kind) {
  const auto unread = [&path](int error) {
    return Failed(path + ": kann nicht gelesen werden: " + ErrorReason(error));
  };
  InputFile file;
  if (const SystemResult opened = file.Open(path); !opened) return unread(opened.error().number);
  // A placeholder failure; each branch below replaces it before it can be returned.
  Result<MemorySide> side = Failed(std::string());
  if (kind == DiffFileKind::Image) {
    const std::string bytes = ReadAtMost(file, MaxImageFileLength);
    if (const Result<ChirpImage> image = DecodeChirpImage(bytes)) {
      side = MemorySide{image->Channels(), true};
    } else {
      side = Failed(path + ": kein CHIRP-Abbild eines FT-857: " + image.error());
    }
  } else if (const Result<ChannelMemoryImage> records = DecodeRecordFile(file)) {
    side = MemorySideOf(*records);
  } else {
    side = Failed(path + ": " + records.error());
  }
  // Checked after decoding and ahead of its result: a read that breaks off midway may look like a
  // malformed file, or even like a complete one, and the read error is the true reason.
  if (file.ErrorNumber() != 0) return unread(file.ErrorNumber());
  return side;
}

// The map goes in first because InUse is asked about each channel right afterwards. Channel n sits
// at index n - 1, and slots not in use keep their initial content.
ChannelMemoryImage RecordImageOf(const MemorySide& memory) {
  ChannelMemoryImage records;
  records.map = UsedMap(memory.area.UsedMap());
  for (int n = 1; n <= ChannelCount; ++n) {
    if (records.InUse(n)) records.records[static_cast<std::size_t>(n - 1)] = memory.area.Record(n);
  }
  return records;
}

// Writes a row for every channel, empty ones included, so the row count does not depend on the
// memory. Lines end in CR LF, unlike those of the diff report.
std::string ReadoutTableOf(const MemorySide& memory) {
  std::string table = std::string(TableHeader) + "\r\n";
  for (int n = 1; n <= ChannelCount; ++n) {
    if (memory.area.Used(n)) {
      const Channel channel = DecodeChannelRecord(memory.area.Record(n));
      table += ComposeChannelRow(n, &channel) + "\r\n";
    } else {
      table += ComposeChannelRow(n, nullptr) + "\r\n";
    }
  }
  return table;
}

MemoryDiffSummary DiffMemories(const MemorySide& a, const std::string& aName, const MemorySide& b,
                               const std::string& bName, ReportSink& sink) {
  MemoryDiffSummary summary;
  // One bit more than there are channels, so that a channel number is its own index; bit 0 stays
  // clear.
  std::bitset<ChannelCount + 1> rewritten;
  for (int n = 1; n <= ChannelCount; ++n) {
    const std::string channel = "Kanal " + std::to_string(n) + ": ";
    const bool wasUsed = a.area.Used(n);
    // What the restore leaves: a record file writes only its channels in use and clears the
    // rest; channel 1 stays in use whatever the file says.
    const bool used = b.area.Used(n) || (n == 1 && wasUsed);
    // Example: A uses channel 1 and B has it empty. Then used is true and now equals was, so the
    // channel gets the line below but no differences, and is not counted as changed.
    const bool keptOne = n == 1 && wasUsed && !b.area.Used(n);
    const ChannelRecord was = a.area.Record(n);
    // A channel 1 the file has empty is left as the radio holds it, record and all.
    const ChannelRecord now = !keptOne && (b.whole || b.area.Used(n)) ? b.area.Record(n) : was;
    if (keptOne)
      sink.Write(channel + "bleibt belegt (" + bName +
                 " hat ihn leer; Kanal 1 wird nie gelöscht)\n");
    if (!wasUsed && used) {
      ++summary.changed;
      sink.Write(channel + "neu: " + DescribeHeldChannel(DecodeChannelRecord(now)) + ", Ton " +
                 ToneText(now) + "\n");
    } else if (wasUsed && !used) {
      ++summary.changed;
      sink.Write(channel + "wird gelöscht (war " + DescribeHeldChannel(DecodeChannelRecord(was)) +
                 ")\n");
    } else if (wasUsed && used) {
      std::vector<std::string> differences = RecordDifferences(was, now);
      // The filled bit is compared only when both sides are whole, since a record file carries no
      // filled map. A kept channel 1 is left out because B's bit for it does not apply.
      if (a.whole && b.whole && a.area.Filled(n) != b.area.Filled(n) && !keptOne) {
        differences.push_back("Merker „Platz gefüllt“ " + Mark(a.area.Filled(n)) + " → " +
                              Mark(b.area.Filled(n)));
      }
      // Two used records without a difference produce no line, so an unchanged channel is silent.
      if (!differences.empty()) {
        ++summary.changed;
        sink.Write(channel + Joined(differences) + "\n");
      }
    } else if (a.whole && b.whole && !PlanChannelAs(n, a.area, b.area).Empty()) {
      // Empty before and after, and yet the restore writes it (its filled bit, or a record
      // that either side's slot holds): the same rule the restore follows.
      ++summary.emptyRewritten;
      rewritten.set(static_cast<std::size_t>(n));
    }
  }
  std::string total = bName + " gegen " + aName + ": ";
  total += summary.changed == 0
               ? "ein Wiederherstellen ändert keinen Kanal"
               : "ein Wiederherstellen ändert " + Counted(summary.changed, "Kanal", "Kanäle");
  // Counted apart from changed: the total can say that no channel changes and still name empty
  // channels whose bytes are written.
  if (summary.emptyRewritten > 0) {
    total += "; es schreibt die gespeicherten Bytes von " +
             Counted(summary.emptyRewritten, "leerem Kanal", "leeren Kanälen") + " (" +
             ChannelList(rewritten) + "), die leer bleiben";
  }
  // With A from a record file the empty channels could not be compared, so emptyRewritten is 0
  // here for lack of knowledge; the added text says so.
  if (b.whole && !a.whole) {
    total += "; " + aName +
             " hält nur die belegten Kanäle: was das Funkgerät in leeren Kanälen gespeichert "
             "hat, ist nicht bekannt";
  }
  sink.Write(total + "\n");
  return summary;
}

}  // namespace kanalkit
