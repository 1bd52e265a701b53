// CHIRP as the judge of to-chirp: the list of a readout of each real image, with its record file,
// read by CHIRP's CSV reader, is CHIRP's own reading of the image's channels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "conversions.h"
#include "fakes/fake_platform.h"
#include "readout_fixture.h"
#include "table/record_file.h"

namespace kanalkit {
namespace {

const std::string Data = std::string(KANALKIT_TEST_DATA) + "/real-memory/";
const std::string Judge = std::string(KANALKIT_TEST_DATA) + "/../chirp/chirp_judge.py";

// What a readout of the image writes: every channel the used map marks, its record as stored.
Readout ReadoutOfImage(const std::string& image) {
  std::map<int, ChannelRecord> records;
  for (int n = 1; n <= ChannelCount; ++n) {
    const UsedLocation at = ChannelUsedLocation(n);
    if ((static_cast<unsigned char>(image[static_cast<std::size_t>(UsedMapBase + 1 + at.q)]) >>
             at.bit &
         1) == 0)
      continue;
    ChannelRecord record;
    for (int k = 0; k < RecordLength; ++k)
      record[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(
          image[static_cast<std::size_t>(ChannelRecordAddress(n) + 1 + k)]);
    records[n] = record;
  }
  return ReadoutOf(records);
}

TEST(ChirpJudge, ToChirpWithTheRecordFileIsChirpsOwnReading) {
  for (const char* name : {"ft857-eu-allrecs.eeprom", "ft857-us-allrecs.eeprom"}) {
    SCOPED_TRACE(name);
    const Readout r = ReadoutOfImage(fakes::ReadFile(Data + name));
    StringSource table(r.table);
    const Conversion list = ToChirp(table, "KANALKIT.CSV", nullptr, &r.memory);
    ASSERT_FALSE(list.fatal) << list.report;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("kanalkit-judge-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + name + ".csv");
    fakes::WriteFile(path.string(), list.output);
    const std::string command =
        "/usr/bin/python3 " + Judge + " csv " + Data + name + " " + path.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command << "\n" << list.report;
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace kanalkit
