// A send keeps what the row does not carry on a channel in use whose frequency stays, and
// writes only what changes; a new channel, or a changed frequency, gets the row's record.
#include <cstdio>
#include <set>
#include <vector>

#include "codec/record_encoding.h"
#include "fakes/fake_fixture.h"
#include "fakes/transfer_runs.h"
#include "table/row_plan.h"
#include "transfer/readout.h"
#include "transfer/table_files.h"
#include "transfer/upload.h"

namespace kanalkit {
namespace {

using fakes::MarkedInUse;
using fakes::StoredByte;

constexpr const char* Header = "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n";
constexpr int Channel = 5;

// A record in which every field differs from what the rows below ask for: FM narrow off, USB,
// shift down with its is_duplex bit (as every real record holds it), band code 3 for 145.5 MHz,
// 5 MHz offset, a CW split partner in band 3, steps, a cross tone mode, and every bit without a
// name set.
ChannelRecord Held() {
  ChannelRecord r{0x39, 0x73, 0x7A, 0xAB, 0x15, 0xD3, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0,   0,
                  0,    0,    0,    0,    0,    0,    'O',  'L',  'D',  'N',  'A',  'M',  'E', ' '};
  StoreBig32(r, 12, 14550000);
  StoreBig32(r, 16, 500000);
  return r;
}

class KeepUncarriedTest : public fakes::FakesTest {
 protected:
  // eachRowOnItsOwn: every row is sent, in order, as if no later row named its channel.
  TransferOutcome Send(const std::string& rows, bool fast, SendRule rule = SendRule::KeepUncarried,
                       bool eachRowOnItsOwn = false) {
    fakes::WriteFile("FT_TEST.CSV", std::string(Header) + rows);
    CatLink link(radio, clock, nullptr);
    link.SetFast(fast);
    EXPECT_EQ(link.Open({ComPort(1), CatSpeed::Baud9600}).status, OpenStatus::Ok);
    radio.frames.clear();
    return fakes::SendTableFile(link, window, "FT_TEST.CSV", rule, !eachRowOnItsOwn);
  }
  // Reads the radio into KANALKIT.CSV and returns its rows after the header.
  std::string Readout(bool fast) {
    CatLink link(radio, clock, nullptr);
    link.SetFast(fast);
    EXPECT_EQ(link.Open({ComPort(1), CatSpeed::Baud9600}).status, OpenStatus::Ok);
    EXPECT_EQ(fakes::ReadIntoNewTable(link, window).end, TransferEnd::Done);
    const std::string text = fakes::ReadFile("KANALKIT.CSV");
    return text.substr(text.find("\r\n") + 2);
  }
  int RecordWrites() const {
    int writes = 0;
    for (const CommandFrame& f : radio.frames) {
      const int address = f[0] * 256 + f[1];
      writes += f[4] == 0xBC && address > UsedMapBase + UsedMapLength;
    }
    return writes;
  }
};

ChannelRecord Planned(const std::string& row) {
  char separator = '\0';
  return PlanRow(row.substr(0, row.find('\r')), separator).image;
}

// Per field, where the send takes it from on a channel that holds Held(): K the radio, R the
// row. Columns: in use with the same frequency and the same shift, with another shift, sent as
// a split; in use with another frequency; not in use.
TEST_F(KeepUncarriedTest, EachFieldIsKeptOrCarried) {
  const std::string rows[] = {
      "M;*;005;FMN;14550000;      -R;   ;NEWNAME ;*\r\n",
      "M;*;005;FMN;14550000;      +R;   ;NEWNAME ;*\r\n",
      "M;*;005;FMN;14550000;14600000;AM ;NEWNAME ;*\r\n",
      "M;*;005;FMN;14551000;      -R;   ;NEWNAME ;*\r\n",
      "M;*;005;FMN;14550000;      -R;   ;NEWNAME ;*\r\n",
  };
  const char* const columns[] = {"same frequency and shift", "another shift", "a split",
                                 "another frequency", "not in use"};
  namespace rf = record_field;
  struct Field {
    const char* name;
    int byte;
    std::uint8_t mask;
    const char* from;  // one letter per column
  } const fields[] = {
      {"n mark", 0, rf::NMark.Mask(), "RRRRR"},
      {"byte 0 bit 5", 0, rf::SubBandFlag.Mask(), "KKKRR"},
      {"byte 0 bits 4-3", 0, rf::Unknown0.Mask(), "KKKRR"},
      {"mode", 0, rf::ModeCode.Mask(), "RRRRR"},
      {"duplex", 1, rf::DuplexCode.Mask(), "RRRRR"},
      {"is_duplex", 1, rf::IsDuplexFlag.Mask(), "KRRRR"},
      {"CW/DIG narrow", 1, rf::CwDigNarrowFlag.Mask(), "KKKRR"},
      {"FM narrow", 1, rf::NarrowFlag.Mask(), "RRRRR"},
      {"band code", 1, rf::BandCode.Mask(), "KKKRR"},
      {"s mark", 2, rf::SMark.Mask(), "RRRRR"},
      {"byte 2 bit 6", 2, rf::Unknown2High.Mask(), "KKKRR"},
      {"IPO", 2, rf::IpoFlag.Mask(), "KKKRR"},
      {"ATT", 2, rf::AttFlag.Mask(), "KKKRR"},
      {"byte 2 bits 3-0", 2, rf::Unknown2Low.Mask(), "KKKRR"},
      {"steps", 3, 0xFF, "KKKRR"},
      {"tone mode", 4, 0xFF, "KKKRR"},
      {"byte 5 bits 7-6", 5, rf::Unknown5.Mask(), "KKKRR"},
      {"split mode", 5, rf::SplitModeCode.Mask(), "KKRRR"},
      {"split band", 5, rf::SplitBandCode.Mask(), "KKRRR"},
      {"tone codes", 6, 0xFF, "KKKKK"},
      {"tone codes", 11, 0xFF, "KKKKK"},
      {"frequency", 15, 0xFF, "RRRRR"},
      {"offset", 17, 0xFF, "KRRRR"},
      {"offset", 19, 0xFF, "KRRRR"},
      {"name", 20, 0xFF, "RRRRR"},
      {"name", 27, 0xFF, "RRRRR"},
  };
  for (bool fast : {false, true}) {
    for (std::size_t c = 0; c < std::size(rows); ++c) {
      SCOPED_TRACE(std::string(columns[c]) + (fast ? ", fast" : ""));
      Fresh();
      const ChannelRecord held = Held();
      fakes::PutChannel(radio, Channel, held);
      if (c == 4) radio.memory[UsedBitAt(Channel).Value()] = 0;
      const ChannelRecord row = Planned(rows[c]);
      EXPECT_EQ(Send(rows[c], fast).end, TransferEnd::Done);
      EXPECT_TRUE(MarkedInUse(radio, Channel));
      for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        const std::size_t k = static_cast<std::size_t>(f.byte);
        const ChannelRecord& source = f.from[c] == 'K' ? held : row;
        EXPECT_EQ(StoredByte(radio, Channel, f.byte) & f.mask, source[k] & f.mask);
      }
    }
  }
}

// The label of a row without a name: kept where the radio shows none, else blanked as before.
TEST_F(KeepUncarriedTest, AnEmptyNameKeepsAnAbsentOrBlankLabel) {
  struct Case {
    const char* what;
    bool heldFlag;  // byte 0 bit 6: no own label
    const char* heldLabel;
    const char* rowName;
    bool flag;
    const char* label;
  } const cases[] = {
      {"absent", true, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "        ", true,
       "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
      {"blank", false, "        ", "        ", false, "        "},
      {"a name, emptied", false, "OLDNAME ", "        ", true, "        "},
      {"absent, named", true, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "NEW     ", false, "NEW     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    ChannelRecord held = Held();
    record_field::NameFlag.Set(held, c.heldFlag ? 1 : 0);
    for (int i = 0; i < 8; ++i) held[static_cast<std::size_t>(20 + i)] = c.heldLabel[i];
    fakes::PutChannel(radio, Channel, held);
    const std::string row =
        std::string("M; ;005;USB;14550000;      -R;   ;") + c.rowName + "; \r\n";
    EXPECT_EQ(Send(row, false).end, TransferEnd::Done);
    EXPECT_EQ(StoredByte(radio, Channel, 0) >> 6 & 1, c.flag ? 1 : 0);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(StoredByte(radio, Channel, 20 + i), static_cast<std::uint8_t>(c.label[i])) << i;
  }
}

// A readout sent back writes no record byte and no map bit, and says so; one name changed
// writes that one pair and the channel's map bit around it. The rule that writes every row
// resets what the table has no column for.
TEST_F(KeepUncarriedTest, AnUnchangedReadoutWritesNothing) {
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "normal");
    Fresh();
    fakes::PutChannel(radio, Channel, Held());
    ChannelRecord other = Held();
    StoreBig32(other, 12, 43880000);
    StoreBig32(other, 16, 760000);
    fakes::PutChannel(radio, 200, other);
    StoreBig32(other, 12, 14300000);
    fakes::PutChannel(radio, 1, other);
    const auto before = radio.memory;
    const std::string rows = Readout(fast);

    TransferOutcome outcome = Send(rows, fast);
    EXPECT_EQ(outcome.end, TransferEnd::Done);
    EXPECT_TRUE(radio.memory == before);
    EXPECT_EQ(RecordWrites(), 0);
    EXPECT_EQ(outcome.channelsWritten, 0);
    EXPECT_EQ(outcome.channelsUnchanged, ChannelCount);
    EXPECT_EQ(outcome.channelsCleared, 0);

    std::string renamed = rows;
    renamed.replace(renamed.find("OLDNAME ", renamed.find(";005;")), 8, "OLDNAMX ");
    outcome = Send(renamed, fast);
    EXPECT_EQ(outcome.channelsWritten, 1);
    EXPECT_EQ(RecordWrites(), 1);  // the pair of bytes 26 and 27
    for (std::size_t a = 0; a < before.size(); ++a) {
      if (a != RecordByteAt(Channel, 26).Value()) {
        EXPECT_EQ(radio.memory[a], before[a]) << a;
      }
    }
    EXPECT_EQ(StoredByte(radio, Channel, 26), 'X');

    outcome = Send(rows, fast, SendRule::WriteEveryRow);
    EXPECT_EQ(outcome.channelsWritten, 3);
    EXPECT_EQ(outcome.channelsCleared, 0);  // the empty channels were empty
    EXPECT_EQ(StoredByte(radio, Channel, 3), UploadStepSettings);
    EXPECT_EQ(StoredByte(radio, Channel, 4), UploadToneSquelchMode);
  }
}

// Clearing counts only channels that were in use; reading what a decision needs fails before
// anything of that channel is written, also at an earlier row of a channel that two rows name.
TEST_F(KeepUncarriedTest, ClearsCountAndReadsFailBeforeWriting) {
  fakes::PutChannel(radio, Channel, Held());
  TransferOutcome outcome = Send("M; ;005;;;;;;\r\nM; ;006;;;;;;\r\n", false);
  EXPECT_EQ(outcome.channelsCleared, 1);
  EXPECT_EQ(outcome.channelsUnchanged, 1);
  EXPECT_FALSE(MarkedInUse(radio, Channel));

  const std::string row = "M; ;005;USB;14550000;      -R;   ;NEWNAME ; \r\n";
  for (const std::string& rows : {row, row + "M; ;005;USB;14550000;      +R;   ;NEWNAME ; \r\n"}) {
    for (bool fast : {false, true}) {
      SCOPED_TRACE(std::string(fast ? "fast" : "normal") + (rows == row ? "" : ", two rows"));
      Fresh();
      fakes::PutChannel(radio, Channel, Held());
      const auto before = radio.memory;
      radio.silentFromFrame = (fast ? 14 + 2 : 27) + 2;  // the map, then a record read
      outcome = Send(rows, fast);
      EXPECT_EQ(outcome.end, TransferEnd::NoAnswer);
      EXPECT_TRUE(outcome.channelUntouched);
      EXPECT_EQ(outcome.channel, Channel);
      EXPECT_TRUE(radio.memory == before);
    }
  }
}

}  // namespace
}  // namespace kanalkit

namespace kanalkit {
namespace {

// The US real memory on the fake radio: a readout with every name changed in its last
// letter writes the channels whose label changes, and only their label pairs.
TEST_F(KeepUncarriedTest, RenamedRealChannelsAreWritten) {
  const std::string image =
      fakes::ReadFile(std::string(KANALKIT_TEST_DATA) + "/real-memory/ft857-us-allrecs.eeprom");
  ASSERT_EQ(image.size(), radio.memory.size());
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "normal");
    Fresh();
    std::copy(image.begin(), image.end(), radio.memory.begin());
    std::string rows = Readout(fast);
    const std::size_t first = rows.find("Canton2m");
    ASSERT_NE(first, std::string::npos) << rows.substr(0, 300);
    rows[first + 7] = 'X';
    const TransferOutcome outcome = Send(rows, fast);
    EXPECT_EQ(outcome.channelsWritten, 1);
    EXPECT_EQ(StoredByte(radio, 1, 27), 'X');
  }
}

}  // namespace
}  // namespace kanalkit

namespace kanalkit {
namespace {

// Several rows of one channel: it is written once, from the last of them, and ends as sending
// each row on its own in order leaves it, what no column carries included; a channel that ends
// empty keeps the record bytes it had, only its used bit is cleared.
TEST_F(KeepUncarriedTest, TheRowsOfAChannelLeaveWhatSendingEachInOrderLeaves) {
  enum class Start { Held, Empty, OwnRow };  // OwnRow: holds what the last row writes whole
  struct Case {
    const char* what;
    Start start;
    std::vector<std::string> rows;
    bool writesNothing = false;
  } const cases[] = {
      {"a clear, then a write at the same frequency",
       Start::Held,
       {"M; ;005;;;;;;\r\n", "M;*;005;FMN;14550000;      -R;   ;NEWNAME ;*\r\n"}},
      {"another frequency, then back",
       Start::Held,
       {"M;*;005;FMN;14551000;      -R;   ;NEWNAME ;*\r\n",
        "M;*;005;FMN;14550000;      -R;   ;NEWNAME ;*\r\n"}},
      {"a split, then a -R row at the same frequency",
       Start::Held,
       {"M;*;005;FMN;14550000;14600000;AM ;NEWNAME ;*\r\n",
        "M;*;005;FMN;14550000;      -R;   ;NEWNAME ;*\r\n"}},
      {"the shift turned up, then down again",
       Start::Held,
       {"M; ;005;FM ;14550000;      +R;   ;        ; \r\n",
        "M; ;005;FM ;14550000;      -R;   ;        ; \r\n"}},
      {"the shift dropped, then asked for again",
       Start::Held,
       {"M; ;005;USB;14550000;        ;   ;NEWNAME ; \r\n",
        "M; ;005;USB;14550000;      -R;   ;        ; \r\n"}},
      {"a write, then a clear",
       Start::Held,
       {"M;*;005;FMN;14551000;      +R;   ;NEWNAME ;*\r\n", "M; ;005;;;;;;\r\n"}},
      {"a write onto an empty channel, then a clear",
       Start::Empty,
       {"M;*;005;FMN;14551000;      +R;   ;NEWNAME ;*\r\n", "M; ;005;;;;;;\r\n"},
       true},
      {"a write onto an empty channel, then one at its frequency without a name",
       Start::Empty,
       {"M;*;005;FMN;14551000;      +R;   ;NEWNAME ;*\r\n",
        "M; ;005;USB;14551000;        ;   ;        ; \r\n"}},
      {"a refused row and another channel's between",
       Start::Held,
       {"M;*;005;FMN;14551000;      -R;   ;NEWNAME ;*\r\n",
        "M; ;006;USB;14300000;        ;   ;        ; \r\n",
        "M; ;005;USB;99999999;      -R;   ;        ; \r\n",
        "M; ;005;USB;14550000;      -R;   ;        ; \r\n"}},
      {"the same row twice",
       Start::Held,
       {"M; ;005;USB;14550000;14600000;AM ;        ; \r\n",
        "M; ;005;USB;14550000;14600000;AM ;        ; \r\n"}},
      // Sent in order, the row lands on an empty channel: written whole, with the same bytes.
      {"a clear, then what the channel holds",
       Start::OwnRow,
       {"M; ;005;;;;;;\r\n", "M; ;005;FM ;14550000;      -R;   ;OWN     ; \r\n"}},
  };
  for (bool fast : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (fast ? ", fast" : ""));
      std::string rows;
      for (const std::string& row : c.rows) rows += row;
      const auto start = [&] {
        Fresh();
        fakes::PutChannel(radio, Channel,
                          c.start == Start::OwnRow ? Planned(c.rows.back()) : Held());
        if (c.start == Start::Empty) radio.memory[UsedBitAt(Channel).Value()] = 0;
        return radio.memory;
      };
      start();
      EXPECT_EQ(Send(rows, fast, SendRule::KeepUncarried, true).end, TransferEnd::Done);
      const auto inOrder = radio.memory;
      const auto before = start();
      const TransferOutcome outcome = Send(rows, fast);
      EXPECT_EQ(outcome.end, TransferEnd::Done);
      long refused = 0, named = 0;
      for (const std::string& row : c.rows) {
        char separator = '\0';
        const RowPlan plan = PlanRow(row.substr(0, row.find('\r')), separator);
        refused += plan.action == RowAction::Refuse;
        named += plan.channel == Channel && plan.action != RowAction::Refuse;
      }
      EXPECT_EQ(static_cast<long>(outcome.refused.size()), refused);
      EXPECT_EQ(outcome.overriddenRows, named - 1);
      for (int n : {Channel, 6}) {
        const bool inUse = (inOrder[UsedBitAt(n).Value()] >> ChannelUsedLocation(n).bit & 1) != 0;
        EXPECT_EQ(MarkedInUse(radio, n), inUse) << n;
        for (int k = 0; k < RecordLength; ++k) {
          const auto at = RecordByteAt(n, k).Value();
          EXPECT_EQ(radio.memory[at], MarkedInUse(radio, n) ? inOrder[at] : before[at])
              << "channel " << n << ", byte " << k;
        }
      }
      // Written once: no record pair twice, nothing at all when the radio held the outcome.
      std::vector<int> pairs;
      for (const CommandFrame& f : radio.frames) {
        const int address = f[0] * 256 + f[1];
        if (f[4] == 0xBC && address >= RecordByteAt(Channel, 0).Value() &&
            address < RecordByteAt(Channel, 27).Value())
          pairs.push_back(address);
      }
      EXPECT_EQ(std::set<int>(pairs.begin(), pairs.end()).size(), pairs.size());
      if (c.writesNothing) {
        EXPECT_TRUE(radio.memory == before);
        EXPECT_EQ(RecordWrites(), 0);
      }
    }
  }
}

}  // namespace
}  // namespace kanalkit

namespace kanalkit {
namespace {

// New records and splits as a real radio holds them, per slot and row. A slot never filled gets
// a zeroed record with the row's fields and is marked filled; a record written whole (another
// frequency, a slot emptied before, a clear folded in) keeps its tone codes and clarifier but
// clears both tone flags; an edit in place keeps all of bytes 6 to 11. A split is sent as a
// split inside the 2 m repeater sub-band too, is_duplex set exactly with a shift, and the
// offset is the row's where the record is written anew, the radio's where a shift stays.
TEST_F(KeepUncarriedTest, NewRecordsAndSplitsAsARealRadioHoldsThem) {
  namespace rf = record_field;
  // Real European channel 11 (145.725 MHz, -1.6 MHz) with both tone flags set and a clarifier
  // offset, so that what is kept, cleared and zeroed shows.
  const ChannelRecord real{0x85, 0x64, 0x00, 0x4B, 0x00, 0x00, 0x4A, 0x4A, 0x00, 0x00,
                           0x34, 0x12, 0x00, 0xDE, 0x5B, 0xD4, 0x00, 0x02, 0x71, 0x00,
                           'R',  '5',  ' ',  ' ',  ' ',  ' ',  ' ',  ' '};
  enum class Slot {
    NeverUsed,
    RecordBehindClearBits,
    SameFrequency,
    OtherFrequency,
    Emptied,
    ClearedFirst,
    OldSend
  };
  struct SlotCase {
    const char* what;
    Slot slot;
    RecordWrite write;
  } const slots[] = {
      {"a slot never used (0xFF)", Slot::NeverUsed, RecordWrite::New},
      {"a real record behind clear map bits", Slot::RecordBehindClearBits, RecordWrite::New},
      {"in use at the row's frequency", Slot::SameFrequency, RecordWrite::InPlace},
      {"in use at another frequency", Slot::OtherFrequency, RecordWrite::Whole},
      {"emptied before (filled, not in use)", Slot::Emptied, RecordWrite::Whole},
      {"in use, cleared by an earlier row", Slot::ClearedFirst, RecordWrite::Whole},
      // An earlier send wrote a split in the sub-band as duplex code 00 with is_duplex set.
      {"in use, an old send's split", Slot::OldSend, RecordWrite::InPlace},
  };
  struct RowCase {
    const char* what;
    const char* row;
    unsigned duplex;
    std::uint32_t second;  // bytes 16 to 19 where the record is written anew
  } const rows[] = {
      {"a split inside the 2 m sub-band", "M; ;005;FM ;14572500;14412500;FM ;R5      ;*\r\n",
       duplex_code::Split, 14412500},
      {"a split outside it", "M; ;005;USB; 1420000; 1423000;USB;DX      ;*\r\n", duplex_code::Split,
       1423000},
      {"-R inside the sub-band", "M; ;005;FM ;14572500;      -R;   ;R5      ;*\r\n",
       duplex_code::ShiftDown, 60000},
      {"an empty Duplex inside the sub-band", "M; ;005;FM ;14572500;        ;   ;R5      ;*\r\n",
       duplex_code::ShiftDown, 60000},
      {"simplex outside it", "M; ;005;FM ;14550000;        ;   ;NEU     ;*\r\n",
       duplex_code::Simplex, 0},
  };
  for (bool fast : {false, true}) {
    for (const SlotCase& s : slots) {
      for (const RowCase& r : rows) {
        SCOPED_TRACE(std::string(s.what) + ", " + r.what + (fast ? ", fast" : ""));
        Fresh();
        const ChannelRecord image = Planned(r.row);
        ChannelRecord held = real;
        if (s.slot == Slot::NeverUsed) held.fill(0xFF);
        // The radio's frequency is the row's but where the row moves the channel.
        if (s.slot != Slot::NeverUsed && s.slot != Slot::OtherFrequency)
          for (int k = 12; k < 16; ++k) held[static_cast<std::size_t>(k)] = image[k];
        if (s.slot == Slot::OtherFrequency) StoreBig32(held, 12, 14560000);
        if (s.slot == Slot::OldSend) {
          rf::DuplexCode.Set(held, duplex_code::Simplex);
          StoreBig32(held, 16, 14412500);
        }
        fakes::PutChannel(radio, Channel, held);
        const std::uint8_t bit = 1 << ChannelUsedLocation(Channel).bit;
        if (s.slot == Slot::NeverUsed || s.slot == Slot::RecordBehindClearBits ||
            s.slot == Slot::Emptied)
          radio.memory[UsedBitAt(Channel).Value()] &= static_cast<std::uint8_t>(~bit);
        if (s.slot == Slot::NeverUsed || s.slot == Slot::RecordBehindClearBits)
          radio.memory[FilledBitAt(Channel).Value()] &= static_cast<std::uint8_t>(~bit);
        const auto before = radio.memory;

        const TransferOutcome outcome = Send(
            (s.slot == Slot::ClearedFirst ? "M; ;005;;;;;;\r\n" : "") + std::string(r.row), fast);
        EXPECT_EQ(outcome.end, TransferEnd::Done);
        EXPECT_EQ(outcome.channelsWritten + outcome.channelsUnchanged, 1);
        EXPECT_TRUE(MarkedInUse(radio, Channel));
        EXPECT_TRUE(radio.memory[FilledBitAt(Channel).Value()] & bit);
        ChannelRecord after;
        for (int k = 0; k < RecordLength; ++k)
          after[static_cast<std::size_t>(k)] =
              static_cast<std::uint8_t>(StoredByte(radio, Channel, k));

        // An edit in place that changes nothing is no write; a record written anew always is.
        EXPECT_EQ(outcome.channelsWritten, s.write != RecordWrite::InPlace || after != held);

        // The transmit side: the duplex code, is_duplex with a shift and nowhere else, and the
        // split partner or offset.
        EXPECT_EQ(rf::DuplexCode.Get(after), r.duplex);
        const bool shift = r.duplex == duplex_code::ShiftDown || r.duplex == duplex_code::ShiftUp;
        EXPECT_EQ(rf::IsDuplexFlag.Get(after), shift ? 1u : 0u);
        // In place, a shift the radio holds keeps its offset, and so does a simplex row.
        const bool offsetKept =
            s.write == RecordWrite::InPlace &&
            (r.duplex == duplex_code::Simplex || (shift && rf::DuplexCode.Get(held) == r.duplex));
        EXPECT_EQ(LoadBig32(after, 16), offsetKept ? LoadBig32(held, 16) : r.second);
        EXPECT_EQ(LoadBig32(after, 12), LoadBig32(image, 12));
        // Bytes 6 to 11.
        for (std::size_t k = 6; k < 12; ++k) {
          std::uint8_t want = held[k];
          if (s.write == RecordWrite::New) want = 0;
          if (s.write == RecordWrite::Whole && k < 8) want &= static_cast<std::uint8_t>(~0x40);
          EXPECT_EQ(after[k], want) << "byte " << k;
        }
        // The rest of a record written anew is the row's.
        if (s.write != RecordWrite::InPlace) {
          for (std::size_t k : {0u, 1u, 2u, 3u, 4u, 5u, 20u, 21u, 27u})
            EXPECT_EQ(after[k], image[k]) << "byte " << k;
        }
        // Nothing else of the radio changed.
        for (std::size_t a = 0; a < before.size(); ++a) {
          const bool record =
              a >= RecordByteAt(Channel, 0).Value() && a <= RecordByteAt(Channel, 27).Value();
          if (!record && a != UsedBitAt(Channel).Value() && a != FilledBitAt(Channel).Value()) {
            EXPECT_EQ(radio.memory[a], before[a]) << a;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kanalkit
