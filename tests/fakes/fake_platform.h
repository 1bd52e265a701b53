// Fakes of the platform seams for fast tests: a virtual clock, a window that records what it is
// asked to do and holds scripted keys, a radio behind the serial interface that answers from a
// memory image on virtual time, and a process end that throws instead of ending the test.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "link/cat_exchange.h"
#include "platform/platform.h"

namespace kanalkit::fakes {

// One transcript shared by all fakes, so that a test can check the order of what happened.
std::vector<std::string>& Transcript();

class FakeClock : public Clock {
 public:
  void Wait(int periods) override;
  std::int32_t ClockMs() override { return static_cast<std::int32_t>(now + offset); }
  std::int64_t now = 0;     // virtual milliseconds
  std::int64_t offset = 0;  // shifts ClockMs, e.g. close to the 32-bit wrap
  std::int64_t waited = 0;  // sum of all Wait() calls in ms
};

class FakeWindow : public Window {
 public:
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
  void SetStatus(std::string_view text) override;
  void BuildMenuBar(const std::vector<MenuSpec>& menus) override;
  void SetChecked(int slot) override;
  void RemoveMenuBar() override;
  void Close() override;
  void RunEventLoop(MenuHandler handler) override;
  std::string SelectFile(std::string_view title, std::string_view filter,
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
  std::vector<MenuSpec> menus;
  std::vector<int> checkedSlots;    // every SetChecked, in order
  std::deque<std::string> answers;  // what ReadLine returns, in order
  std::vector<int> menuScript;      // slots the event loop hands on
  std::string fileToSelect;         // what SelectFile returns
  std::string dialogTitle, dialogFilter, dialogDir;
  int takeKeyCalls = 0;
  int clears = 0;
  bool closed = false;
  // Called at each TakeKey before a key is taken, with the number of the call (from 1).
  std::function<void(int call)> onTakeKey;
  // Called when WaitForKey starts waiting.
  std::function<void()> onWaitForKey;
};

// The radio's answers, as the fault families of the tests need them.
enum class RadioFault { None, Silent, OneByte, ThreeBytes, LateSecondByte };

class FakeRadio : public SerialDevice {
 public:
  explicit FakeRadio(FakeClock& clock) : clock_(clock) {}

  bool Open(std::string_view portName, int receiveQueue, int transmitQueue) override;
  bool Apply(const LineSettings& settings) override;
  void Close() override;
  void Write(std::string_view bytes) override;
  int ReadByte(unsigned char& byte) override;
  void WaitForInput(std::int32_t ms) override;

  // Back to the state of a new radio: empty memory, no fault, nothing queued.
  void Reset();

  // Queues a byte as if the radio had sent it at the given virtual time.
  void Send(std::uint8_t byte, std::int64_t at);

  std::array<std::uint8_t, 65536> memory{};
  RadioFault fault = RadioFault::None;
  int silentFromFrame = 0;  // frames from this number on (1-based) get no answer; 0: never
  int latencyMs = 5;
  bool openFails = false;
  bool applyFails = false;

  std::vector<CommandFrame> frames;
  std::vector<LineSettings> applied;
  std::string openedName;
  bool isOpen = false;
  int closes = 0;

 private:
  void Answer(const CommandFrame& frame);

  FakeClock& clock_;
  std::string partial_;
  std::deque<std::pair<std::int64_t, std::uint8_t>> queue_;
};

struct ProgramEnded {
  int code;
};

class FakeProcess : public Process {
 public:
  [[noreturn]] void Exit(int code) override;
};

// Installs the given fakes and resets the program's state to that of a new run.
void InstallFakes(FakeWindow& window, FakeClock& clock, FakeRadio& radio, FakeProcess& process);

// Writes a file in the working folder with exactly these bytes.
void WriteFile(const std::string& name, const std::string& bytes);
std::string ReadFile(const std::string& name);

}  // namespace kanalkit::fakes
