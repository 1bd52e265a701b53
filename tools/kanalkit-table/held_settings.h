// What a channel record holds that a table row has no column for, in CHIRP's terms: the tone
// mode, the CTCSS tones and DCS codes, the tuning step of the channel's mode and the offset.
// Read from the readout's record file; used by to-chirp and diff.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"
#include "codec/record_keeping.h"
#include "codec/record_layout.h"
#include "table/record_file.h"
#include "table/row_plan.h"

namespace kanalkit {

// The 50 standard CTCSS tones in the radio's index order, in 0.1 Hz.
inline constexpr std::array<int, 50> CtcssTones{
    670,  693,  719,  744,  770,  797,  825,  854,  885,  915,  948,  974,  1000,
    1035, 1072, 1109, 1148, 1188, 1230, 1273, 1318, 1365, 1413, 1462, 1514, 1567,
    1598, 1622, 1655, 1679, 1713, 1738, 1773, 1799, 1835, 1862, 1899, 1928, 1966,
    1995, 2035, 2065, 2107, 2181, 2257, 2291, 2336, 2418, 2503, 2541};
static_assert(CtcssTones.size() == 50);

// The 104 standard DCS codes in index order (octal digits, as radios show them).
inline constexpr std::array<int, 104> DcsCodes{
    23,  25,  26,  31,  32,  36,  43,  47,  51,  53,  54,  65,  71,  72,  73,  74,  114, 115,
    116, 122, 125, 131, 132, 134, 143, 145, 152, 155, 156, 162, 165, 172, 174, 205, 212, 223,
    225, 226, 243, 244, 245, 246, 251, 252, 255, 261, 263, 265, 266, 271, 274, 306, 311, 315,
    325, 331, 332, 343, 346, 351, 356, 364, 365, 371, 411, 412, 413, 423, 431, 432, 445, 446,
    452, 454, 455, 462, 464, 465, 466, 503, 506, 516, 523, 526, 532, 546, 565, 606, 612, 624,
    627, 631, 632, 654, 662, 664, 703, 712, 723, 731, 732, 734, 743, 754};
static_assert(DcsCodes.size() == 104);

// Tuning steps by index, in 10 Hz.
inline constexpr std::array<int, 3> SsbSteps{100, 250, 500};
inline constexpr std::array<int, 6> AmSteps{250, 500, 900, 1000, 1250, 2500};
inline constexpr std::array<int, 8> FmSteps{500, 625, 1000, 1250, 1500, 2000, 2500, 5000};

// The CHIRP columns of one channel that a table row does not carry.
struct HeldSettings {
  std::string tone;  // "", "Tone", "TSQL", "DTCS" or "Cross"
  std::string rToneFreq = "88.5";
  std::string cToneFreq = "88.5";
  std::string dtcsCode = "023";
  std::string rxDtcsCode = "023";
  std::string crossMode = "Tone->Tone";
  std::string step;  // "12.50"; empty when the record's index is none of the radio's
  // What the record holds that CHIRP cannot be given (an unknown tone mode or index).
  std::vector<std::string> notes;
};

// The settings as the record holds them; the step is the one the record keeps for the mode.
HeldSettings HeldSettingsOf(const ChannelRecord& record, int modeCode);

// "TSQL 103.5 Hz", "aus", "Kreuzbetrieb Tone->DTCS": the tone squelch as the radio uses it.
std::string ToneSummary(const ChannelRecord& record);

// The record file does not hold the filled map. A record read whose tone bytes (6 to 11) all
// hold 0xFF was written into a slot never filled by a send that did not mark it filled: the
// send writes such a channel anew.
bool LooksNeverFilled(const ChannelRecord& record);

// Channel n (1 to 210) as the readout's record file holds it: a channel in use with every byte
// known, taken as filled unless LooksNeverFilled; a channel not in use as a slot never filled
// (its record was not read; a send writes it anew either way).
HeldChannel HeldChannelOf(const ChannelMemoryImage& memory, int n);

// A record file, or the reason (German, UTF-8).
Result<ChannelMemoryImage> LoadRecordFile(const std::string& path);

// The records a table's readout left, where they are used.
struct TableMemory {
  std::optional<ChannelMemoryImage> memory;
  // Which file is used, or why none (UTF-8); empty when there is none beside the table.
  std::string note;
};

// The readout's record file for a table: the one named (used even when it is not the table's
// own, with a note saying so), or else the one beside it, used only when it is the table's own.
// Fails, with the note as the reason, when the file named cannot be read.
Result<TableMemory> MemoryForTable(const std::string& table, const std::string& named);

}  // namespace kanalkit
