// The one rule for what a send leaves: new records as a real radio holds them, what an edit in
// place keeps, and that asking for held bytes step by step ends where knowing them all does.
#include "codec/record_keeping.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codec/record_encoding.h"

namespace kanalkit {
namespace {

namespace rf = record_field;

ChannelRecord Row(std::int32_t frequency, const char* name = nullptr) {
  ChannelRequest request;
  request.frequency = frequency;
  request.duplexEmpty = false;
  request.shiftDown = true;
  if (name != nullptr) request.name = name;
  ChannelRecord image = EncodeChannelRecord(request);
  BlankUnsendableNameBytes(image);
  return image;
}

// A real record (US channel 1: 147.285 MHz +, tone squelch 103.5 Hz, 5 kHz step) with both tone
// flags set, as no real record has them.
ChannelRecord Held() {
  return {0xA5, 0xA4, 0x00, 0x88, 0x05, 0x00, 0x4D, 0x48, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0,
          0xBD, 0x34, 0x00, 0x00, 0x00, 0x00, 'C',  'a',  'n',  't',  'o',  'n',  '2',  'm'};
}

ChannelRecord NeverFilled() {
  ChannelRecord r;
  r.fill(0xFF);
  return r;
}

HeldChannel Known(bool used, bool filled, const ChannelRecord& record) {
  HeldChannel h{used, filled, record, {}};
  h.known.set();
  return h;
}

// Asks for held bytes as the send does, reading them from the radio's record, until settled.
ChannelAfterSend StepByStep(HeldChannel held, const std::vector<ChannelRowEffect>& rows,
                            Keeping keeping, const ChannelRecord& radio, RecordBytes* read) {
  held.known.reset();
  for (int step = 0; step < 10; ++step) {
    const ChannelAfterSend after = AfterSend(held, rows, keeping);
    if (after.Settled()) return after;
    for (std::size_t k = 0; k < RecordLength; ++k) {
      if (!after.needed[k]) continue;
      EXPECT_FALSE(held.known[k]) << "byte " << k << " asked for twice";
      held.record[k] = radio[k];
      held.known.set(k);
    }
  }
  if (read != nullptr) *read = held.known;
  ADD_FAILURE() << "never settled";
  return {};
}

TEST(RecordKeepingTest, NewRecordsAsARealRadioHoldsThem) {
  const ChannelRecord row = Row(14550000, "NEU");
  const ChannelRecord moved = Row(14552500, "NEU");
  const ChannelRowEffect clear{true, {}};
  struct Case {
    const char* what;
    HeldChannel held;
    std::vector<ChannelRowEffect> rows;
    RecordWrite write;
    bool usedChanges, filledChanges;
    // Bytes 6 and 7 after the send, and whether bytes 8 to 11 are the held ones or zero.
    std::uint8_t byte6, byte7;
    bool heldCodes;
  } const cases[] = {
      {.what = "a slot never filled: zeroed, then the row; marked filled",
       .held = {false, false, NeverFilled(), {}},
       .rows = {{false, row}},
       .write = RecordWrite::New,
       .usedChanges = true,
       .filledChanges = true,
       .byte6 = 0x00,
       .byte7 = 0x00,
       .heldCodes = false},
      {.what = "in use but never marked filled (an old send): written anew the same way",
       .held = Known(true, false, Held()),
       .rows = {{false, Held()}},
       .write = RecordWrite::New,
       .usedChanges = false,
       .filledChanges = true,
       .byte6 = 0x00,
       .byte7 = 0x00,
       .heldCodes = false},
      {.what = "another frequency: written whole, tone codes kept, tone flags cleared",
       .held = Known(true, true, Held()),
       .rows = {{false, moved}},
       .write = RecordWrite::Whole,
       .usedChanges = false,
       .filledChanges = false,
       .byte6 = 0x0D,
       .byte7 = 0x08,
       .heldCodes = true},
      {.what = "filled, not in use (cleared before): written whole",
       .held = Known(false, true, Held()),
       .rows = {{false, Held()}},
       .write = RecordWrite::Whole,
       .usedChanges = true,
       .filledChanges = false,
       .byte6 = 0x0D,
       .byte7 = 0x08,
       .heldCodes = true},
      {.what = "cleared, then written again: written whole",
       .held = Known(true, true, Held()),
       .rows = {clear, {false, Held()}},
       .write = RecordWrite::Whole,
       .usedChanges = false,
       .filledChanges = false,
       .byte6 = 0x0D,
       .byte7 = 0x08,
       .heldCodes = true},
      {.what = "the same frequency: edited in place, the flags stay",
       .held = Known(true, true, Held()),
       .rows = {{false, Row(14728500, "Canton2m")}},
       .write = RecordWrite::InPlace,
       .usedChanges = false,
       .filledChanges = false,
       .byte6 = 0x4D,
       .byte7 = 0x48,
       .heldCodes = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChannelAfterSend after = AfterSend(c.held, c.rows, Keeping::KeepUncarried);
    ASSERT_TRUE(after.Settled());
    EXPECT_EQ(after.write, c.write);
    EXPECT_TRUE(after.used);
    EXPECT_TRUE(after.filled);
    EXPECT_EQ(after.usedChanges, c.usedChanges);
    EXPECT_EQ(after.filledChanges, c.filledChanges);
    EXPECT_EQ(after.record[6], c.byte6);
    EXPECT_EQ(after.record[7], c.byte7);
    for (std::size_t k = 8; k < 12; ++k)
      EXPECT_EQ(after.record[k], c.heldCodes ? c.held.record[k] : 0) << k;
    const ChannelRecord& sent = c.rows.back().image;
    if (c.write != RecordWrite::InPlace) {
      for (std::size_t k : {0u, 1u, 2u, 3u, 4u, 5u, 12u, 15u, 20u, 27u}) {
        EXPECT_EQ(after.record[k], sent[k]) << k;
      }
    } else {
      EXPECT_EQ(after.record[3], c.held.record[3]);  // the step stays
      EXPECT_EQ(after.record[4], c.held.record[4]);  // and the tone squelch
    }
    // A new record over bytes nobody read is written whole, all 28 bytes.
    if (c.write == RecordWrite::New && c.held.known.none()) {
      EXPECT_TRUE(after.written.all());
    }
  }
}

TEST(RecordKeepingTest, AClearIsTheUsedBitAlone) {
  const ChannelAfterSend after = AfterSend(
      Known(true, true, Held()), std::vector<ChannelRowEffect>{{true, {}}}, Keeping::KeepUncarried);
  EXPECT_TRUE(after.Clears());
  EXPECT_FALSE(after.used);
  EXPECT_TRUE(after.filled);
  EXPECT_FALSE(after.filledChanges);
  EXPECT_TRUE(after.written.none());
  EXPECT_EQ(after.record, Held());

  // A channel written, then cleared, keeps what it held: nothing is written at all.
  const std::vector<ChannelRowEffect> rows{{false, Row(14550000)}, {true, {}}};
  const ChannelAfterSend empty =
      AfterSend(HeldChannel{false, false, NeverFilled(), {}}, rows, Keeping::KeepUncarried);
  EXPECT_FALSE(empty.Changes());
}

TEST(RecordKeepingTest, WritingEveryRowWritesWhole) {
  const ChannelAfterSend after =
      AfterSend(Known(true, true, Held()), std::vector<ChannelRowEffect>{{false, Held()}},
                Keeping::WriteEveryRow);
  EXPECT_EQ(after.write, RecordWrite::Whole);
  EXPECT_EQ(after.record[6], 0x0D);
}

// Asked for step by step from nothing known, the rule ends where it ends knowing every byte, and
// it asks for the frequency first and never for a byte twice.
TEST(RecordKeepingTest, StepByStepEndsWhereKnowingAllDoes) {
  std::mt19937 random(31);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    ChannelRecord radio;
    for (auto& b : radio) b = static_cast<std::uint8_t>(byte(random));
    // Mostly the radio's frequency, so that edits in place are common.
    std::vector<ChannelRowEffect> rows;
    const int count = 1 + byte(random) % 3;
    for (int r = 0; r < count; ++r) {
      ChannelRowEffect row;
      row.clears = byte(random) % 5 == 0;
      row.image = radio;
      for (int k : {0, 1, 2, 5, 16, 19, 20, 27})
        if (byte(random) % 2 == 0) row.image[static_cast<std::size_t>(k)] ^= byte(random);
      if (byte(random) % 4 == 0) row.image[14] ^= 1;
      rows.push_back(row);
    }
    const bool used = byte(random) % 4 != 0, filled = byte(random) % 6 != 0;
    const Keeping keeping = byte(random) % 5 == 0 ? Keeping::WriteEveryRow : Keeping::KeepUncarried;
    const ChannelAfterSend all = AfterSend(Known(used, filled, radio), rows, keeping);
    ASSERT_TRUE(all.Settled());
    const ChannelAfterSend stepped =
        StepByStep(HeldChannel{used, filled, radio, {}}, rows, keeping, radio, nullptr);
    EXPECT_EQ(stepped.used, all.used);
    EXPECT_EQ(stepped.filled, all.filled);
    EXPECT_EQ(stepped.write, all.write);
    for (std::size_t k = 0; k < RecordLength; ++k) {
      // What the send writes is right; a byte it leaves need not be known.
      if (stepped.written[k]) {
        EXPECT_EQ(stepped.record[k], all.record[k]) << k;
      }
      // It writes what changes, and in a record written whole what it did not read.
      if (all.written[k] && all.write == RecordWrite::InPlace) {
        EXPECT_TRUE(stepped.written[k]) << k;
      }
      if (stepped.written[k] && !all.written[k]) {
        EXPECT_NE(all.write, RecordWrite::InPlace) << k;
      }
    }
  }
}

}  // namespace
}  // namespace kanalkit
