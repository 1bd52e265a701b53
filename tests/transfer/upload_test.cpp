#include "transfer/upload.h"

#include <cstdio>

#include "fakes/fake_fixture.h"
#include "fakes/results.h"
#include "fakes/transfer_runs.h"
#include "link/channel_memory.h"
#include "table/row_plan.h"
#include "transfer/readout.h"
#include "transfer/table_files.h"

namespace kanalkit {
namespace {

using fakes::MarkedInUse;
using fakes::StoredByte;

constexpr const char* Header = "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n";

struct Frame {
  int address;
  int opcode;
  int d1, d2;
  bool operator==(const Frame&) const = default;
};

std::string RowFor(int n, const char* rest = "FM ;14550000;      -R;   ;        ; ") {
  char row[96];
  std::snprintf(row, sizeof row, "M; ;%03d;%s\r\n", n, rest);
  return row;
}

class UploadTest : public fakes::FakesTest {
 protected:
  // Sends the table from a file over a link opened on COM1, as the shell does; the frames and
  // the transcript start after the opening. Most cases here are about the frames of a row
  // written whole, which the rule that writes every row sends for each.
  TransferOutcome Upload(const std::string& table, bool fast = false,
                         SendRule rule = SendRule::WriteEveryRow) {
    fakes::WriteFile("FT_TEST.CSV", table);
    return fakes::SendTableFile(OpenLink({.fast = fast}), window, "FT_TEST.CSV", rule);
  }
  std::vector<Frame> Frames() const {
    std::vector<Frame> frames;
    for (const CommandFrame& f : radio.frames)
      frames.push_back({f[0] * 256 + f[1], f[4], f[2], f[3]});
    return frames;
  }
  // Every send begins with the whole used map, confirmed: its reads, then the rows' frames.
  static std::size_t MapReads(bool fast) { return fast ? 30 : 28; }
  std::vector<Frame> FramesAfterMap(bool fast) const {
    std::vector<Frame> frames = Frames();
    EXPECT_GE(frames.size(), MapReads(fast));
    for (std::size_t i = 0; i < MapReads(fast) && i < frames.size(); ++i)
      EXPECT_EQ(frames[i].opcode, 0xBB);
    frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(MapReads(fast), frames.size())));
    return frames;
  }
  std::vector<std::string> RefusedLines() const {
    std::vector<std::string> refused;
    for (const std::string& line : window.lines) {
      if (line.rfind("Zeile ", 0) == 0 && line.find(" nicht gesendet: ") != std::string::npos) {
        refused.push_back(line);
      }
    }
    return refused;
  }
};

// The frames of one row written whole: the two map bytes the map write stores are read, the
// channel's bit is cleared, the record pairs are written, the bit is set. Channel 1 skips the
// clearing write; channels 209 and 210 have their bit in the second byte of the pair. A slot
// that holds a record (filled) gets the eleven pairs of the row, after bytes 6 and 7 were read
// to learn whether a tone flag must be cleared; a slot never filled gets all fourteen, the
// tone codes zeroed, and is marked filled before it is marked in use.
TEST_F(UploadTest, RowsClearTheBitWriteTheRecordPairsAndSetTheBit) {
  struct Case {
    int channel;
    std::array<int, 2> reads;  // normal mode
    int mapWrite;
    std::array<int, 2> before, cleared, set;  // the map pair
    bool clears;
  } const cases[] = {
      {1, {1294, 1295}, 1295, {0xFE, 0x5A}, {0xFE, 0x5A}, {0xFF, 0x5A}, false},
      {9, {1295, 1296}, 1296, {0xFF, 0x5A}, {0xFE, 0x5A}, {0xFF, 0x5A}, true},
      {16, {1295, 1296}, 1296, {0x00, 0x5A}, {0x00, 0x5A}, {0x80, 0x5A}, true},
      {208, {1319, 1320}, 1320, {0xFF, 0x03}, {0x7F, 0x03}, {0xFF, 0x03}, true},
      {209, {1319, 1320}, 1320, {0x5A, 0xFF}, {0x5A, 0xFE}, {0x5A, 0xFF}, true},
      {210, {1319, 1320}, 1320, {0x5A, 0xFF}, {0x5A, 0xFD}, {0x5A, 0xFF}, true},
  };
  auto read = [](bool fast, int address, std::vector<Frame>& frames) {
    // Normal mode: the byte at address as the second of a read sent one lower, and the
    // closing read; fast mode: the pair twice and the two checks.
    if (fast) {
      for (int i = 0; i < 4; ++i) frames.push_back({address, 0xBB, 0, 0});
    } else {
      frames.push_back({address - 1, 0xBB, 0, 0});
      frames.push_back({address, 0xBB, 0, 0});
    }
  };
  for (bool fast : {false, true}) {
    for (bool filled : {true, false}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel) + (fast ? ", fast" : "") +
                     (filled ? ", filled" : ", never filled"));
        Fresh();
        const auto at = [](int a) { return static_cast<std::size_t>(a); };
        radio.memory[at(c.mapWrite)] = static_cast<std::uint8_t>(c.before[0]);
        radio.memory[at(c.mapWrite + 1)] = static_cast<std::uint8_t>(c.before[1]);
        const int filledWrite = c.mapWrite + UsedMapLength;
        const std::uint8_t filledByte = filled ? 0xFF : 0x00;
        radio.memory[at(filledWrite)] = radio.memory[at(filledWrite + 1)] = filledByte;
        EXPECT_EQ(Upload(std::string(Header) + RowFor(c.channel), fast).end, TransferEnd::Done);

        char separator = '\0';
        const ChannelRecord image = PlanRow(RowFor(c.channel), separator).image;
        const int record = ChannelRecordAddress(c.channel);
        std::vector<Frame> expected;
        if (filled) {
          if (fast) {
            read(true, record + 7, expected);
          } else {
            for (int a : {record + 6, record + 7, record + 8}) expected.push_back({a, 0xBB, 0, 0});
          }
        }
        if (fast) {
          expected.push_back({c.mapWrite, 0xBB, 0, 0});  // both map bytes in one read
        } else {
          expected.push_back({c.reads[0], 0xBB, 0, 0});
          expected.push_back({c.reads[1], 0xBB, 0, 0});
        }
        if (c.clears) expected.push_back({c.mapWrite, 0xBC, c.cleared[0], c.cleared[1]});
        const auto byte = [&](int k) {
          return k >= 6 && k <= 11 ? 0 : image[static_cast<std::size_t>(k)];
        };
        for (int k = 0; k < RecordLength; k += 2) {
          if (filled && k >= 6 && k <= 10) continue;
          expected.push_back({record + k + 1, 0xBC, byte(k), byte(k + 1)});
        }
        if (!filled) {
          if (fast) {
            expected.push_back({filledWrite, 0xBB, 0, 0});
          } else {
            expected.push_back({filledWrite - 1, 0xBB, 0, 0});
            expected.push_back({filledWrite, 0xBB, 0, 0});
          }
          std::array<int, 2> set{0, 0};
          set[static_cast<std::size_t>(MapWriteOf(c.channel, MapKind::Filled).bitByte)] =
              1 << ChannelUsedLocation(c.channel).bit;
          expected.push_back({filledWrite, 0xBC, set[0], set[1]});
        }
        expected.push_back({c.mapWrite, 0xBC, c.set[0], c.set[1]});
        // After the used map (and, as the row writes, the filled map) were read.
        std::vector<Frame> frames = FramesAfterMap(fast);
        frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(MapReads(fast)));
        EXPECT_EQ(frames, expected);

        // Bytes 0 to 5, 12 to 27 as planned; 6 to 11 kept in a filled slot, zeroed in a new one.
        for (int k = 0; k < 28; ++k) {
          EXPECT_EQ(StoredByte(radio, c.channel, k),
                    k >= 6 && k <= 11 ? 0 : image[static_cast<std::size_t>(k)])
              << k;
        }
      }
    }
  }
}

TEST_F(UploadTest, BothModesLeaveTheSameImage) {
  std::array<std::uint8_t, 65536> start{};
  fakes::Noise(857).Fill(start);
  const std::string table = std::string(Header) + RowFor(1) + RowFor(2, ";;;;;") +
                            RowFor(9, "USB; 1420000; 1423000;USB;DL0ABC  ;*") +
                            RowFor(200, "AM ;12000000;;;;") + RowFor(209, ";;;;;") +
                            RowFor(210, "WFM;10000000;;;RADIO;");
  radio.memory = start;
  EXPECT_EQ(Upload(table).end, TransferEnd::Done);
  const std::array<std::uint8_t, 65536> normal = radio.memory;

  Fresh();
  radio.memory = start;
  EXPECT_EQ(Upload(table, true).end, TransferEnd::Done);
  EXPECT_TRUE(radio.memory == normal);
}

// The fast mode watches the first answer of a session long, unless reads that are checked
// against each other come first: every send begins with the checked reads of the used map.
TEST_F(UploadTest, NoSendWatchesItsFirstAnswerLong) {
  const std::string table = std::string(Header) + RowFor(5);
  for (const SendRule rule : {SendRule::KeepUncarried, SendRule::WriteEveryRow}) {
    SCOPED_TRACE(rule == SendRule::WriteEveryRow ? "every row written" : "default send");
    Fresh();
    EXPECT_EQ(Upload(table, true, rule).end, TransferEnd::Done);
    ASSERT_GE(radio.frameTimes.size(), 2u);
    EXPECT_LT(radio.frameTimes[1] - radio.frameTimes[0], 100);
  }
}

// Two noise bytes when the first map pair read is answered, as the radio turns slower than the
// pause: the second read gets the first one's answer, its overlapping byte agrees with the
// noise, and the pair looks like map bytes 0 and 1 where 1 and 2 were asked. It disagrees with
// the map the send read and checked before, so it is read again and never written back.
TEST_F(UploadTest, AMapPairThatDisagreesWithTheMapReadBeforeIsNeverWritten) {
  const std::size_t byte0 = UsedMapByteAt(0).Value();
  radio.memory[byte0] = 0x01;      // channel 1 in use
  radio.memory[byte0 + 1] = 0x04;  // channel 11; channel 10 is empty
  radio.memory[byte0 + 2] = 0x00;
  // Frames 1 to 28 read the map; 29 and 30 read the pair of map bytes 1 and 2 for channel 10.
  radio.strayFrame = 29;
  radio.strayMs = radio.latencyMs;
  radio.strayCount = 2;
  radio.strayByte = 0x01;
  radio.slowerFromFrame = 29;
  radio.laterLatencyMs = 70;
  const TransferOutcome outcome =
      Upload(std::string(Header) + RowFor(10), false, SendRule::KeepUncarried);
  if (outcome.end != TransferEnd::Done) {
    EXPECT_TRUE(outcome.end == TransferEnd::NoAnswer || outcome.end == TransferEnd::Garbled);
  }
  EXPECT_EQ(radio.memory[byte0], 0x01);
  EXPECT_EQ(radio.memory[byte0 + 1] & ~0x02, 0x04);  // only channel 10's own bit may change
  EXPECT_EQ(radio.memory[byte0 + 2], 0x00);
}

TEST_F(UploadTest, IncompleteRowOnlyClearsTheChannelBit) {
  radio.memory[1295] = 0x03;
  EXPECT_EQ(Upload(std::string(Header) + "M; ;002;   ;        ;        ;   ;        ; \r\n").end,
            TransferEnd::Done);
  EXPECT_EQ(FramesAfterMap(false).size(), 3u);
  EXPECT_EQ(radio.memory[1295], 0x01);
}

TEST_F(UploadTest, RowsTheRadioMustNotGetSendNothingAndAreReportedWithTheirReasons) {
  const std::string rows[] = {
      "M; ;000;FM ;14550000;        ;   ;        ; ",     // no channel 0
      "M; ;211;FM ;14550000;        ;   ;        ; ",     // nor 211
      "M; ;012;FM ;14550000",                             // fewer than eight separators
      "M; ;012;FM ;9999;        ;   ;        ; ",         // below 100 kHz
      "M; ;012;FM ;47000001;        ;   ;        ; ",     // above 470 MHz
      "M; ;012;usbx;14550000;        ;   ;        ; ",    // no mode the radio knows
      "M; ;012;FM ;14550000;99999999999;FM ;        ; ",  // a Duplex number with no 32-bit value
      "M; ;001;   ;        ;        ;   ;        ; ",     // clearing channel 1
  };
  std::string table = Header;
  for (const std::string& row : rows) table += row + "\r\n";
  table += "\r\n";  // a blank line is no row at all
  const TransferOutcome outcome = Upload(table);
  EXPECT_EQ(outcome.end, TransferEnd::Done);
  EXPECT_TRUE(radio.frames.empty());
  const std::vector<std::string> reasons = {
      "Kanalnummer ist keine ganze Zahl von 1 bis 210",
      "Kanalnummer ist keine ganze Zahl von 1 bis 210",
      "weniger als neun Felder",
      "Frequenz außerhalb 10000 bis 47000000",
      "Frequenz außerhalb 10000 bis 47000000",
      "Mod unbekannt: usbx",
      "Duplex-Zahl zu groß",
      "Kanal 1 kann nicht gelöscht werden",
  };
  ASSERT_EQ(outcome.refused.size(), reasons.size());
  std::vector<std::string> expectedLines;
  for (std::size_t i = 0; i < reasons.size(); ++i) {
    EXPECT_EQ(outcome.refused[i].line, static_cast<long>(i) + 2);
    EXPECT_EQ(outcome.refused[i].reason, reasons[i]);
    expectedLines.push_back("Zeile " + std::to_string(i + 2) + " nicht gesendet: " + reasons[i]);
  }
  EXPECT_EQ(RefusedLines(), expectedLines);
}

// Of several rows for one channel only the last that writes or clears it is sent: the radio
// ends as sending every row in order would leave it, and the rows not sent are named.
TEST_F(UploadTest, RowsAreWrittenInFileOrderAndOnlyTheLastRowOfAChannelIsSent) {
  const TransferOutcome outcome = Upload(std::string(Header) +
                                         "M; ;012;FM ;14550000;        ;   ;        ; \r\n"
                                         "M; ;005;USB; 1420000;        ;   ;        ; \r\n"
                                         "P; ;012;AM ;12000000;        ;   ;        ; \r\n"  // P 12
                                         "M; ;005;   ;        ;        ;   ;        ; \r\n");
  EXPECT_EQ(outcome.channelsDone, 2);
  EXPECT_EQ(outcome.overriddenRows, 2);
  ASSERT_EQ(outcome.overridden.size(), 2u);
  EXPECT_EQ(outcome.overridden[0].line, 2);
  EXPECT_EQ(outcome.overridden[0].reason, "Kanal 12 steht auch in Zeile 4; gesendet wird Zeile 4");
  EXPECT_EQ(outcome.overridden[1].line, 3);
  std::vector<int> maps;
  // The used map pairs read before each channel's write (not the filled map's).
  for (const Frame& f : FramesAfterMap(false)) {
    if (f.opcode == 0xBB && f.address < FilledMapBase) maps.push_back(f.address);
  }
  EXPECT_EQ(maps, (std::vector<int>{1295, 1296, 1294, 1295}));
  EXPECT_EQ(StoredByte(radio, 12, 0) & 0x07, 4);  // AM won
  EXPECT_TRUE(MarkedInUse(radio, 12));
  EXPECT_FALSE(MarkedInUse(radio, 5));  // channel 5 ended empty
}

TEST_F(UploadTest, EscapeStopsAfterTheRowAtWhichItIsTaken) {
  window.PressKey('x');
  window.PressKey(KeyEscape);
  std::string table = Header;
  for (int n = 2; n <= 5; ++n) table += "M; ;00" + std::to_string(n) + ";   ;;;;;\r\n";
  const TransferOutcome outcome = Upload(table);
  EXPECT_EQ(outcome.end, TransferEnd::StoppedByUser);
  EXPECT_EQ(outcome.channel, 3);
  EXPECT_EQ(FramesAfterMap(false).size(), 2u * 3u);  // two incomplete rows, then Escape
}

TEST_F(UploadTest, SilentRadioInTheMiddleOfARowLeavesTheChannelMarkedEmptyButNeverChannelOne) {
  radio.memory[1295] = 0x03;
  radio.silentFromFrame = 28 + 28 + 8;  // a record write, after the maps' reads
  TransferOutcome outcome = Upload(std::string(Header) + RowFor(2));
  EXPECT_EQ(outcome.end, TransferEnd::NoAnswer);
  EXPECT_EQ(outcome.portLabel, "COM1");
  EXPECT_EQ(outcome.channel, 2);
  EXPECT_EQ(radio.memory[1295], 0x01);

  Fresh();
  radio.memory[1295] = 0x01;
  radio.silentFromFrame = 28 + 28 + 8;
  outcome = Upload(std::string(Header) + RowFor(1));
  EXPECT_EQ(outcome.end, TransferEnd::NoAnswer);
  EXPECT_EQ(outcome.channel, 1);
  EXPECT_TRUE(MarkedInUse(radio, 1));
}

// A table saved by a UTF-8 editor and one saved as Windows-1252 give the radio the same name,
// umlauts spelled out; the window shows each line's umlauts as the letters they are.
TEST_F(UploadTest, UmlautsReachTheRadioSpelledOutFromEitherEncoding) {
  struct Case {
    const char* what;
    std::string row;
    const char* shown;  // the line in the window
    const char* sent;   // the name bytes in the radio
  } const cases[] = {
      {"UTF-8", "M; ;002;FM ;14550000;        ;   ;K\xC3\xB6ln;*", "Köln;*", "Koeln   "},
      {"Windows-1252", "M; ;002;FM ;14550000;        ;   ;K\xF6ln;*", "Köln;*", "Koeln   "},
      {"UTF-8 with sharp s and a letter the code page lacks",
       "M; ;002;FM ;14550000;        ;   ;Ma\xC3\x9F \xC5\x82;*", "Maß \uFFFD;*", "Mass    "},
      {"bytes that are no UTF-8 are Windows-1252", "M; ;002;FM ;14550000;        ;   ;\xC4\xC3;*",
       "ÄÃ;*", "AE      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    EXPECT_EQ(Upload(std::string(Header) + c.row + "\r\n").channelsDone, 1);
    std::string name;
    for (int i = 0; i < 8; ++i) name += static_cast<char>(StoredByte(radio, 2, 20 + i));
    EXPECT_EQ(name, c.sent);
    bool shown = false;
    for (const std::string& line : window.lines) {
      shown = shown || (line.size() >= std::string(c.shown).size() &&
                        line.compare(line.size() - std::string(c.shown).size(), std::string::npos,
                                     c.shown) == 0);
    }
    EXPECT_TRUE(shown) << c.shown;
  }
}

TEST_F(UploadTest, NameBytesTheRadioCannotShowAreSentAsBlanks) {
  EXPECT_EQ(Upload(std::string(Header) +
                   "M; ;001;FM ;14550000;        ;   ;M\xE9"
                   "n\x01\xFF"
                   ";*\r\n" +
                   RowFor(2, "FM ;14550000;        ;   ;        ; "))
                .channelsDone,
            2);
  std::string name(reinterpret_cast<const char*>(
                       &radio.memory[static_cast<std::size_t>(ChannelRecordAddress(1) + 21)]),
                   8);
  EXPECT_EQ(name, "M n     ");
  // Unnamed: blanks as well, with the flag that says there is no name.
  std::string unnamed(reinterpret_cast<const char*>(
                          &radio.memory[static_cast<std::size_t>(ChannelRecordAddress(2) + 21)]),
                      8);
  EXPECT_EQ(unnamed, "        ");
  EXPECT_EQ(StoredByte(radio, 2, 0) & 0x40, 0x40);
}

TEST_F(UploadTest, StatusNamesTheChannelAndTheFileLine) {
  const TransferOutcome outcome =
      Upload(std::string(Header) + RowFor(5) + "M; ;012;FM ;9999;;;;\r\n" + RowFor(12));
  EXPECT_EQ(outcome.refused.size(), 1u);
  std::vector<std::string> starts;
  for (const std::string& status : window.statuses)
    starts.push_back(status.substr(0, status.find(" –")));
  // While the first row is sent, after each map it reads, the line alone; the refused row
  // sends nothing, so its status comes too soon after the last to be drawn.
  EXPECT_EQ(starts,
            (std::vector<std::string>{"Zeile 2 von 4", "Zeile 2 von 4", "Kanal 5, Zeile 2 von 4",
                                      "Kanal 12, Zeile 4 von 4"}));
}

// A table from an old Mac editor: every line ends with a CR alone.
TEST_F(UploadTest, ACarriageReturnAloneEndsALine) {
  std::string table = std::string(Header);
  for (int n = 1; n <= ChannelCount; ++n) table += RowFor(n);
  for (std::size_t at = table.find("\r\n"); at != std::string::npos; at = table.find("\r\n", at))
    table.erase(at + 1, 1);
  const TransferOutcome outcome = Upload(table);
  EXPECT_EQ(outcome.end, TransferEnd::Done);
  EXPECT_TRUE(outcome.refused.empty());
  EXPECT_EQ(outcome.channelsDone, ChannelCount);
  EXPECT_TRUE(MarkedInUse(radio, ChannelCount));
  EXPECT_EQ(CountLines("FT_TEST.CSV"), ChannelCount + 1);
}

// What the upload writes at the limits of the range reads back as it was written.
TEST_F(UploadTest, FrequenciesAtTheLimitsComeBackThroughARadio) {
  const std::string low = "M; ;005;LSB;   10000;        ;   ;        ; ";
  const std::string high = "M; ;006;FM ;47000000;        ;   ;        ; ";
  EXPECT_EQ(Upload(std::string(Header) + low + "\r\n" + high + "\r\n").channelsDone, 2);

  CatLink link(radio, clock, nullptr);
  ASSERT_EQ(link.Open({ComPort(1), CatSpeed::Baud9600}).status, OpenStatus::Ok);
  EXPECT_EQ(fakes::ReadIntoNewTable(link, window).end, TransferEnd::Done);
  const std::string readBack = fakes::ReadFile("KANALKIT.CSV");
  EXPECT_NE(readBack.find("\r\n" + low + "\r\n" + high + "\r\n"), std::string::npos) << readBack;
}

// A guard that must never fire (here: rows sent over a link that is not open) stops the upload
// at the row with an outcome of its own, never as a success; nothing is sent.
TEST_F(UploadTest, AGuardThatFiresStopsTheUploadAsAProgramError) {
  fakes::WriteFile("FT_TEST.CSV", std::string(Header) + RowFor(2) + RowFor(3));
  CatLink link(radio, clock, nullptr);
  InputFile file;
  ASSERT_EQ(fakes::ReasonOf(OpenTableSource("FT_TEST.CSV", file)), "");
  WindowView view(window);
  const TransferOutcome outcome = SendAllChannels(link, file, SurveyTableFile("FT_TEST.CSV"), view);
  EXPECT_EQ(outcome.end, TransferEnd::ProgramError);
  EXPECT_EQ(outcome.channel, 2);
  EXPECT_EQ(outcome.channelsDone, 0);
  EXPECT_TRUE(radio.frames.empty());
}

}  // namespace
}  // namespace kanalkit
