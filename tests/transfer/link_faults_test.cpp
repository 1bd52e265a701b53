// Stray and late bytes on the line, in a readout and an upload, in both modes: the table and
// the radio are never wrong. Either the transfer finishes with exactly the right result, or it
// ends as a radio that stopped answering does, with nothing wrong kept.
#include <cstdio>

#include "fakes/fake_fixture.h"
#include "fakes/transfer_runs.h"
#include "transfer/readout.h"
#include "transfer/table_files.h"
#include "transfer/upload.h"

namespace kanalkit {
namespace {

using fakes::RadioFault;
using Image = std::array<std::uint8_t, 65536>;

Image Noise(std::uint32_t seed) {
  Image image{};
  fakes::Noise(seed).Fill(image);
  return image;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

struct Fault {
  const char* what;
  int strayFrame = 0;  // 0: no stray byte
  int strayMs = 0;     // after the frame was written
  RadioFault fault = RadioFault::None;
  int splitMs = 100;
  int lateTailMs = -1;
  // One bad exchange is retried and the transfer finishes; a line that is always bad ends it;
  // a late byte on every answer may do either, as the retries fall.
  enum { Finishes, Ends, Either } expect = Finishes;
  int latencyMs = 0;   // how long the radio takes to answer; 0: as the line's habits say
  int slowerFrom = 0;  // frames from this one on are answered after slowerMs; 0: never
  int slowerMs = 0;
  int strayCount = 1;  // stray bytes that come at once
  std::uint8_t strayByte = 0x5A;
};

// Stray bytes placed around answers that come `latency` ms after a command; normal mode reads
// them after its 55 ms pause or as they come, fast mode sends the next command after its guard.
std::vector<Fault> Faults(bool fast, bool upload, int latency) {
  const int pause = fast ? 0 : 55;
  // After the answer, within the exchange; after the exchange returned, during the next one.
  const int after = latency < pause ? 30 : latency + 1;
  const int next = std::max(pause, latency) + (fast ? 7 : 2);
  std::vector<Fault> faults;
  for (int frame : {1, 2, 3, 4, 15, 16}) {
    faults.push_back({.what = "stray before the answer", .strayFrame = frame, .strayMs = 2});
    faults.push_back({.what = "stray after the answer", .strayFrame = frame, .strayMs = after});
    faults.push_back({.what = "stray after the exchange, before the next answer",
                      .strayFrame = frame,
                      .strayMs = next});
  }
  faults.push_back({.what = "stray between the two bytes of an answer",
                    .strayFrame = 2,
                    .strayMs = latency + 5,
                    .fault = RadioFault::Split,
                    .splitMs = 20});
  if (upload) {
    faults.push_back({.what = "stray after a write's answer", .strayFrame = 3, .strayMs = after});
  }
  // A radio slower than the fast mode's guard and the normal mode's pause: a stray byte ahead
  // of a one-byte answer looks like the whole answer, and the radio's own comes later.
  for (int frame : {1, 2, 3, 4, 15}) {
    faults.push_back({.what = "slow radio, stray before the answer",
                      .strayFrame = frame,
                      .strayMs = 10,
                      .latencyMs = 70});
  }
  // A radio that turns slow, with two noise bytes ahead of its first slow answer: taken for
  // that answer, they would shift every later answer by one. The shift is caught, the reads
  // are made again, and the transfer finishes right.
  // A quick radio that turns slower than the pause just as two noise bytes come when its answer
  // is due, bytes like the memory's (zero, as the map bytes of empty groups): every later answer
  // comes one command late, and their overlapping bytes all agree. The readout's end finds the
  // late answer, and what was read since its last check is read again.
  faults.push_back(
      {.what = "radio slower than the pause from here, zero bytes when the answer is due",
       .strayFrame = 120,
       .strayMs = latency,
       .slowerFrom = 120,
       .slowerMs = 70,
       .strayCount = 2,
       .strayByte = 0x00});
  for (int frame : {5, 20}) {
    faults.push_back({.what = "radio slower from here, two noise bytes",
                      .strayFrame = frame,
                      .strayMs = 30,
                      .latencyMs = 5,
                      .slowerFrom = frame,
                      .slowerMs = 120,
                      .strayCount = 2,
                      .strayByte = 0xEE});
    faults.push_back({.what = "slow radio slower from here, two zero bytes",
                      .strayFrame = frame,
                      .strayMs = 100,
                      .latencyMs = 60,
                      .slowerFrom = frame,
                      .slowerMs = 200,
                      .strayCount = 2,
                      .strayByte = 0x00});
  }
  faults.push_back({.what = "late third byte on every read, within the pause",
                    .lateTailMs = 2,
                    .expect = Fault::Ends});
  faults.push_back({.what = "late third byte on every read, after the pause",
                    .lateTailMs = fast ? 8 : 54,
                    .expect = Fault::Either});
  faults.push_back({.what = "three bytes to every read",
                    .fault = RadioFault::ThreeBytes,
                    .expect = Fault::Ends});
  return faults;
}

class LinkFaultsTest : public fakes::FakesTest {
 protected:
  void Apply(const Fault& f) {
    radio.strayFrame = f.strayFrame;
    radio.strayMs = f.strayMs;
    radio.fault = f.fault;
    radio.splitMs = f.splitMs;
    radio.lateTailMs = f.lateTailMs;
    if (f.latencyMs > 0) radio.latencyMs = f.latencyMs;
    radio.slowerFromFrame = f.slowerFrom;
    radio.laterLatencyMs = f.slowerMs;
    radio.strayCount = f.strayCount;
    radio.strayByte = f.strayByte;
  }
  TransferOutcome Readout(bool fast) {
    return fakes::ReadIntoNewTable(OpenLink({.fast = fast}), window);
  }
  TransferOutcome Upload(const std::string& table, bool fast) {
    fakes::WriteFile("FT_TEST.CSV", table);
    return fakes::SendTableFile(OpenLink({.fast = fast}), window, "FT_TEST.CSV");
  }
};

TEST_F(LinkFaultsTest, StrayAndLateBytesNeverReachTheTableOrTheRadio) {
  // A readout of a few channels in use among random bytes; a map byte read wrong would be seen.
  Image readImage = Noise(857);
  for (int q = 0; q < UsedMapLength; ++q) readImage[UsedMapByteAt(q).Value()] = 0;
  for (int n : {1, 2, 3, 9, 210})
    readImage[UsedBitAt(n).Value()] |= 1 << ChannelUsedLocation(n).bit;
  // An upload of rows into a radio full of other data; bits of channels 211 to 216 are set.
  const std::string table =
      "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n"
      "M; ;002;FM ;14550000;      -R;   ;ANRUF 2M;*\r\n"
      "M; ;010;USB; 1420000; 1423000;USB;DX      ; \r\n"
      "M; ;011;   ;        ;        ;   ;        ; \r\n"
      "P; ;210;AM ;12000000;        ;   ;        ; \r\n";
  const Image uploadStart = Noise(4711);

  for (const fakes::LineHabits& habits : fakes::StandardHabits) {
    for (bool fast : {false, true}) {
      Fresh();
      radio.memory = readImage;
      ASSERT_EQ(Readout(fast).end, TransferEnd::Done);
      const std::vector<std::string> rightTable = Lines(fakes::ReadFile("KANALKIT.CSV"));
      Fresh();
      radio.memory = uploadStart;
      ASSERT_EQ(Upload(table, fast).end, TransferEnd::Done);
      const Image rightImage = radio.memory;

      for (bool upload : {false, true}) {
        for (const Fault& f : Faults(fast, upload, habits.latencyMs)) {
          SCOPED_TRACE(std::string(upload ? "upload, " : "readout, ") + f.what + ", frame " +
                       std::to_string(f.strayFrame) + (fast ? ", fast, " : ", ") + habits.what);
          Fresh();
          fakes::Apply(fakes, habits);
          radio.memory = upload ? uploadStart : readImage;
          Apply(f);
          const TransferOutcome outcome = upload ? Upload(table, fast) : Readout(fast);
          // Ending is the 798 box: a radio that fell silent, or answers that did not agree.
          const bool ended =
              outcome.end == TransferEnd::NoAnswer || outcome.end == TransferEnd::Garbled;
          if (f.expect == Fault::Finishes) {
            EXPECT_EQ(outcome.end, TransferEnd::Done);
          }
          if (f.expect == Fault::Ends) {
            EXPECT_TRUE(ended);
          }
          if (outcome.end != TransferEnd::Done) {
            EXPECT_TRUE(ended);
            EXPECT_EQ(outcome.portLabel, "COM1");
          }
          if (upload) {
            if (outcome.end == TransferEnd::Done) {
              EXPECT_TRUE(radio.memory == rightImage);
            }
            for (std::size_t a = 0; a < radio.memory.size(); ++a) {
              if (radio.memory[a] != uploadStart[a] && radio.memory[a] != rightImage[a]) {
                ADD_FAILURE() << "a wrong byte at " << a;
                break;
              }
            }
          } else {
            const std::vector<std::string> lines = Lines(fakes::ReadFile("KANALKIT.CSV"));
            if (outcome.end == TransferEnd::Done) {
              EXPECT_EQ(lines, rightTable);
            }
            ASSERT_LE(lines.size(), rightTable.size());
            for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], rightTable[i]);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kanalkit
