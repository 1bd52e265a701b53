// One bad answer in a transfer of real channel memory, at every frame of it: a bit error in one
// answer, as a line delivers it, or a frame lost with two noise bytes taken for its answer. The
// readout, the send in both modes (each row on its channel, several rows on one channel, every
// row written whole) and the restore. Whatever the fault does, the radio holds in every byte
// what it held or what the fault-free run leaves, a channel in use holds a whole record, a
// table holds only rows of the fault-free table, and a transfer that did not do all of it
// never ends as done.
#include <cstdio>
#include <cstring>

#include "fakes/fake_fixture.h"
#include "fakes/lines_sink.h"
#include "fakes/transfer_runs.h"
#include "transfer/readout.h"
#include "transfer/restore.h"
#include "transfer/table_files.h"
#include "transfer/upload.h"

namespace kanalkit {
namespace {

using Image = std::array<std::uint8_t, 65536>;

// Where the radio keeps the map and the records, written out here on its own.
constexpr int MapAt = 1295;      // map byte 0; channel n is bit (n-1) % 8 of byte (n-1) / 8
constexpr int RecordsAt = 1349;  // channel 1's record byte 0; 28 bytes a channel
constexpr int Channels = 210;

bool InUse(const Image& image, int n) {
  return (image[static_cast<std::size_t>(MapAt + (n - 1) / 8)] >> ((n - 1) % 8) & 1) != 0;
}
std::size_t RecordAt(int n) { return static_cast<std::size_t>(RecordsAt + 28 * (n - 1)); }
bool SameRecord(const Image& a, const Image& b, int n) {
  return std::memcmp(&a[RecordAt(n)], &b[RecordAt(n)], 28) == 0;
}

// The channels of the US memory kept in use: channel 1 (a name), the ones the field reports
// named, and the neighbours of an empty channel; the others are marked empty, their bytes stay.
constexpr std::array<int, 8> KeptInUse{1, 9, 16, 18, 19, 20, 21, 22};

Image SmallUsImage() {
  const std::string bytes =
      fakes::ReadFile(std::string(KANALKIT_TEST_DATA) + "/real-memory/ft857-us-allrecs.eeprom");
  Image image{};
  EXPECT_EQ(bytes.size(), image.size());
  std::memcpy(image.data(), bytes.data(), std::min(bytes.size(), image.size()));
  for (int q = 0; q < 27; ++q) image[static_cast<std::size_t>(MapAt + q)] = 0;
  for (int n : KeptInUse) {
    image[static_cast<std::size_t>(MapAt + (n - 1) / 8)] |=
        static_cast<std::uint8_t>(1 << ((n - 1) % 8));
  }
  return image;
}

// The fields of a table row, and back.
std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t at; (at = row.find(';', start)) != std::string::npos; start = at + 1)
    fields.push_back(row.substr(start, at - start));
  fields.push_back(row.substr(start));
  return fields;
}
std::string Row(const std::vector<std::string>& fields) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) row += (i > 0 ? ";" : "") + fields[i];
  return row + "\r\n";
}

enum class Kind { Readout, Send, Fold, WriteAll, Restore };

struct Transfer {
  const char* what;
  Kind kind;
};
constexpr Transfer Transfers[] = {
    {"readout", Kind::Readout},
    {"send", Kind::Send},
    {"send, several rows on one channel", Kind::Fold},
    {"send --write-all", Kind::WriteAll},
    {"restore", Kind::Restore},
};

// One fault at one frame (counted from 1 after the link opened).
struct LineFault {
  const char* what;
  std::array<std::uint8_t, 3> mask;  // a bit error in the answer, when not all zero
  bool lost;                         // the frame is lost, two noise bytes come instead
};
constexpr LineFault Faults[] = {
    {"bit error in answer byte 0", {0x01, 0x00, 0x00}, false},
    {"bit error in answer byte 1", {0x00, 0x40, 0x00}, false},
    {"bit errors in both answer bytes", {0x80, 0x02, 0x00}, false},
    {"frame lost, two noise bytes", {}, true},
};

// A bit error does the same whenever it comes; the noise of a lost frame comes when the radio's
// answer would, before or after the normal mode's pause.
std::vector<fakes::LineHabits> HabitsOf(const LineFault& fault) {
  if (!fault.lost) return {fakes::StandardHabits[0]};
  return {fakes::StandardHabits[0], fakes::StandardHabits[2]};
}

struct Result {
  TransferOutcome outcome;
  Image memory{};
  std::vector<std::string> lines;  // the readout's table
  std::string read;                // the readout's record file
  int frames = 0;
};

class AnswerFaultsTest : public fakes::FakesTest {
 protected:
  // The fault-free runs of every transfer and mode, and what they start from.
  void RunFaultFree() {
    small_ = SmallUsImage();
    for (bool fast : {false, true}) {
      Result readout = Run(Kind::Readout, fast, nullptr, 0);
      ASSERT_EQ(readout.outcome.end, TransferEnd::Done);
      ASSERT_EQ(readout.lines.size(), 211u);
      if (!fast) {
        readLines_ = readout.lines;
        MakeTables();
      }
      faultFree_[Index(Kind::Readout, fast)] = readout;
      for (Kind kind : {Kind::Send, Kind::Fold, Kind::WriteAll, Kind::Restore}) {
        const Result result = Run(kind, fast, nullptr, 0);
        ASSERT_EQ(result.outcome.end, TransferEnd::Done);
        faultFree_[Index(kind, fast)] = result;
        if (kind == Kind::Send && !fast) sent_ = result.memory;
      }
    }
    const Image& restored = faultFree_[Index(Kind::Restore, false)].memory;
    ASSERT_TRUE(std::equal(&restored[MapAt], &restored[MapAt + 27], &small_[MapAt]))
        << "the restore gives the map back as it was read";
  }

  static std::size_t Index(Kind kind, bool fast) {
    return static_cast<std::size_t>(kind) * 2 + (fast ? 1 : 0);
  }

  // The readout's row of channel n, as fields.
  std::vector<std::string> RowOf(int n) const {
    return Fields(readLines_[static_cast<std::size_t>(n)]);
  }

  // The tables: channels 18 to 22 with the s mark toggled, 19 and 21 renamed, 16 cleared and
  // the empty channel 17 written; for the fold, 19 renamed, 21 at another frequency, 20
  // renamed, 19 with the s mark toggled, 21 back at its own.
  void MakeTables() {
    const std::string header = readLines_[0] + "\r\n";
    send_ = header;
    std::vector<std::string> cleared = RowOf(23);
    ASSERT_TRUE(cleared[4].find_first_not_of(' ') == std::string::npos) << "23 is empty";
    cleared[2] = "016";
    send_ += Row(cleared);
    std::vector<std::string> added = RowOf(17);
    added[3] = "FM ";
    added[4] = "14552500";
    added[7] = "NEU     ";
    send_ += Row(added);
    for (int n = 18; n <= 22; ++n) {
      std::vector<std::string> row = RowOf(n);
      ASSERT_GE(row.size(), 9u);
      row[1] = row[1] == "*" ? " " : "*";
      if (n == 19) row[7] = "NEUNZEHN";
      if (n == 21) row[7] = "EINUNDZW";
      send_ += Row(row);
    }
    fold_ = header;
    std::vector<std::string> renamed = RowOf(19);
    renamed[7] = "NEUNZEHN";
    fold_ += Row(renamed);
    std::vector<std::string> moved = RowOf(21);
    moved[4] = std::to_string(std::stol(moved[4]) + 1000);
    moved[4].insert(0, 8 - moved[4].size(), ' ');
    fold_ += Row(moved);
    std::vector<std::string> other = RowOf(20);
    other[7] = "ZWANZIG ";
    fold_ += Row(other);
    renamed[1] = renamed[1] == "*" ? " " : "*";
    fold_ += Row(renamed);
    fold_ += Row(RowOf(21));
  }

  // One run on fresh fakes with the line's habits; with a fault, at that frame.
  Result Run(Kind kind, bool fast, const LineFault* fault, int frame,
             const fakes::LineHabits& habits = fakes::StandardHabits[0]) {
    link.reset();
    fakes.Reset();
    fakes::Apply(fakes, habits);
    Result result;
    radio.memory = kind == Kind::Restore ? sent_ : small_;
    if (fault != nullptr && fault->lost) {
      radio.lostFrame = frame;
      radio.lostNoise.clear();
      fakes::Noise noise(static_cast<std::uint32_t>(frame));
      for (int i = 0; i < 2; ++i) radio.lostNoise.push_back(noise.Byte());
      radio.lostNoiseMs = radio.latencyMs;
    } else if (fault != nullptr) {
      radio.bitErrorFrame = frame;
      radio.bitErrorMask = fault->mask;
    }
    CatLink& cat = OpenLink({.fast = fast});
    switch (kind) {
      case Kind::Readout: {
        ChannelMemoryImage read;
        fakes::LinesSink table;
        WindowView view(window);
        result.outcome = ReadAllChannels(cat, table, view, &read);
        result.lines = table.lines;
        result.read = EncodeRecordFile(read);
        if (fault == nullptr && !fast) record_ = read;
        break;
      }
      case Kind::Send:
      case Kind::Fold:
      case Kind::WriteAll:
        fakes::WriteFile("FT_TEST.CSV", kind == Kind::Fold ? fold_ : send_);
        result.outcome = fakes::SendTableFile(
            cat, window, "FT_TEST.CSV",
            kind == Kind::WriteAll ? SendRule::WriteEveryRow : SendRule::KeepUncarried);
        break;
      case Kind::Restore: {
        WindowView view(window);
        result.outcome = RestoreAllChannels(cat, record_, view);
        break;
      }
    }
    result.memory = radio.memory;
    result.frames = static_cast<int>(radio.frames.size());
    return result;
  }

  // What is wrong with a run on a faulty line, or nothing.
  std::string Wrong(Kind kind, bool fast, const Result& got) const {
    const Result& right = faultFree_[Index(kind, fast)];
    const Image& start = kind == Kind::Restore ? sent_ : small_;
    const bool done = got.outcome.end == TransferEnd::Done;
    char text[160];
    for (std::size_t a = 0; a < start.size(); ++a) {
      const int before = start[a], after = right.memory[a], now = got.memory[a];
      const bool map = a >= MapAt && a < MapAt + 27;
      // A map byte holds the bits of eight channels: each bit is the one before or after.
      const bool wrong =
          map ? ((now ^ before) & (now ^ after)) != 0 : now != before && now != after;
      if (!wrong) continue;
      if (a >= RecordsAt && a < RecordAt(Channels + 1)) {
        std::snprintf(text, sizeof text,
                      "channel %d record byte %d is %02X, before %02X, after %02X",
                      static_cast<int>(a - RecordsAt) / 28 + 1,
                      static_cast<int>(a - RecordsAt) % 28, now, before, after);
      } else {
        std::snprintf(text, sizeof text, "%s %d is %02X, before %02X, after %02X",
                      map ? "map byte" : "address", static_cast<int>(map ? a - MapAt : a), now,
                      before, after);
      }
      return text;
    }
    for (int n = 1; n <= Channels; ++n) {
      if (!InUse(got.memory, n)) continue;
      const bool held = InUse(start, n) && SameRecord(got.memory, start, n);
      const bool asked = InUse(right.memory, n) && SameRecord(got.memory, right.memory, n);
      if (!held && !asked) return "channel " + std::to_string(n) + " in use with a mixed record";
    }
    if (kind == Kind::Readout) {
      if (got.lines.size() > right.lines.size()) return "the table has more rows";
      for (std::size_t i = 0; i < got.lines.size(); ++i) {
        if (got.lines[i] != right.lines[i])
          return "table row " + std::to_string(i) + " is \"" + got.lines[i] + "\", the radio's \"" +
                 right.lines[i] + "\"";
      }
      if (done && got.lines.size() != right.lines.size()) return "done with rows missing";
      if (done && got.read != right.read) return "done with another record file";
      if (done && got.outcome.channelsRead != right.outcome.channelsRead)
        return "done, the box says " + std::to_string(got.outcome.channelsRead) + " read";
      return {};
    }
    if (done && got.memory != right.memory) return "done, but not all written";
    if (done && (got.outcome.channelsWritten != right.outcome.channelsWritten ||
                 got.outcome.channelsCleared != right.outcome.channelsCleared ||
                 got.outcome.channelsUnchanged != right.outcome.channelsUnchanged)) {
      const auto counts = [](const TransferOutcome& o) {
        return std::to_string(o.channelsWritten) + " written, " +
               std::to_string(o.channelsCleared) + " cleared, " +
               std::to_string(o.channelsUnchanged) + " unchanged";
      };
      return "done, the box says " + counts(got.outcome) + " for " + counts(right.outcome);
    }
    return {};
  }

  // Every fault at every frame of the fault-free run of this transfer, in both modes; the
  // findings of each mode and fault summed up in one failure.
  void RunTable(Kind kind) {
    RunFaultFree();
    if (HasFatalFailure()) return;
    for (bool fast : {false, true}) {
      const int frames = faultFree_[Index(kind, fast)].frames;
      for (const LineFault& fault : Faults) {
        for (const fakes::LineHabits& habits : HabitsOf(fault)) {
          std::vector<std::string> findings;
          for (int frame = 1; frame <= frames; ++frame) {
            const Result got = Run(kind, fast, &fault, frame, habits);
            if (const std::string wrong = Wrong(kind, fast, got); !wrong.empty()) {
              findings.push_back("frame " + std::to_string(frame) + ": " + wrong +
                                 (got.outcome.end == TransferEnd::Done ? ", ended as done" : ""));
            }
          }
          if (findings.empty()) continue;
          std::string listed;
          for (std::size_t i = 0; i < findings.size() && i < 8; ++i) listed += "\n  " + findings[i];
          ADD_FAILURE() << Transfers[static_cast<std::size_t>(kind)].what
                        << (fast ? ", fast mode, " : ", normal mode, ") << fault.what << ", "
                        << habits.what << ": " << findings.size() << " of " << frames
                        << " frames wrong" << listed;
        }
      }
    }
  }

  Image small_{};
  Image sent_{};  // the fault-free send's result: where the restore starts
  std::vector<std::string> readLines_;
  std::string send_, fold_;
  ChannelMemoryImage record_;  // the readout's record of small_
  std::array<Result, 10> faultFree_;
};

TEST_F(AnswerFaultsTest, Readout) { RunTable(Kind::Readout); }
TEST_F(AnswerFaultsTest, Send) { RunTable(Kind::Send); }
TEST_F(AnswerFaultsTest, SendSeveralRowsOnOneChannel) { RunTable(Kind::Fold); }
TEST_F(AnswerFaultsTest, SendWriteAll) { RunTable(Kind::WriteAll); }
TEST_F(AnswerFaultsTest, Restore) { RunTable(Kind::Restore); }

}  // namespace
}  // namespace kanalkit
