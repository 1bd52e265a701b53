/*
 * Implements the fakes for the clock, the window, the serial radio and the process, with helpers
 * for radio memory and files. Time is virtual: sleeps, writes to the radio and waits for input
 * move the clock, and an answer byte can be read only once the clock has reached its due time. The
 * radio cuts what is written into five-byte frames, answers them from its memory array and bends
 * the answers by the faults a test sets. The window records what it is told and takes keys,
 * answers and menu choices from what the test queued.
 */
#include "fakes/fake_platform.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "codec/record_layout.h"
#include "fakes/system_files.h"

namespace kanalkit::fakes {

// Writes whole milliseconds, then the microseconds as three digits if there are any: 2000 us gives
// "wait 2", 1005 us gives "wait 1.005". Adding 1000 and cutting the first digit keeps the leading
// zeros.
std::string Waited(std::chrono::microseconds time) {
  std::string text = "wait " + std::to_string(time.count() / 1000);
  if (const std::int64_t part = time.count() % 1000; part != 0) {
    const std::string digits = std::to_string(1000 + (part < 0 ? -part : part));
    text += "." + digits.substr(1);
  }
  return text;
}

void FakeClock::Sleep(std::chrono::microseconds time) {
  // The microseconds left over are carried to the next sleep, so short sleeps add up: three of
  // 1146 us move the clock by 3 ms and leave 438 us.
  const std::int64_t us = partUs_ + time.count();
  now += us / 1000;
  partUs_ = us % 1000;
  // Lateness moves only the clock; waited and the transcript keep the time that was asked for.
  if (lateMaxMs_ > 0) now += late_.Below(static_cast<std::uint32_t>(lateMaxMs_ + 1));
  const std::int64_t waitedUs = waitedPartUs_ + time.count();
  waited += waitedUs / 1000;
  waitedPartUs_ = waitedUs % 1000;
  if (transcript_ != nullptr) transcript_->Note(Waited(time));
}

void FakeWindow::Open(int left, int top, int width, int height) {
  Note("open " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(width) +
       " " + std::to_string(height));
}
void FakeWindow::SetTitle(std::string_view title) { Note("title " + std::string(title)); }
void FakeWindow::WriteText(std::string_view text) { current += text; }
void FakeWindow::EndLine() {
  lines.push_back(current);
  Note("line " + current);
  current.clear();
}
// Drops the unfinished line only; finished lines stay in the record.
void FakeWindow::ClearWindow() {
  ++clears;
  current.clear();
  Note("clear");
}
std::optional<int> FakeWindow::TakeKey() {
  ++takeKeyCalls;
  // The hook runs before the queue is looked at, so a key it presses can be returned by this same
  // call.
  if (onTakeKey) onTakeKey(takeKeyCalls);
  if (keys.empty()) return std::nullopt;
  int key = keys.front();
  keys.pop_front();
  return key;
}
void FakeWindow::WaitForKey(int idleMs) {
  Note("waitforkey " + std::to_string(idleMs));
  if (onWaitForKey) onWaitForKey();
}
void FakeWindow::Repaint() { Note("repaint"); }
// Uses up one queued answer, cut to maxLength, or gives an empty one when none is left. Prompt and
// answer are recorded together as one finished line.
std::string FakeWindow::ReadLine(std::string_view prompt, int maxLength) {
  std::string answer = answers.empty() ? std::string() : answers.front();
  if (!answers.empty()) answers.pop_front();
  if (static_cast<int>(answer.size()) > maxLength)
    answer.resize(static_cast<std::size_t>(maxLength));
  current += std::string(prompt) + answer;
  EndLine();
  return answer;
}
void FakeWindow::ShowMessage(std::string_view text, MessageIcon icon) {
  messages.emplace_back(text);
  messageIcons.push_back(icon);
  Note("message " + std::string(text));
}
void FakeWindow::SetStatus(std::string_view text) {
  statuses.emplace_back(text);
  Note("status " + std::string(text));
}
void FakeWindow::BuildMenuBar(const std::vector<MenuSpec>& built) {
  menus = built;
  Note("menubar");
}
void FakeWindow::SetChecked(int slot) { checkedSlots.push_back(slot); }
void FakeWindow::RemoveMenuBar() {
  menus.clear();
  Note("removemenubar");
}
void FakeWindow::Close() {
  closed = true;
  Note("closewindow");
}
void FakeWindow::RunEventLoop(const MenuHandler& handler) {
  Note("eventloop");
  // Returns once the script is used up, or earlier when a handler ends the program, since Exit
  // throws.
  for (int slot : menuScript) handler(slot);
}
std::string FakeWindow::SelectFile(std::string_view title, const std::vector<FileFilter>& filters,
                                   std::string_view initialDir) {
  dialogTitle = title;
  dialogFilters = filters;
  dialogDir = initialDir;
  Note("selectfile");
  return fileToSelect;
}
void FakeWindow::PressKey(int key) {
  // With 48 keys waiting, the oldest makes room for the new one.
  if (keys.size() == 48) keys.pop_front();
  keys.push_back(key);
}

bool FakeRadio::Open(ComPort port, const LineSettings& settings) {
  Note("openport " + port.Label());
  if (openFails) return false;
  // Recorded before the refusal, so a test also sees settings that were not accepted.
  applied.push_back(settings);
  if (applyFails) {
    // Opened, refused the settings, closed again, as a real device does.
    openFailure = {port.Label(), OpenProblem::SettingsRefused};
    ++closes;
    return false;
  }
  openedName = port.Label();
  isOpen = true;
  return true;
}
void FakeRadio::Close() {
  ++closes;
  isOpen = false;
  Note("closeport");
}
void FakeRadio::Write(std::string_view bytes) {
  clock_->now += writeTakesMs;
  partial_ += bytes;
  // A write need not match a frame: of 12 bytes, two frames are answered and the last 2 bytes wait
  // for the next write.
  while (partial_.size() >= 5) {
    CommandFrame frame;
    for (std::size_t i = 0; i < 5; ++i) frame[i] = static_cast<std::uint8_t>(partial_[i]);
    partial_.erase(0, 5);
    // Must come before Answer, which takes the frame's number, counted from 1, from the size of
    // this list.
    frames.push_back(frame);
    frameTimes.push_back(clock_->now);
    Answer(frame);
  }
}
void FakeRadio::Answer(const CommandFrame& frame) {
  // Noise is queued ahead of the silent and lost cases below, so it arrives even when the radio
  // gives no answer.
  if (strayFrame > 0 && static_cast<int>(frames.size()) == strayFrame) {
    for (int i = 0; i < strayCount; ++i) stray_.emplace_back(clock_->now + strayMs, strayByte);
  }
  const int index = static_cast<int>(frames.size());
  // Silent and lost frames return before memory is touched, so a write among them is not stored
  // either.
  if (fault == RadioFault::Silent) return;
  if (silentFromFrame > 0 && index >= silentFromFrame) return;
  if (lostFrame > 0 && index == lostFrame) {
    for (const std::uint8_t byte : lostNoise) Send(byte, clock_->now + lostNoiseMs);
    return;
  }
  const int a = frame[0] * 256 + frame[1];
  const bool slower = slowerFromFrame > 0 && index >= slowerFromFrame;
  const std::int64_t at = clock_->now + (slower ? laterLatencyMs : latencyMs);
  auto stored = [&](int offset) -> std::uint8_t {
    if (fault == RadioFault::Garbage) return noise_.Byte();
    // Addresses wrap at 64 KiB: the byte after 0xFFFF is the one at 0.
    return memory[static_cast<std::size_t>((a + offset) & 0xFFFF)];
  };
  // Byte i of the answer as the line delivers it.
  auto onLine = [&](std::size_t i, std::uint8_t byte) {
    return bitErrorFrame > 0 && index == bitErrorFrame
               ? static_cast<std::uint8_t>(byte ^ bitErrorMask[i])
               : byte;
  };
  std::int64_t last = at;
  if (frame[4] == WriteEeprom.opcode) {
    memory[static_cast<std::size_t>(a)] = frame[2];
    memory[static_cast<std::size_t>((a + 1) & 0xFFFF)] = frame[3];
    Send(onLine(0, fault == RadioFault::Garbage ? stored(0) : 0x00), at);
  } else if (frame[4] == ReadEeprom.opcode) {
    Send(onLine(0, stored(0)), at);
    switch (fault) {
      case RadioFault::OneByte:
        break;
      case RadioFault::ThreeBytes:
        Send(onLine(1, stored(1)), at);
        Send(onLine(2, stored(2)), at);
        break;
      case RadioFault::Split:
        last = at + splitMs;
        Send(onLine(1, stored(1)), last);
        break;
      default:
        Send(onLine(1, stored(1)), at);
    }
    // An extra third byte, following the last regular one by lateTailMs; a negative value turns it
    // off.
    if (lateTailMs >= 0) Send(stored(2), last + lateTailMs);
  }
  if (fault == RadioFault::LateByte) Send(0xEE, last + lateMs);
}

void FakeRadio::Send(std::uint8_t byte, std::int64_t at) {
  // A serial line delivers in order: no byte overtakes one sent before it.
  if (!queue_.empty()) at = std::max(at, queue_.back().first);
  queue_.emplace_back(at, byte);
}
void FakeRadio::MixInStray() {
  // Noise goes in between the radio's bytes, at its own time.
  while (!stray_.empty() && stray_.front().first <= clock_->now) {
    // Goes before the first byte due later than the noise, and so after one due at the same time.
    // This keeps the queue in time order, which lets ReadByte look at its front alone.
    auto it = std::find_if(queue_.begin(), queue_.end(),
                           [&](const auto& entry) { return entry.first > stray_.front().first; });
    queue_.insert(it, stray_.front());
    stray_.pop_front();
  }
}
int FakeRadio::ReadByte(unsigned char& byte) {
  if (!isOpen) return -1;
  MixInStray();
  if (queue_.empty() || queue_.front().first > clock_->now) return 0;
  byte = queue_.front().second;
  queue_.pop_front();
  return 1;
}
// Moves the clock to the earliest of the timeout, the next noise and the next answer byte, without
// taking a byte. At 100 with a wait of 50 and a byte due at 120 it stops at 120; a byte already
// due leaves the clock where it is.
void FakeRadio::WaitForInput(std::int32_t ms) {
  std::int64_t until = clock_->now + ms;
  if (!stray_.empty() && stray_.front().first < until) {
    until = std::max(clock_->now, stray_.front().first);
  }
  if (!queue_.empty() && queue_.front().first < until) {
    until = std::max(clock_->now, queue_.front().first);
  }
  clock_->now = until;
}

void FakeProcess::Exit(int code) {
  if (transcript_ != nullptr) transcript_->Note("exit " + std::to_string(code));
  // Throwing keeps the caller from running on after an exit, as a real one would, while the test
  // itself goes on.
  throw ProgramEnded{code};
}

void Apply(FakeSet& fakes, const LineHabits& habits, std::uint32_t seed) {
  fakes.clock.SleepLate(habits.sleepLateMs, seed);
  fakes.radio.latencyMs = habits.latencyMs;
}

void PutChannel(FakeRadio& radio, int n, const std::array<std::uint8_t, 28>& record) {
  for (int k = 0; k < RecordLength; ++k) {
    radio.memory[RecordByteAt(n, k).Value()] = record[static_cast<std::size_t>(k)];
  }
  // In use and filled, as a real radio holds every channel it shows.
  const UsedLocation where = ChannelUsedLocation(n);
  // Sets one bit and keeps its neighbours, which belong to other channels: bit 3 adds 0x08 to the
  // byte.
  radio.memory[UsedBitAt(n).Value()] |= static_cast<std::uint8_t>(1 << where.bit);
  radio.memory[FilledBitAt(n).Value()] |= static_cast<std::uint8_t>(1 << where.bit);
}

int StoredByte(const FakeRadio& radio, int n, int k) {
  return radio.memory[RecordByteAt(n, k).Value()];
}

bool MarkedInUse(const FakeRadio& radio, int n) {
  return (radio.memory[UsedBitAt(n).Value()] >> ChannelUsedLocation(n).bit) & 1;
}

void WriteFile(const std::string& name, const std::string& bytes) {
  // Binary mode keeps "\r\n" as it is. The stream is a temporary, so the file is closed by the end
  // of this statement.
  std::ofstream(name, std::ios::binary) << bytes;
}

// Tries it once per process and keeps the result. A leftover probe is removed first, since it
// would make the new link fail; the link's target need not exist.
bool SymlinksWork() {
  static const bool work = [] {
    const auto probe = std::filesystem::temp_directory_path() / "kanalkit-link-probe";
    std::error_code ec;
    std::filesystem::remove(probe, ec);
    const bool made = MakeSymlink("nowhere", probe);
    std::filesystem::remove(probe, ec);
    return made;
  }();
  return work;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace kanalkit::fakes
