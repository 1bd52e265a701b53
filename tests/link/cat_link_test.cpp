#include "link/cat_link.h"

#include <climits>
#include <optional>

#include "fakes/fake_fixture.h"

namespace kanalkit {
namespace {

using fakes::RadioFault;
using fakes::Waited;
using std::chrono::milliseconds;

constexpr std::int64_t Pause = milliseconds(CatTimings.PauseAfterCommand).count();
// The deadline of an answer, counted from the write: the pause, then the reply time-out.
constexpr std::int64_t Deadline = Pause + CatTimings.ReplyTimeout.count();

static_assert(BuildFrame(WriteEeprom, 0x050F, 0x7F, 0xFF) ==
              CommandFrame{0x05, 0x0F, 0x7F, 0xFF, 0xBC});
static_assert(BuildFrame(ReadEeprom, 0x1C3B) == CommandFrame{0x1C, 0x3B, 0x00, 0x00, 0xBB});
static_assert(BuildFrame(ReadEeprom, 1294) == CommandFrame{0x05, 0x0E, 0x00, 0x00, 0xBB});

TEST(CatCommandTest, CommandsKnowTheirAnswers) {
  EXPECT_EQ(ReadEeprom.opcode, 0xBB);
  EXPECT_EQ(ReadEeprom.answerLength, 2);
  EXPECT_EQ(WriteEeprom.opcode, 0xBC);
  EXPECT_EQ(WriteEeprom.answerLength, 1);
  EXPECT_EQ(BuildFrame(ReadEeprom, 0x0544), (CommandFrame{0x05, 0x44, 0x00, 0x00, 0xBB}));
}

class CatLinkTest : public fakes::FakesTest {
 protected:
  void SetUp() override {
    FakesTest::SetUp();
    radio.memory[0x0100] = 0x12;
    radio.memory[0x0101] = 0x34;
    radio.memory[0x0102] = 0x56;
    radio.memory[0x0200] = 0xA1;
    radio.memory[0x0201] = 0xA2;
  }
};

// The reply rule: a read's answer is two bytes, a write's one; the link waits for the whole
// answer up to the deadline. A byte beyond the whole answer fails the exchange; one that comes
// after the exchange returned and before the next command fails that next command unsent.
TEST_F(CatLinkTest, ReplyRule) {
  using enum LinkStatus;
  using enum RadioFault;
  constexpr std::array<std::uint8_t, 2> Right{0x12, 0x34};
  struct Case {
    const char* what;
    RadioFault fault;
    int splitMs, lateMs;
    LinkStatus status;
    std::array<std::uint8_t, 2> bytes;  // when Ok
    std::int64_t returnsAt;             // after the write
    std::int64_t idleBeforeNext;        // time the caller spends before the next command; -1: none
    LinkStatus next;                    // what the next command gets
  } const cases[] = {
      {"two bytes at once", None, 0, 0, Ok, Right, Pause, 0, Ok},
      {"split inside the pause", Split, 20, 0, Ok, Right, Pause, 0, Ok},
      {"split past the pause", Split, 100, 0, Ok, Right, 5 + 100, 0, Ok},
      {"split past the deadline", Split, 1600, 0, NoAnswer, {}, Deadline + 1, -1, Ok},
      {"one byte to a read", OneByte, 0, 0, NoAnswer, {}, Deadline + 1, 0, Ok},
      {"three bytes", ThreeBytes, 0, 0, ExtraBytes, {}, Pause, 0, Ok},
      {"a late byte within the pause", LateByte, 0, 2, ExtraBytes, {}, Pause, 0, Ok},
      {"a late byte before the next command", LateByte, 0, 60, Ok, Right, Pause, 20, StrayBefore},
      {"silent", Silent, 0, 0, NoAnswer, {}, Deadline + 1, 0, Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    CatLink& cat = OpenLink();
    radio.fault = c.fault;
    radio.splitMs = c.splitMs;
    radio.lateMs = c.lateMs;
    const ReadResult first = cat.ReadEeprom(0x0100);
    EXPECT_EQ(first.status, c.status);
    if (c.status == Ok) {
      EXPECT_EQ(first.bytes, c.bytes);
    }
    EXPECT_EQ(Elapsed(), c.returnsAt);
    if (c.idleBeforeNext < 0) continue;

    clock.Sleep(milliseconds(c.idleBeforeNext));
    radio.fault = RadioFault::None;
    const std::size_t sent = radio.frames.size();
    if (c.status != LinkStatus::Ok) {
      EXPECT_EQ(cat.CleanLine(), LinkStatus::Ok);
    }
    if (c.next != LinkStatus::Ok) {
      EXPECT_EQ(cat.ReadEeprom(0x0200).status, c.next);
      EXPECT_EQ(radio.frames.size(), sent);  // nothing went out
      EXPECT_EQ(cat.CleanLine(), LinkStatus::Ok);
    }
    // After a clean line the next answer is the next command's, whole.
    const ReadResult second = cat.ReadEeprom(0x0200);
    EXPECT_EQ(second.status, LinkStatus::Ok);
    EXPECT_EQ(second.bytes, (std::array<std::uint8_t, 2>{0xA1, 0xA2}));
    EXPECT_TRUE(cat.Settle());
    EXPECT_EQ(radio.Queued(), 0u);
  }
}

TEST_F(CatLinkTest, WriteStoresTwoBytesAndTakesItsSingleAnswerByte) {
  CatLink& cat = OpenLink();
  EXPECT_EQ(cat.WriteEeprom(0x050F, 0x7F, 0xFF), LinkStatus::Ok);
  ASSERT_EQ(radio.frames.size(), 1u);
  EXPECT_EQ(radio.frames[0], (CommandFrame{0x05, 0x0F, 0x7F, 0xFF, 0xBC}));
  EXPECT_EQ(radio.memory[0x050F], 0x7F);
  EXPECT_EQ(radio.memory[0x0510], 0xFF);
  EXPECT_EQ(Elapsed(), Pause);
  EXPECT_EQ(Transcript(), std::vector<std::string>{Waited(CatTimings.PauseAfterCommand)});

  radio.fault = RadioFault::Silent;
  EXPECT_EQ(cat.WriteEeprom(0x050F, 0, 0), LinkStatus::NoAnswer);
}

// The fake line's two faults that no reply rule can see in one exchange: a bit error in one
// answer, and a frame lost with noise bytes taken for its answer. A test that drives a transfer
// through them relies on the link getting exactly these bytes.
TEST_F(CatLinkTest, FakeBitErrorsAndLostFramesReachTheLinkAsAnswers) {
  struct Case {
    const char* what;
    std::array<std::uint8_t, 3> mask;
    std::array<std::uint8_t, 2> bytes;
  } const cases[] = {
      {"first byte", {0x01, 0x00, 0x00}, {0x13, 0x34}},
      {"second byte", {0x00, 0x80, 0x00}, {0x12, 0xB4}},
      {"both bytes", {0x10, 0x10, 0x00}, {0x02, 0x24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    radio.memory[0x0100] = 0x12;
    radio.memory[0x0101] = 0x34;
    CatLink& cat = OpenLink();
    radio.bitErrorFrame = 2;
    radio.bitErrorMask = c.mask;
    const ReadResult first = cat.ReadEeprom(0x0100);
    EXPECT_EQ(first.status, LinkStatus::Ok);
    EXPECT_EQ(first.bytes, (std::array<std::uint8_t, 2>{0x12, 0x34}));
    const ReadResult second = cat.ReadEeprom(0x0100);
    EXPECT_EQ(second.status, LinkStatus::Ok);
    EXPECT_EQ(second.bytes, c.bytes);
    EXPECT_EQ(cat.ReadEeprom(0x0100).bytes, (std::array<std::uint8_t, 2>{0x12, 0x34}));
  }

  // A lost read: the noise is its answer. A lost write is not carried out; one noise byte is
  // its whole answer, two are one too many.
  Fresh();
  radio.memory[0x0100] = 0x12;
  CatLink& cat = OpenLink();
  radio.lostFrame = 1;
  radio.lostNoise = {0xA5, 0x5A};
  const ReadResult lost = cat.ReadEeprom(0x0100);
  EXPECT_EQ(lost.status, LinkStatus::Ok);
  EXPECT_EQ(lost.bytes, (std::array<std::uint8_t, 2>{0xA5, 0x5A}));
  radio.lostFrame = 2;
  radio.lostNoise = {0x00};
  EXPECT_EQ(cat.WriteEeprom(0x0100, 0x77, 0x77), LinkStatus::Ok);
  EXPECT_EQ(radio.memory[0x0100], 0x12);
  radio.lostFrame = 3;
  radio.lostNoise = {0x00, 0x00};
  EXPECT_EQ(cat.WriteEeprom(0x0100, 0x77, 0x77), LinkStatus::ExtraBytes);
  EXPECT_EQ(radio.memory[0x0100], 0x12);
}

TEST_F(CatLinkTest, CommandIsOneFrameThenThePauseCountedFromTheWrite) {
  CatLink& cat = OpenLink();
  EXPECT_EQ(cat.ReadEeprom(1294).status, LinkStatus::Ok);
  ASSERT_EQ(radio.frames.size(), 1u);
  EXPECT_EQ(radio.frames[0], (CommandFrame{0x05, 0x0E, 0x00, 0x00, 0xBB}));
  EXPECT_EQ(Transcript(), std::vector<std::string>{Waited(CatTimings.PauseAfterCommand)});

  // A write that takes 20 ms leaves 35 ms of the pause: the next command goes out on time.
  Transcript().clear();
  radio.writeTakesMs = 20;
  EXPECT_EQ(cat.ReadEeprom(1294).status, LinkStatus::Ok);
  EXPECT_EQ(Transcript(),
            std::vector<std::string>{Waited(CatTimings.PauseAfterCommand - milliseconds(20))});
  EXPECT_EQ(radio.frameTimes, (std::vector<std::int64_t>{linkOpenedAt, linkOpenedAt + Pause + 20}));
}

TEST_F(CatLinkTest, SilentRadioIsNoAnswerJustAfterTheDeadline) {
  for (std::int64_t offset : {std::int64_t{0}, std::int64_t{INT32_MAX} - 700}) {
    SCOPED_TRACE(offset);
    Fresh();
    clock.offset = offset;  // where a 32-bit count would wrap during the wait
    CatLink& cat = OpenLink();
    radio.fault = RadioFault::Silent;
    EXPECT_EQ(cat.ReadEeprom(0x100).status, LinkStatus::NoAnswer);
    EXPECT_EQ(Elapsed(), Deadline + 1);
    EXPECT_EQ(cat.PortLabel(), "COM1");
    EXPECT_TRUE(window.lines.empty());  // what the user sees is the shell's business
  }
}

TEST_F(CatLinkTest, ByteArrivingAfterTheDeadlineIsATimeOut) {
  radio.latencyMs = static_cast<int>(Deadline) + 1;
  EXPECT_EQ(OpenLink().ReadEeprom(0x100).status, LinkStatus::NoAnswer);

  Fresh();
  radio.memory[0x0101] = 0x34;
  radio.latencyMs = static_cast<int>(Deadline);  // on the deadline itself: still in time
  const ReadResult onTime = OpenLink().ReadEeprom(0x100);
  EXPECT_EQ(onTime.status, LinkStatus::Ok);
  EXPECT_EQ(onTime.bytes[1], 0x34);
}

TEST_F(CatLinkTest, FastModeSendsAfterTheAnswerAndTheGuardGap) {
  CatLink& cat = OpenLink({.fast = true});
  for (int i = 0; i < 3; ++i) {
    const ReadResult result = cat.ReadEeprom(0x0100);
    EXPECT_EQ(result.status, LinkStatus::Ok);
    EXPECT_EQ(result.bytes, (std::array<std::uint8_t, 2>{0x12, 0x34}));
  }
  // Answers come 5 ms after a command; the next one follows after the guard gap. The first
  // answer of a session is watched as long as any answer may take: stray bytes ahead of a slow
  // radio's answer would show then.
  const std::int64_t step = radio.latencyMs + CatTimings.FastGuardGap.count();
  const std::int64_t first = CatTimings.ReplyTimeout.count() + CatTimings.FastGuardGap.count();
  EXPECT_EQ(radio.frameTimes, (std::vector<std::int64_t>{linkOpenedAt, linkOpenedAt + first,
                                                         linkOpenedAt + first + step}));
  EXPECT_EQ(Transcript(), (std::vector<std::string>{Waited(milliseconds(first - radio.latencyMs)),
                                                    Waited(CatTimings.FastGuardGap)}));

  // Time the caller spends counts toward the gap; the deadline and its time-out stay.
  Transcript().clear();
  clock.Sleep(milliseconds(50));
  EXPECT_EQ(cat.ReadEeprom(0x0100).status, LinkStatus::Ok);
  EXPECT_EQ(Transcript(), std::vector<std::string>{Waited(milliseconds(50))});
  radio.fault = RadioFault::OneByte;
  const std::int64_t before = clock.now;
  EXPECT_EQ(cat.ReadEeprom(0x0100).status, LinkStatus::NoAnswer);
  EXPECT_EQ(clock.now - before,
            CatTimings.FastGuardGap.count() + CatTimings.ReplyTimeout.count() + 1);
}

// On a line like a real one the next command goes as soon as the pace lets it: normal mode
// after the pause or the answer, whichever is later; fast mode after the answer and its guard.
TEST_F(CatLinkTest, PaceUnderEachStandardHabit) {
  for (bool fast : {false, true}) {
    for (const fakes::LineHabits& habits : fakes::StandardHabits) {
      SCOPED_TRACE(std::string(habits.what) + (fast ? ", fast" : ""));
      Fresh();
      fakes::Apply(fakes, habits);
      CatLink& cat = OpenLink({.fast = fast});
      for (int i = 0; i < 20; ++i) ASSERT_EQ(cat.ReadEeprom(0x0100).status, LinkStatus::Ok);
      const std::int64_t latency = habits.latencyMs, late = habits.sleepLateMs;
      const std::int64_t least = fast ? latency : std::max(Pause, latency);
      const std::int64_t most =
          fast ? latency + CatTimings.FastGuardGap.count() + late : std::max(Pause + late, latency);
      // The first answer of a fast session is watched longer.
      for (std::size_t i = 2; i < radio.frameTimes.size(); ++i) {
        SCOPED_TRACE(i);
        const std::int64_t spacing = radio.frameTimes[i] - radio.frameTimes[i - 1];
        EXPECT_GE(spacing, least);
        EXPECT_LE(spacing, most);
      }
    }
  }
}

TEST_F(CatLinkTest, OpenNamesClosesOpensAndConfiguresThePort) {
  CatLink cat(radio, clock, nullptr);
  EXPECT_EQ(cat.Open({ComPort(5), CatSpeed::Baud38400}).status, OpenStatus::Ok);
  EXPECT_TRUE(cat.IsOpen());
  EXPECT_EQ(cat.PortLabel(), "COM5");
  EXPECT_EQ(radio.openedName, "COM5");
  ASSERT_EQ(radio.applied.size(), 1u);
  EXPECT_EQ(radio.applied[0].speed, CatSpeed::Baud38400);
  EXPECT_EQ(radio.applied[0].dataBits, 8);
  EXPECT_EQ(radio.applied[0].parity, 'n');
  EXPECT_EQ(radio.applied[0].stopBits, 2);
  // The window is the shell's business: the link only waits.
  EXPECT_EQ(Transcript(), (std::vector<std::string>{
                              Waited(CatTimings.SelectPortWait), Waited(CatTimings.ClosePortWait),
                              Waited(CatTimings.ClosePortWait), "openport COM5"}));

  // Opened again: the port this link opened is closed first.
  Transcript().clear();
  EXPECT_EQ(cat.Open({ComPort(2), CatSpeed::Baud4800}).status, OpenStatus::Ok);
  EXPECT_EQ(Transcript(), (std::vector<std::string>{
                              Waited(CatTimings.SelectPortWait), Waited(CatTimings.ClosePortWait),
                              "closeport", Waited(CatTimings.ClosePortWait), "openport COM2"}));
}

TEST_F(CatLinkTest, PortThatWillNotOpenReportsTheDeviceAndWhy) {
  radio.openFails = true;
  radio.openFailure = {"/dev/ttyS1", OpenProblem::PermissionDenied};
  CatLink cat(radio, clock, nullptr);
  const OpenResult result = cat.Open({ComPort(2), CatSpeed::Baud9600});
  EXPECT_EQ(result.status, OpenStatus::OpenFailed);
  EXPECT_EQ(result.failure.device, "/dev/ttyS1");
  EXPECT_EQ(result.failure.problem, OpenProblem::PermissionDenied);
  EXPECT_FALSE(cat.IsOpen());
  cat.Close();
  EXPECT_EQ(radio.closes, 0);  // nothing of ours was open
}

TEST_F(CatLinkTest, RefusedSettingsLeaveNoPortOpen) {
  radio.applyFails = true;
  CatLink cat(radio, clock, nullptr);
  EXPECT_EQ(cat.Open({ComPort(2), CatSpeed::Baud9600}).status, OpenStatus::SettingsRefused);
  EXPECT_FALSE(cat.IsOpen());
  EXPECT_FALSE(radio.isOpen);
  cat.Close();
  EXPECT_EQ(radio.closes, 1);  // the device's own, none of the link's
}

TEST_F(CatLinkTest, CloseWithNoPortOnlyWaits) {
  CatLink cat(radio, clock, nullptr);
  EXPECT_EQ(cat.Close(), LinkStatus::Ok);
  EXPECT_EQ(Transcript(), (std::vector<std::string>{Waited(CatTimings.ClosePortWait),
                                                    Waited(CatTimings.ClosePortWait)}));
  EXPECT_EQ(radio.closes, 0);
}

TEST_F(CatLinkTest, ATerminationSignalEndsWaitsAndExchanges) {
  // A signal that came during a wait ends what follows it.
  CatLink& cat = OpenLink({.withTermination = true});
  EXPECT_EQ(clock.now,
            milliseconds(CatTimings.SelectPortWait + 2 * CatTimings.ClosePortWait).count());
  fakes.termination.pending = 15;
  EXPECT_TRUE(cat.Interrupted());
  EXPECT_EQ(cat.ReadEeprom(0x100).status, LinkStatus::Interrupted);
  EXPECT_TRUE(radio.frames.empty());
  EXPECT_EQ(cat.Open({ComPort(1), CatSpeed::Baud9600}).status, OpenStatus::Interrupted);
}

}  // namespace
}  // namespace kanalkit
