// Fakes of the platform seams for fast tests: a virtual clock, a window that records what it is
// asked to do and holds scripted keys, a family of radios behind the serial interface that answer
// from a memory image on virtual time, a process end that throws instead of ending the test, and
// a termination flag. No GoogleTest here: the fuzz targets link the same fakes.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "link/cat_command.h"
#include "platform/platform.h"

namespace kanalkit::fakes {

// What the fakes did, in order, so that a test can check the sequence across them.
struct Transcript {
  std::vector<std::string> entries;
  void Note(std::string entry) { entries.push_back(std::move(entry)); }
};

// Seeded noise: the same bytes for the same seed on every system.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  std::uint8_t Byte() {
    Step();
    return static_cast<std::uint8_t>(state_ >> 24);
  }
  // 0 to n - 1.
  std::uint32_t Below(std::uint32_t n) {
    Step();
    return (state_ >> 16) % n;
  }
  template <typename Bytes>
  void Fill(Bytes& bytes) {
    for (auto& byte : bytes) byte = static_cast<std::remove_reference_t<decltype(byte)>>(Byte());
  }

 private:
  void Step() { state_ = state_ * 1664525u + 1013904223u; }
  std::uint32_t state_;
};

// The transcript entry of a wait of this length, e.g. Waited(ShowPortWait) == "wait 990"; a
// wait of a part of a millisecond shows its microseconds: "wait 4.250".
std::string Waited(std::chrono::microseconds time);

class FakeClock : public Clock {
 public:
  explicit FakeClock(Transcript* transcript = nullptr) : transcript_(transcript) {}
  // Advances virtual time at once (and lateMaxMs further, see there) and notes "wait N".
  void Sleep(std::chrono::microseconds time) override;
  std::chrono::microseconds Now() override {
    return std::chrono::milliseconds(now + offset) + std::chrono::microseconds(partUs_);
  }
  // From now on every sleep ends late by 0 to maxMs ms, drawn from the seed, as a real
  // system's sleeps do; 0: sleeps end exactly.
  void SleepLate(int maxMs, std::uint32_t seed) {
    lateMaxMs_ = maxMs;
    late_ = Noise(seed);
  }

  std::int64_t now = 0;     // virtual milliseconds
  std::int64_t offset = 0;  // shifts Now, e.g. past where a 32-bit count would wrap
  std::int64_t waited = 0;  // sum of all Sleep() calls in ms, as they were asked for

 private:
  Transcript* transcript_;
  // Microseconds past now that sleeps of parts of a millisecond added up to (0 to 999).
  std::int64_t partUs_ = 0;
  std::int64_t waitedPartUs_ = 0;
  int lateMaxMs_ = 0;
  Noise late_{0};
};

class FakeWindow : public Window {
 public:
  explicit FakeWindow(Transcript* transcript = nullptr) : transcript_(transcript) {}

  ScreenSize Screen() override { return screen; }
  void Open(int left, int top, int width, int height) override;
  void SetTitle(std::string_view title) override;
  void WriteText(std::string_view text) override;
  void EndLine() override;
  void ClearWindow() override;
  std::optional<int> TakeKey() override;
  void WaitForKey(int idleMs) override;
  void Repaint() override;
  std::string ReadLine(std::string_view prompt, int maxLength) override;
  void ShowMessage(std::string_view text, MessageIcon icon) override;
  // Notes "status <text>".
  void SetStatus(std::string_view text) override;
  // Kept in progress, one entry per call; not noted in the transcript.
  void SetProgress(int permille) override { progress.push_back(permille); }
  void BuildMenuBar(const std::vector<MenuSpec>& menus) override;
  void SetChecked(int slot) override;
  void RemoveMenuBar() override;
  void Close() override;
  // Hands each slot of menuScript to the handler, then returns.
  void RunEventLoop(const MenuHandler& handler) override;
  std::string SelectFile(std::string_view title, const std::vector<FileFilter>& filters,
                         std::string_view initialDir) override;

  // A key press while the window has the focus: the 48-key buffer drops its oldest when full.
  void PressKey(int key);

  ScreenSize screen{1024, 768};
  std::deque<int> keys;
  std::vector<std::string> lines;  // every completed line, in order, across clears
  std::string current;             // text of the line not yet ended
  std::vector<std::string> messages;
  std::vector<MessageIcon> messageIcons;
  std::vector<std::string> statuses;
  std::vector<int> progress;  // every SetProgress, in order
  std::vector<MenuSpec> menus;
  std::vector<int> checkedSlots;    // every SetChecked, in order
  std::deque<std::string> answers;  // what ReadLine returns, in order
  std::vector<int> menuScript;      // slots the event loop hands on
  std::string fileToSelect;         // what SelectFile returns
  std::string dialogTitle, dialogDir;
  std::vector<FileFilter> dialogFilters;
  int takeKeyCalls = 0;
  int clears = 0;
  bool closed = false;
  // Called at each TakeKey before a key is taken, with the number of the call (from 1).
  std::function<void(int call)> onTakeKey;
  // Called when WaitForKey starts waiting.
  std::function<void()> onWaitForKey;

 protected:
  void Note(std::string entry) {
    if (transcript_ != nullptr) transcript_->Note(std::move(entry));
  }

 private:
  Transcript* transcript_;
};

// How a fake radio answers. A read answers the byte at its address and the byte after it; a
// write stores its two data bytes at its address and the one after, and answers one byte.
enum class RadioFault {
  None,        // the whole answer at once, latencyMs after the command
  Silent,      // no answer at all
  OneByte,     // a read gets only its first byte
  ThreeBytes,  // a read gets a third byte (the byte after the two) with the answer
  Split,       // the second byte of a read comes splitMs after the first
  LateByte,    // one more byte lateMs after the whole answer (an echo arriving late)
  Garbage,     // answers of the right length, but noise instead of the memory's bytes
};

class FakeRadio : public SerialDevice {
 public:
  explicit FakeRadio(FakeClock& clock, Transcript* transcript = nullptr)
      : clock_(&clock), transcript_(transcript) {}

  bool Open(ComPort port, const LineSettings& settings) override;
  SerialOpenFailure LastOpenFailure() const override { return openFailure; }
  std::string OpenedDevice() const override { return device; }
  void Close() override;
  void Write(std::string_view bytes) override;
  int ReadByte(unsigned char& byte) override;
  void WaitForInput(std::int32_t ms) override;

  // Queues a byte as if the radio had sent it at the given virtual time.
  void Send(std::uint8_t byte, std::int64_t at);
  // Bytes sent but not yet taken.
  std::size_t Queued() const { return queue_.size() + stray_.size(); }

  std::array<std::uint8_t, 65536> memory{};
  RadioFault fault = RadioFault::None;
  int silentFromFrame = 0;  // frames from this number on (1-based) get no answer; 0: never
  int latencyMs = 5;
  // Frames from this number on (1-based) are answered after laterLatencyMs instead; 0: never.
  int slowerFromFrame = 0;
  int laterLatencyMs = 0;
  int splitMs = 100;     // RadioFault::Split
  int lateMs = 2;        // RadioFault::LateByte
  int writeTakesMs = 0;  // how long Write blocks, in virtual time
  // A stray byte (noise on the line) strayMs after frame strayFrame (1-based) was written,
  // whatever the frame's answer does; 0: none.
  int strayFrame = 0;
  int strayMs = 0;
  std::uint8_t strayByte = 0x5A;
  int strayCount = 1;  // stray bytes that come at once
  // Every read gets the byte after its two, lateTailMs after them; negative: never.
  int lateTailMs = -1;
  // A bit error on the line: the answer to frame bitErrorFrame (1-based) arrives with its byte
  // i XORed with bitErrorMask[i] (a write's one byte is byte 0); the frame itself is carried
  // out as sent. 0: none.
  int bitErrorFrame = 0;
  std::array<std::uint8_t, 3> bitErrorMask{0x01, 0x00, 0x00};
  // A frame lost on the line: frame lostFrame (1-based) is neither carried out nor answered,
  // and the bytes lostNoise arrive lostNoiseMs after it was written, to be taken for its
  // answer. 0: none.
  int lostFrame = 0;
  std::vector<std::uint8_t> lostNoise{0xA5, 0x5A};
  int lostNoiseMs = 5;
  bool openFails = false;
  SerialOpenFailure openFailure;  // what LastOpenFailure reports
  std::string device;             // what OpenedDevice reports
  bool applyFails = false;        // the port opens but refuses the settings, and closes again

  std::vector<CommandFrame> frames;
  std::vector<std::int64_t> frameTimes;  // virtual time at which each frame was written
  std::vector<LineSettings> applied;
  std::string openedName;
  bool isOpen = false;
  int closes = 0;

 private:
  void Answer(const CommandFrame& frame);
  void Note(std::string entry) {
    if (transcript_ != nullptr) transcript_->Note(std::move(entry));
  }

  FakeClock* clock_;
  Transcript* transcript_;
  std::string partial_;
  void MixInStray();
  std::deque<std::pair<std::int64_t, std::uint8_t>> queue_;
  std::deque<std::pair<std::int64_t, std::uint8_t>> stray_;  // noise not yet on the line
  Noise noise_{857};
};

// How a real line behaves, for the frame-by-frame tests: each runs under every one of these, so
// that a pace or a reply rule that only holds for exact sleeps and a quick radio shows.
struct LineHabits {
  const char* what;
  int sleepLateMs;  // every sleep ends late by up to this much (seeded)
  int latencyMs;    // the radio answers this long after a command
};
inline constexpr std::array<LineHabits, 3> StandardHabits{{
    {"exact sleeps, radio in 5 ms", 0, 5},
    {"sleeps up to 2 ms late, radio in 5 ms", 2, 5},
    // About what an FT-857 needs per command.
    {"sleeps up to 2 ms late, radio in 60 ms", 2, 60},
}};

struct ProgramEnded {
  int code;
};

class FakeProcess : public Process {
 public:
  explicit FakeProcess(Transcript* transcript = nullptr) : transcript_(transcript) {}
  // Notes "exit N" and throws ProgramEnded{N}.
  [[noreturn]] void Exit(int code) override;

 private:
  Transcript* transcript_;
};

class FakeTermination : public Termination {
 public:
  int Pending() const override { return pending; }
  int pending = 0;
};

// One set of fakes wired to one transcript; a test builds the program's objects on it.
struct FakeSet {
  FakeSet() = default;
  FakeSet(const FakeSet&) = delete;
  FakeSet& operator=(const FakeSet&) = delete;

  // Back to the fakes of a new run: empty transcript, memory, window and clock.
  void Reset() {
    transcript = Transcript{};
    clock = FakeClock{&transcript};
    window = FakeWindow{&transcript};
    radio = FakeRadio{clock, &transcript};
    process = FakeProcess{&transcript};
    termination = FakeTermination{};
  }

  // The platform with these fakes; withTermination hands the termination flag on as well.
  Platform Get(bool withTermination = false) {
    return Platform{&window, &clock, &radio, &process, withTermination ? &termination : nullptr};
  }

  Transcript transcript;
  FakeClock clock{&transcript};
  FakeWindow window{&transcript};
  FakeRadio radio{clock, &transcript};
  FakeProcess process{&transcript};
  FakeTermination termination;
};

// Gives the clock and the radio of the set these habits; the seed draws the late sleeps.
void Apply(FakeSet& fakes, const LineHabits& habits, std::uint32_t seed = 857);

// Stores a record where the radio keeps it (record byte i at the read address of byte i + 1)
// and marks the channel in use.
// Stores channel n's record and marks it in use and filled.
void PutChannel(FakeRadio& radio, int n, const std::array<std::uint8_t, 28>& record);
// Record byte k of channel n as the radio holds it, and the channel's map bit.
int StoredByte(const FakeRadio& radio, int n, int k);
bool MarkedInUse(const FakeRadio& radio, int n);

// Writes a file in the working folder with exactly these bytes.
void WriteFile(const std::string& name, const std::string& bytes);

std::string ReadFile(const std::string& name);

}  // namespace kanalkit::fakes
