#include "link/channel_memory.h"

#include "fakes/fake_fixture.h"

namespace kanalkit {
namespace {

struct Frame {
  int address;
  int opcode;
  bool operator==(const Frame&) const = default;
};

std::vector<Frame> Reads(std::initializer_list<int> addresses) {
  std::vector<Frame> frames;
  for (int a : addresses) frames.push_back({a, 0xBB});
  return frames;
}

std::vector<Frame> Then(std::vector<Frame> first, const std::vector<Frame>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

class ChannelMemoryTest : public fakes::FakesTest {
 protected:
  ChannelMemory& Open(bool fast) {
    memory.emplace(OpenLink({.fast = fast}));
    return *memory;
  }
  std::vector<Frame> Frames() const {
    std::vector<Frame> frames;
    for (const CommandFrame& f : radio.frames) frames.push_back({f[0] * 256 + f[1], f[4]});
    return frames;
  }
  std::optional<ChannelMemory> memory;
};

// Which addresses each operation sends, in normal and in fast mode. A read answers the byte at
// its address and the one after: normal mode keeps the second, and reads once more at the end
// of a run so that its last byte comes in two answers too; fast mode keeps both, reads every
// pair twice and then checks. The same frames under every standard line habit (late sleeps, a
// radio in 60 ms).
TEST_F(ChannelMemoryTest, AddressesOfEachOperation) {
  // Fast mode reads in pairs, all of them again, and then checks: the last pair once more, then
  // a pair that held other bytes (on this radio of zeros, the first).
  auto fastPairs = [](int first, int pairs) {
    std::vector<Frame> frames;
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < pairs; ++i) frames.push_back({first + 2 * i, 0xBB});
    }
    return Then(frames, Reads({first + 2 * (pairs - 1), first}));
  };
  std::vector<Frame> record1Normal, mapNormal;
  for (int i = 0; i <= 28; ++i) record1Normal.push_back({1348 + i, 0xBB});
  for (int q = 0; q <= 27; ++q) mapNormal.push_back({1294 + q, 0xBB});
  const std::vector<Frame> record1Fast = fastPairs(1349, 14);
  const std::vector<Frame> mapFast = fastPairs(1295, 14);
  // Channel 9: the map pair cleared, the record pairs (never bytes 6 to 11), the pair set.
  std::vector<Frame> writes9 = {{1296, 0xBC}};
  for (int k : {0, 2, 4, 12, 14, 16, 18, 20, 22, 24, 26}) writes9.push_back({1573 + k, 0xBC});
  writes9.push_back({1296, 0xBC});
  ChannelRecord changed{};
  changed[17] = 1;
  RecordBytes known, wanted;
  known.set(12);  // known already: normal mode does not read it again
  for (int k : {12, 13, 14, 15, 20}) wanted.set(static_cast<std::size_t>(k));
  struct Case {
    const char* what;
    // Writes are planned and run with the map read before (its frames not counted).
    std::function<WritePlan(const ChannelMemory&)> plan;
    std::function<bool(ChannelMemory&)> read;  // true: the operation ended Ok
    std::vector<Frame> normal, fast;
    // What the progress estimate is told a read costs.
    std::function<int(const ChannelMemory&)> cost;
  } const cases[] = {
      {"the map", nullptr, [](ChannelMemory& m) { return m.ReadUsedMap() == MemoryStatus::Ok; },
       mapNormal, mapFast, [](const ChannelMemory& m) { return m.MapReadCost(); }},
      {"channel 1's record", nullptr,
       [](ChannelMemory& m) {
         ChannelRecord record{};
         return m.ReadChannel(1, record) == MemoryStatus::Ok;
       },
       record1Normal, record1Fast, [](const ChannelMemory& m) { return m.RecordReadCost(); }},
      {"channel 1's frequency bytes", nullptr,
       [&](ChannelMemory& m) {
         ChannelRecord record{};
         RecordBytes k = known;
         return m.ReadRecordBytes(1, wanted, record, k) == MemoryStatus::Ok;
       },
       // Normal: 13 to 15 and the closing read, then 20 and its closing read. Fast: the three
       // pairs twice, then the last again and, as all pairs held the same, the first.
       Reads({1361, 1362, 1363, 1364, 1368, 1369}),
       Reads({1361, 1363, 1369, 1361, 1363, 1369, 1369, 1361}),
       [&](const ChannelMemory& m) { return m.ReadRecordBytesCost(wanted, known); }},
      {"channel 9 written: its map pair read, cleared, the record, set",
       [](const ChannelMemory& m) { return m.PlanWrite(9, ChannelRecord{}); }, nullptr,
       Then(Reads({1295, 1296}), writes9), Then(Reads({1296}), writes9), nullptr},
      {"channel 210 cleared: the last map byte as the second of a pair",
       [](const ChannelMemory& m) { return m.PlanClear(210); },
       nullptr,
       {{1319, 0xBB}, {1320, 0xBB}, {1320, 0xBC}},
       {{1320, 0xBB}, {1320, 0xBC}},
       nullptr},
      {"channel 9's changes: only the pair that differs, inside the map writes",
       [&](const ChannelMemory& m) { return m.PlanChanges(9, ChannelRecord{}, changed); }, nullptr,
       Then(Reads({1295, 1296}), {{1296, 0xBC}, {1573 + 16, 0xBC}, {1296, 0xBC}}),
       Then(Reads({1296}), {{1296, 0xBC}, {1573 + 16, 0xBC}, {1296, 0xBC}}), nullptr},
      {"channel 9 unchanged: nothing at all",
       [](const ChannelMemory& m) { return m.PlanChanges(9, ChannelRecord{}, ChannelRecord{}); },
       nullptr,
       {},
       {},
       nullptr},
      {"channel 1 cleared: never marked empty, nothing written",
       [](const ChannelMemory& m) { return m.PlanClear(1); }, nullptr, Reads({1294, 1295}),
       Reads({1295}), nullptr},
  };
  for (bool fast : {false, true}) {
    for (const Case& c : cases) {
      for (const fakes::LineHabits& habits : fakes::StandardHabits) {
        SCOPED_TRACE(std::string(c.what) + (fast ? ", fast, " : ", ") + habits.what);
        Fresh();
        fakes::Apply(fakes, habits);
        ChannelMemory& m = Open(fast);
        if (c.plan) {
          ASSERT_EQ(m.ReadUsedMap(), MemoryStatus::Ok);
          radio.frames.clear();
          const WritePlan plan = c.plan(m);
          EXPECT_EQ(m.Run(plan), MemoryStatus::Ok);
          EXPECT_EQ(plan.Cost(), static_cast<int>(radio.frames.size()));
        } else {
          EXPECT_TRUE(c.read(m));
          if (c.cost) {
            EXPECT_EQ(c.cost(m), static_cast<int>(radio.frames.size()));
          }
        }
        EXPECT_EQ(Frames(), fast ? c.fast : c.normal);
      }
    }
  }
}

// What the map pair carries: the other bits and the other byte as they were read; a write that
// finds no map known reads it first.
TEST_F(ChannelMemoryTest, MapPairKeepsEveryOtherBit) {
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "normal");
    Fresh();
    radio.memory[1320] = 0x5A;  // map byte 25
    radio.memory[1321] = 0xFC;  // map byte 26: channels 209, 210 empty, 211 to 216 set
    radio.memory[1322] = 0x41;  // after the map
    ChannelMemory& m = Open(fast);
    EXPECT_EQ(m.WriteChannel(210, ChannelRecord{}), MemoryStatus::Ok);
    EXPECT_EQ(radio.memory[1320], 0x5A);
    EXPECT_EQ(radio.memory[1321], 0xFE);
    EXPECT_EQ(radio.memory[1322], 0x41);
    ASSERT_TRUE(m.Map().has_value());
    EXPECT_TRUE(m.Map()->InUse(210));
    EXPECT_EQ(m.ClearChannel(210), MemoryStatus::Ok);
    EXPECT_EQ(radio.memory[1321], 0xFC);
    EXPECT_FALSE(m.Map()->InUse(210));
  }
}

// A map pair that is not the confirmed map's came from the line, not from the radio: it is read
// again, and a pair that disagrees twice writes nothing.
TEST_F(ChannelMemoryTest, MapPairMustBeTheConfirmedMaps) {
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "normal");
    Fresh();
    radio.memory[1296] = 0x03;  // channels 9 and 10 in use
    ChannelMemory& m = Open(fast);
    ASSERT_EQ(m.ReadUsedMap(), MemoryStatus::Ok);
    radio.memory[1296] = 0x01;  // changed behind the program's back
    const std::size_t before = radio.frames.size();
    EXPECT_EQ(m.ClearChannel(10), MemoryStatus::Garbled);
    EXPECT_EQ(radio.memory[1296], 0x01);
    for (std::size_t i = before; i < radio.frames.size(); ++i)
      EXPECT_EQ(radio.frames[i][4], 0xBB) << "nothing written";
  }
}

// The guards: no channel outside 1 to 210, nothing on a closed link. Each is refused loudly and
// sends nothing.
TEST_F(ChannelMemoryTest, GuardsRefuseAndSendNothing) {
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "normal");
    Fresh();
    ChannelMemory& m = Open(fast);
    ChannelRecord record{};
    EXPECT_EQ(m.ReadChannel(0, record), MemoryStatus::Refused);
    EXPECT_EQ(m.ReadChannel(211, record), MemoryStatus::Refused);
    EXPECT_EQ(m.WriteChannel(0, record), MemoryStatus::Refused);
    EXPECT_EQ(m.ClearChannel(211), MemoryStatus::Refused);
    EXPECT_EQ(m.Run(m.PlanChanges(0, record, record)), MemoryStatus::Refused);
    link->Close();
    EXPECT_EQ(m.WriteChannel(5, record), MemoryStatus::Refused);
    EXPECT_EQ(m.ClearChannel(5), MemoryStatus::Refused);
    EXPECT_EQ(m.ReadChannel(5, record), MemoryStatus::Refused);
    EXPECT_EQ(m.ReadUsedMap(), MemoryStatus::Refused);
    EXPECT_TRUE(radio.frames.empty());
  }
}

// Fast mode's cross-check after a record's pairs read twice: the last pair again, then the first
// pair that held other bytes. A shifted line cannot pass both: the record is read again whole
// after the line was cleaned, and a line that fails twice ends with Garbled.
TEST_F(ChannelMemoryTest, FastCrossCheckCatchesShiftedAnswers) {
  ChannelRecord stored{};
  stored.fill(0x20);  // pairs 0 and 13 alike, pair 1 not
  stored[2] = 0x01;
  stored[3] = 0x02;
  std::vector<Frame> pairs;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 28; i += 2) pairs.push_back({1349 + i, 0xBB});
  }
  const std::vector<Frame> checked = Then(pairs, Reads({1375, 1351}));

  Fresh();
  fakes::PutChannel(radio, 1, stored);
  ChannelRecord record{};
  EXPECT_EQ(Open(true).ReadChannel(1, record), MemoryStatus::Ok);
  EXPECT_EQ(record, stored);
  EXPECT_EQ(Frames(), checked);

  // From the 5th frame on the radio answers after 120 ms, and two noise bytes come 30 ms after
  // that frame: they pass for its answer, and each later answer for the one before.
  Fresh();
  fakes::PutChannel(radio, 1, stored);
  radio.slowerFromFrame = 5;
  radio.laterLatencyMs = 120;
  radio.strayFrame = 5;
  radio.strayMs = 30;
  radio.strayCount = 2;
  record = {};
  EXPECT_EQ(Open(true).ReadChannel(1, record), MemoryStatus::Ok);
  EXPECT_EQ(record, stored);
  const std::vector<Frame> frames = Frames();
  ASSERT_GT(frames.size(), checked.size());
  EXPECT_EQ(
      std::vector<Frame>(frames.end() - static_cast<std::ptrdiff_t>(checked.size()), frames.end()),
      checked)
      << "read again whole";

  // Noise of the right length on every answer: the record and the map fail twice, each try
  // at the first read of the second pass, which disagrees.
  Fresh();
  radio.fault = fakes::RadioFault::Garbage;
  ChannelMemory& m = Open(true);
  EXPECT_EQ(m.ReadChannel(1, record), MemoryStatus::Garbled);
  EXPECT_EQ(radio.frames.size(), 2u * 15);
  EXPECT_EQ(m.ReadUsedMap(), MemoryStatus::Garbled);
}

// Normal mode: the last byte of a run comes in two answers as every other one, and a run
// whose answers disagree is read again whole.
TEST_F(ChannelMemoryTest, NormalRunsConfirmTheirLastByte) {
  Fresh();
  ChannelRecord stored{};
  for (int k = 0; k < 28; ++k) stored[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k);
  fakes::PutChannel(radio, 1, stored);
  radio.bitErrorFrame = 29;  // the closing read: its first byte is the record's last
  ChannelRecord record{};
  ChannelMemory& m = Open(false);
  EXPECT_EQ(m.ReadChannel(1, record), MemoryStatus::Ok);
  EXPECT_EQ(record, stored);
  EXPECT_EQ(radio.frames.size(), 2u * 29) << "read again whole";
  EXPECT_EQ(m.Retries(), 1);
}

// A read that fails hands back nothing: what the caller holds stays as it was.
TEST_F(ChannelMemoryTest, FailedReadsLeaveTheirOutputAlone) {
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "normal");
    Fresh();
    radio.memory[1295] = 0x11;
    radio.silentFromFrame = 1;
    ChannelMemory& m = Open(fast);
    ChannelRecord record;
    record.fill(0xC3);
    EXPECT_EQ(m.ReadUsedMap(), MemoryStatus::NoAnswer);
    EXPECT_FALSE(m.Map().has_value());
    EXPECT_EQ(m.ReadChannel(1, record), MemoryStatus::NoAnswer);
    EXPECT_EQ(record[0], 0xC3);
    EXPECT_EQ(m.ClearChannel(9), MemoryStatus::NoAnswer);
  }
}

TEST(ChannelMemoryWriteBoundTest, BothBytesOfAWriteMustBeMapOrWrittenRecordBytes) {
  struct Case {
    int address;
    bool allowed;
  } const cases[] = {
      {1294, false},                               // the byte before the map
      {1295, true},  {1320, true}, {1321, false},  // the last map byte and the byte after the map
      {1348, false}, {1349, true}, {1353, true},   // bytes 4, 5
      {1354, false},                               // bytes 5, 6
      {1355, false},                               // bytes 6, 7
      {1359, false},                               // bytes 10, 11
      {1360, false},                               // bytes 11, 12
      {1361, true},                                // bytes 12, 13
      {1376, true},                                // channel 1 byte 27, channel 2 byte 0
      {7227, true},                                // channel 210, bytes 26, 27
      {7228, false},                               // channel 210 byte 27 and past the records
      {0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(IsChannelMemoryWrite(c.address), c.allowed);
  }
  // Every write the upload makes passes.
  for (int n = 1; n <= ChannelCount; ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(IsChannelMemoryWrite(MapWriteOf(n).storedAt.Value()));
    for (int k : {0, 2, 4, 12, 14, 16, 18, 20, 22, 24, 26}) {
      EXPECT_TRUE(IsChannelMemoryWrite(RecordByteAt(n, k).Value()));
    }
  }
  EXPECT_EQ(MapWriteOf(1).storedAt.Value(), 1295);
  EXPECT_EQ(MapWriteOf(1).bitByte, 0);
  EXPECT_EQ(MapWriteOf(208).storedAt.Value(), 1320);
  EXPECT_EQ(MapWriteOf(208).bitByte, 0);
  EXPECT_EQ(MapWriteOf(210).storedAt.Value(), 1320);
  EXPECT_EQ(MapWriteOf(210).bitByte, 1);
}

}  // namespace
}  // namespace kanalkit
