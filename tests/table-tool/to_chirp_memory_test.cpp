// to-chirp with the readout's record file: the columns a table has no place for come from the
// records a send keeps, or are those a send writes anew; without it they are neutral.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "chirp_csv.h"
#include "codec/channel.h"
#include "conversions.h"
#include "fakes/fake_platform.h"
#include "held_settings.h"
#include "readout_fixture.h"
#include "table/record_file.h"
#include "table/table_format.h"

namespace kanalkit {
namespace {

// The CHIRP lines by Location, each as its named columns.
std::map<int, std::map<std::string, std::string>> Lines(const std::string& csv) {
  // Lines must end in CR LF: getline stops at the LF and the substr cuts the CR that is left.
  // Columns are stored under their header name, so the checks do not depend on the column order. A
  // Location that occurs twice would keep the later line.
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  const auto header = *SplitCsvLine(line.substr(0, line.size() - 1));
  std::map<int, std::map<std::string, std::string>> lines;
  while (std::getline(in, line)) {
    const auto fields = *SplitCsvLine(line.substr(0, line.size() - 1));
    auto& named = lines[std::stoi(fields[0])];
    for (std::size_t i = 0; i < header.size(); ++i) named[header[i]] = fields[i];
  }
  return lines;
}

// Puts a bar after each value, so an empty column shows as two bars in a row: in
// "+|7.600000||88.5|" the Tone is empty. A missing column makes at() throw, which fails the test
// instead of passing as empty.
std::string Columns(const std::map<std::string, std::string>& line) {
  std::string text;
  for (const char* name : {"Duplex", "Offset", "Tone", "rToneFreq", "cToneFreq", "DtcsCode",
                           "RxDtcsCode", "CrossMode", "TStep"})
    text += line.at(name) + "|";
  return text;
}

TEST(ToChirpMemoryTest, GivesWhatASendLeavesInTheRadio) {
  Readout r = ReadoutOf({{1, UsOne}, {20, EuCross}, {88, UsRepeater}});
  // The owner's edits: channel 88 moved to 442.350 MHz, channel 5 added.
  std::string edited = r.table;
  // find returns the place of the CR, and adding 2 steps over CR LF to the M of the row. The
  // search for the frequency starts there, so an equal number in an earlier row is not hit.
  const std::size_t row88 = edited.find("\r\nM; ;088;") + 2;
  edited.replace(edited.find("44230000", row88), 8, "44235000");
  const std::size_t row5 = edited.find("\r\nM; ;005;") + 2;
  // The replaced length ends before the row's own CR LF, which therefore stays in place.
  edited.replace(row5, edited.find("\r\n", row5) - row5,
                 "M; ;005;FM ;14550000;        ;   ;        ; ");

  struct Case {
    const char* what;
    // A reference, so r.table and edited have to outlive the cases.
    const std::string& table;
    int location;
    const char* columns;
  } const cases[] = {
      // Tone squelch uses the tone of byte 6 both ways.
      {"tone squelch, the stored offset 0", r.table, 1,
       "+|0.000000|TSQL|103.5|103.5|023|023|Tone->Tone|5.00|"},
      {"a cross mode, the 1.6 MHz offset", r.table, 20,
       "-|1.600000|Cross|88.5|88.5|023|023|Tone->DTCS|12.50|"},
      {"the 5 MHz offset, Tone, the 25 kHz step", r.table, 88,
       "+|5.000000|Tone|82.5|82.5|023|023|Tone->Tone|25.00|"},
      // Tone off (CHIRP's neutral values), the fixed steps, the band's offset.
      {"a changed frequency: written anew", edited, 88,
       "+|7.600000||88.5|88.5|023|023|Tone->Tone|12.50|"},
      {"a channel not in use: written anew", edited, 5,
       "|0.000000||88.5|88.5|023|023|Tone->Tone|12.50|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StringSource source(c.table);
    // The memory is that of the readout for the edited table too, as it stands for what the radio
    // holds before the send. For channel 88 the records give 5 MHz and Tone 82.5 at the old
    // frequency; at 442.350 MHz the send writes anew, so 7.6 MHz and no tone are expected.
    const Conversion chirp = ToChirp(source, "KANALKIT.CSV", nullptr, &r.memory);
    EXPECT_EQ(chirp.report.find("ohne die Speicherdatei"), std::string::npos) << chirp.report;
    EXPECT_EQ(Columns(Lines(chirp.output).at(c.location)), c.columns);
  }

  // Without it: neutral, and said once.
  StringSource source(r.table);
  const Conversion chirp = ToChirp(source, "KANALKIT.CSV");
  // The row of channel 88 is not edited here, yet its stored tone, 5 MHz offset and 25 kHz step
  // cannot be known without the records.
  EXPECT_EQ(Columns(Lines(chirp.output).at(88)), "+|7.600000||88.5|88.5|023|023|Tone->Tone|5.00|");
  const std::size_t said = chirp.report.find("ohne die Speicherdatei");
  ASSERT_NE(said, std::string::npos) << chirp.report;
  // The second search starts one past the first hit, so a note repeated for each channel would be
  // found.
  EXPECT_EQ(chirp.report.find("ohne die Speicherdatei", said + 1), std::string::npos);
}

// A folder of the test's own as the working folder.
class Folder {
 public:
  // The old working folder is read in the initializer, before the body changes it. The name is
  // taken from the running test, so a Folder has to be made inside a test body; a leftover of the
  // same name is removed first.
  Folder() : previous_(std::filesystem::current_path()) {
    dir_ = std::filesystem::temp_directory_path() /
           ("kanalkit-mem-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  // Steps back out before deleting, because some systems refuse to remove the working folder and
  // the process would otherwise be left in one that no longer exists.
  ~Folder() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

TEST(ToChirpMemoryTest, TakesTheFileBesideOnlyForItsOwnTable) {
  // It needs a name: an unnamed temporary would be destroyed at the end of this statement, and the
  // relative paths below would land in the old folder.
  const Folder folder;
  const Readout r = ReadoutOf({{88, UsRepeater}});
  fakes::WriteFile("KANALKIT.CSV", r.table);
  fakes::WriteFile("KANALKIT.MEM", EncodeRecordFile(r.memory));
  // The added row makes the table differ from the one the records were written with, so length and
  // checksum no longer match.
  fakes::WriteFile("FT_EDIT.CSV", r.table + "M; ;005;FM ;14550000;;;;\r\n");
  fakes::WriteFile("FT_EDIT.MEM", EncodeRecordFile(r.memory));
  fakes::WriteFile("FT_BAD.CSV", r.table);
  // Without its first byte the file no longer starts as a record file does.
  fakes::WriteFile("FT_BAD.MEM", EncodeRecordFile(r.memory).substr(1));
  // An empty named means the file beside the table is looked for. Found that way, a foreign or
  // unreadable file is left unused with a note. Named by the caller, a foreign file is used with a
  // note, and an unreadable or absent one is an error.
  struct Case {
    const char* table;
    const char* named;
    bool used;
    bool failed;
    const char* note;
  } const cases[] = {
      {"KANALKIT.CSV", "", true, false, "aus KANALKIT.MEM"},
      {"FT_EDIT.CSV", "", false, false, "gehört nicht zu dieser Tabelle"},
      {"FT_EDIT.CSV", "FT_EDIT.MEM", true, false, "die nicht zu dieser Tabelle gehört"},
      {"FT_BAD.CSV", "", false, false, "keine Speicherdatei"},
      {"FT_BAD.CSV", "FT_BAD.MEM", false, true, "keine Speicherdatei"},
      {"FT_BAD.CSV", "NOWHERE.MEM", false, true, "NOWHERE.MEM"},
      {"FT_NONE.CSV", "", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.named);
    const Result<TableMemory> held = MemoryForTable(c.table, c.named);
    EXPECT_EQ(!held, c.failed);
    EXPECT_EQ(held && held->memory.has_value(), c.used);
    // The expected text is looked for in the note on success and in the error on failure, so one
    // column serves both outcomes.
    const std::string note = held ? held->note : held.error();
    if (*c.note == '\0') {
      EXPECT_EQ(note, "");
    } else {
      EXPECT_NE(note.find(c.note), std::string::npos) << note;
    }
  }
}

}  // namespace
}  // namespace kanalkit

namespace kanalkit {
namespace {

// from-chirp with the readout's record file keeps what the send can keep: a shift with the
// offset the radio holds becomes +R, and a label CHIRP shows as no name stays.
TEST(FromChirpMemoryTest, KeepsTheHeldOffsetAndTheHiddenLabel) {
  const Readout r = ReadoutOf({{88, UsRepeater}});
  // The shift is 442.300 + 5 = 447.300 MHz. Without records it has to be written as the split
  // frequency 44730000 with a second mode, as +R alone would not carry the 5 MHz; with them the
  // held offset matches and +R is enough.
  const std::string list = std::string(ChirpHeader) +
                           "\r\n88,,442.300000,+,5.000000,Tone,82.5,82.5,023,NN,023,Tone->Tone,FM,"
                           "25.00,,,,,,,\r\n";
  struct Case {
    const char* what;
    const ChannelMemoryImage* memory;
    const char* row;
  } const cases[] = {
      {"without the record file", nullptr, "M; ;088;FM ;44230000;44730000;FM ;        ; "},
      {"with it", &r.memory, "M; ;088;FM ;44230000;      +R;   ;K4TAP Sa; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StringSource source(list);
    FromChirpOptions options;
    options.memory = c.memory;
    const Conversion table = FromChirp(source, "list.csv", options);
    // The CR LF is part of the search, so the row has to end exactly there, with its blank last
    // field.
    EXPECT_NE(table.output.find(std::string(c.row) + "\r\n"), std::string::npos)
        << table.output << table.report;
  }
}

}  // namespace
}  // namespace kanalkit
