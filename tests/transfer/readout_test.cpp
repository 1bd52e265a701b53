#include "transfer/readout.h"

#include <algorithm>

#include "fakes/fake_fixture.h"
#include "fakes/transfer_runs.h"
#include "table/table_format.h"
#include "transfer/table_files.h"

namespace kanalkit {
namespace {

using fakes::RadioFault;

class ReadoutTest : public fakes::FakesTest {
 protected:
  // A readout into a new KANALKIT.CSV over a link opened on COM1, as the shell runs it; the
  // frames and the transcript start after the opening.
  TransferOutcome Readout(bool fast = false) {
    return fakes::ReadIntoNewTable(OpenLink({.fast = fast}), window);
  }
  std::vector<int> ReadAddresses() const {
    std::vector<int> addresses;
    for (const CommandFrame& f : radio.frames) {
      EXPECT_EQ(f[4], ReadEeprom.opcode);
      addresses.push_back(f[0] * 256 + f[1]);
    }
    return addresses;
  }
  std::vector<std::string> TableLines() const {
    std::string text = fakes::ReadFile("KANALKIT.CSV");
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
      auto end = text.find("\r\n", pos);
      EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
      if (end == std::string::npos) break;
      lines.push_back(text.substr(pos, end - pos));
      pos = end + 2;
    }
    return lines;
  }
  void PutChannel(int n, const ChannelRecord& record) { fakes::PutChannel(radio, n, record); }
  // 145.500 MHz FM with a shift down, no name.
  static ChannelRecord SampleRecord() {
    ChannelRecord r{};
    r[0] = 0x45;
    r[1] = 0x64;
    r[3] = 0x13;
    r[12] = 0x00, r[13] = 0xDE, r[14] = 0x03, r[15] = 0xF0;
    return r;
  }
  // A few channels of every kind, at both ends of the map and of the records.
  void PutSmallImage() {
    fakes::Noise noise(857);
    for (int n : {1, 2, 8, 9, 100, 200, 201, 209, 210}) {
      ChannelRecord record{};
      noise.Fill(record);
      StoreBig32(record, record_field::Frequency, 14400000 + 1250u * static_cast<std::uint32_t>(n));
      PutChannel(n, record);
    }
  }
};

TEST_F(ReadoutTest, EmptyRadioGivesTheHeaderAndTwoHundredTenBareRows) {
  const TransferOutcome outcome = Readout();
  EXPECT_EQ(outcome.end, TransferEnd::Done);
  EXPECT_EQ(outcome.channelsDone, 210);
  EXPECT_EQ(outcome.channel, 210);
  // The whole map, its last byte in two answers as every other one.
  std::vector<int> expected;
  for (int a = 1294; a <= 1321; ++a) expected.push_back(a);
  EXPECT_EQ(ReadAddresses(), expected);
  std::vector<std::string> lines = TableLines();
  ASSERT_EQ(lines.size(), 211u);
  EXPECT_EQ(lines[0], TableHeader);
  EXPECT_EQ(lines[5], "M; ;005;   ;        ;        ;   ;        ; ");
  EXPECT_EQ(lines[200], "M; ;200;   ;        ;        ;   ;        ; ");
  EXPECT_EQ(lines[201], "P; ;201;   ;        ;        ;   ;        ; ");
  // Each line goes to the file and then into the window.
  EXPECT_EQ(window.lines, lines);
}

TEST_F(ReadoutTest, RecordsOfChannelsInUseAreReadInAscendingAddressOrder) {
  struct Case {
    int channel;
    int firstRecord;  // read address of record byte 0
  } cases[] = {{1, 1348}, {9, 1572}, {210, 7200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    Fresh();
    PutChannel(c.channel, SampleRecord());
    EXPECT_EQ(Readout().end, TransferEnd::Done);
    // The map, then the record: each run of reads ends with one that confirms its last byte.
    std::vector<int> reads = ReadAddresses();
    ASSERT_EQ(reads.size(), 28u + 29u);
    for (int i = 0; i < 29; ++i)
      EXPECT_EQ(reads[28 + static_cast<std::size_t>(i)], c.firstRecord + i);
    std::vector<std::string> lines = TableLines();
    EXPECT_EQ(lines.at(static_cast<std::size_t>(c.channel)).substr(8),
              "FM ;14550000;      -R;   ;        ; ");
  }
}

// Fast mode takes both bytes of each read: the whole map first in 14 reads of two map bytes,
// then each record in 14 reads (at its byte addresses 1, 3, ... 27 below the byte they yield
// first); each run of pairs is read a second time and ends with two cross-check reads.
TEST_F(ReadoutTest, FastModeReadsTwoBytesAtATimeAndWritesTheSameTable) {
  PutSmallImage();
  EXPECT_EQ(Readout().end, TransferEnd::Done);
  const std::string normalTable = fakes::ReadFile("KANALKIT.CSV");
  EXPECT_EQ(radio.frames.size(), 28u + 9u * 29u);

  EXPECT_EQ(Readout(true).end, TransferEnd::Done);
  EXPECT_EQ(fakes::ReadFile("KANALKIT.CSV"), normalTable);
  EXPECT_EQ(radio.frames.size(), 30u + 9u * 30u);
  const std::vector<int> reads = ReadAddresses();
  ASSERT_GE(reads.size(), 60u);
  for (int i = 0; i < 14; ++i) {
    for (std::size_t pass : {0u, 14u}) {
      EXPECT_EQ(reads[pass + static_cast<std::size_t>(i)], UsedMapBase + 2 * i + 1);
      EXPECT_EQ(reads[30 + pass + static_cast<std::size_t>(i)],
                ChannelRecordAddress(1) + 2 * i + 1);
    }
  }
  // The checks: the last pair once more, then one that held other bytes.
  EXPECT_EQ(reads[28], UsedMapBase + 27);
  EXPECT_GE(reads[29], UsedMapBase + 1);
  EXPECT_LT(reads[29], UsedMapBase + 27);
  EXPECT_EQ(reads[58], ChannelRecordAddress(1) + 27);
  EXPECT_GE(reads[59], ChannelRecordAddress(1) + 1);
  EXPECT_LT(reads[59], ChannelRecordAddress(1) + 27);
  // The checks catch an answer taken from stray bytes: the first answer needs no long watch.
  EXPECT_LT(radio.frameTimes[1] - radio.frameTimes[0], 100);
  // No map read after the first 30 frames.
  for (std::size_t i = 30; i < reads.size(); ++i) EXPECT_GT(reads[i], UsedMapBase + 27);
}

// Answers that come whole, however late within the deadline, give the table of a radio that
// answers at once, in both modes (bytes beyond an answer: the fault table of channel memory).
TEST_F(ReadoutTest, ItsTableDoesNotDependOnHowTheAnswersArrive) {
  PutSmallImage();
  EXPECT_EQ(Readout().end, TransferEnd::Done);
  const std::string expected = fakes::ReadFile("KANALKIT.CSV");
  const std::array<std::uint8_t, 65536> image = radio.memory;
  struct Case {
    const char* what;
    RadioFault fault;
    int splitMs, lateMs;
  } const cases[] = {
      {"second byte 20 ms later", RadioFault::Split, 20, 0},
      {"second byte 100 ms later", RadioFault::Split, 100, 0},
  };
  for (const Case& c : cases) {
    for (bool fast : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (fast ? ", fast" : ""));
      Fresh();
      radio.memory = image;
      radio.fault = c.fault;
      radio.splitMs = c.splitMs;
      radio.lateMs = c.lateMs;
      EXPECT_EQ(Readout(fast).end, TransferEnd::Done);
      EXPECT_EQ(fakes::ReadFile("KANALKIT.CSV"), expected);
    }
  }

  // A radio talking noise fails the comparison of overlapping reads and fast mode's
  // cross-check: the readout ends with answers that did not agree, and the table keeps whole
  // rows.
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "normal");
    Fresh();
    radio.fault = RadioFault::Garbage;
    EXPECT_EQ(Readout(fast).end, TransferEnd::Garbled);
    const std::vector<std::string> lines = TableLines();
    ASSERT_GE(lines.size(), 1u);
    for (const std::string& line : lines) EXPECT_EQ(line.size(), RowLength);
  }
}

TEST_F(ReadoutTest, KeysEndOrStopTheReadoutByWhereTheyAreTaken) {
  PutChannel(9, SampleRecord());
  struct Case {
    const char* what;
    int key;
    int atPoll;  // the key arrives just before this key poll
    TransferEnd end;
    std::size_t lines;  // table lines in the file afterwards
  } cases[] = {
      // Poll 1 ends group 0 (channels 1 to 8 are empty): only Escape stops there.
      {"other key after an empty group", 'x', 1, TransferEnd::Done, 211},
      {"Escape after the first group", KeyEscape, 1, TransferEnd::StoppedByUser, 9},
      // Polls 2 to 29 follow the exchanges of channel 9's record.
      {"any key during a record", 'x', 2, TransferEnd::KeyDuringRecord, 9},
      {"Escape during a record", KeyEscape, 29, TransferEnd::KeyDuringRecord, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window = fakes::FakeWindow{};
    window.onTakeKey = [this, &c](int call) {
      if (call == c.atPoll) window.PressKey(c.key);
    };
    const TransferOutcome outcome = Readout();
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(TableLines().size(), c.lines);
    EXPECT_EQ(outcome.channelsDone, static_cast<int>(c.lines) - 1);
  }
}

TEST_F(ReadoutTest, KeyPressedBeforeTheStartEndsAtTheFirstRecordExchange) {
  PutChannel(3, SampleRecord());
  window.PressKey('a');
  const TransferOutcome outcome = Readout();
  EXPECT_EQ(outcome.end, TransferEnd::KeyDuringRecord);
  EXPECT_EQ(outcome.channel, 2);
  EXPECT_EQ(radio.frames.size(), 29u);  // the map's reads and the first record byte
  EXPECT_EQ(TableLines().size(), 3u);   // header, channels 1 and 2
}

// A radio that falls silent leaves only confirmed rows: in fast mode every record confirmed
// itself; in normal mode the rows of the groups before, confirmed at their end.
TEST_F(ReadoutTest, SilentRadioKeepsTheConfirmedRowsAndThePreviousTable) {
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "normal");
    Fresh();
    fakes::WriteFile("KANALKIT.CSV", "m;s;MNr\r\nmy edited table\r\n");
    fakes::WriteFile("KANALKIT.BAK", "an older backup\r\n");
    PutChannel(2, SampleRecord());
    // Silent inside channel 10's record, of group 1, after the map's and channel 2's reads.
    radio.silentFromFrame = fast ? 30 + 30 + 10 : 28 + 29 + 10;
    PutChannel(10, SampleRecord());
    const TransferOutcome outcome = Readout(fast);
    EXPECT_EQ(outcome.end, TransferEnd::NoAnswer);
    EXPECT_EQ(outcome.portLabel, "COM1");
    const std::size_t rows = fast ? 9 : 8;
    EXPECT_EQ(outcome.channelsDone, static_cast<int>(rows));
    std::vector<std::string> lines = TableLines();
    ASSERT_EQ(lines.size(), 1u + rows);  // header, channels 1 to 8 or 9
    EXPECT_EQ(ColumnText(lines[2], Column::Mode), "FM ");
    EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK"), "m;s;MNr\r\nmy edited table\r\n");
  }

  // Tried again against a silent radio, twice: what the unfinished readouts left never
  // replaces the backup, which keeps the user's table.
  radio.fault = RadioFault::Silent;
  EXPECT_EQ(Readout().end, TransferEnd::NoAnswer);
  EXPECT_EQ(Readout().channelsDone, 0);
  EXPECT_EQ(TableLines(), std::vector<std::string>{std::string(TableHeader)});
  EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK"), "m;s;MNr\r\nmy edited table\r\n");
}

// A sink that fails after a number of lines, as a full disk would.
class FailingSink : public TableSink {
 public:
  explicit FailingSink(int lines) : left_(lines) {}
  Result<> WriteLine(std::string_view) override {
    if (left_-- > 0) return {};
    return Failed("disk full");
  }
  Result<> CutBack(std::size_t) override { return {}; }

 private:
  int left_;
};

// A readout that ends inside a group keeps only confirmed rows: a key leaves time to confirm
// the rows completed before it; a signal or a radio gone silent does not (normal mode).
TEST_F(ReadoutTest, AnEndInsideAGroupKeepsOnlyConfirmedRows) {
  enum class End { Signal, Key, Silence };
  struct Case {
    const char* what;
    End end;
    TransferEnd outcome;
    int rows;
  } const cases[] = {
      {"signal", End::Signal, TransferEnd::Interrupted, 0},
      {"key", End::Key, TransferEnd::KeyDuringRecord, 2},
      {"silence", End::Silence, TransferEnd::NoAnswer, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    for (int n : {1, 2, 3}) PutChannel(n, SampleRecord());
    // Frames 1 to 28 read the map, 29 to 86 the records of channels 1 and 2; channel 3's
    // follow (key polls 59 on).
    if (c.end == End::Silence) radio.silentFromFrame = 89;
    window.onTakeKey = [&](int call) {
      if (call != 60) return;
      if (c.end == End::Signal) fakes.termination.pending = 15;
      if (c.end == End::Key) window.PressKey('x');
    };
    const TransferOutcome outcome =
        fakes::ReadIntoNewTable(OpenLink({.withTermination = true}), window);
    EXPECT_EQ(outcome.end, c.outcome);
    EXPECT_EQ(outcome.channelsDone, c.rows);
    EXPECT_EQ(TableLines().size(), 1u + static_cast<std::size_t>(c.rows));
  }
}

TEST_F(ReadoutTest, ARowThatCannotBeWrittenEndsTheReadoutWithTheProblem) {
  for (int n = 1; n <= 30; ++n) radio.memory[UsedBitAt(n).Value()] = 0xFF;
  CatLink link(radio, clock, nullptr);
  ASSERT_EQ(link.Open({ComPort(1), CatSpeed::Baud9600}).status, OpenStatus::Ok);
  FailingSink sink(4);
  WindowView view(window);
  const TransferOutcome outcome = ReadAllChannels(link, sink, view);
  EXPECT_EQ(outcome.end, TransferEnd::FileError);
  EXPECT_EQ(outcome.problem, "disk full");
  EXPECT_EQ(outcome.channelsDone, 3);
  // No reads for later channels: the map and four records.
  EXPECT_EQ(radio.frames.size(), 28u + 4u * 29u);
  EXPECT_EQ(window.lines.size(), 4u);
}

}  // namespace
}  // namespace kanalkit
