// The seams between the program's logic and the outside world: window, clock, serial device,
// file dialog, termination signals and the end of the process. The Qt implementations live in
// platform/qt, with what differs per system in platform/posix and platform/windows.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kanalkit {

// Texts crossing these interfaces are UTF-8, as the program holds them.

enum class MessageIcon { Warning, Stop, Information };

// Key codes in the key buffer: the character a key produced (its Unicode value), 27 for Escape,
// 13 for Enter; keys that give no character (arrows, function keys) are stored as KeyOther.
inline constexpr int KeyEscape = 27;
inline constexpr int KeyOther = 0x110000;  // beyond every character

// One entry of a file dialog's type list: what it is called and the patterns it lists, separated
// by blanks. Patterns match names in any case, on every system.
struct FileFilter {
  std::string description;
  std::string patterns;
};

struct MenuItemSpec {
  std::string text;  // with its "&" access mark
  int slot;          // slot in MenuTexts, handed back on choice
  // Items with the same non-zero group are choices of which one is marked (SetChecked);
  // none is marked until then.
  int group = 0;
};
struct MenuSpec {
  std::string title;  // with its "&" access mark
  std::vector<MenuItemSpec> items;
};

struct ScreenSize {
  int width;
  int height;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual ScreenSize Screen() = 0;
  // Shows the main window at the given place; it is visible from here on.
  virtual void Open(int left, int top, int width, int height) = 0;
  virtual void SetTitle(std::string_view title) = 0;

  // Text output on the fixed-pitch grid. What is written is on the screen before the program
  // next waits (a sleep, a wait for the radio, a box) and, while text keeps coming, within a
  // small fraction of a second: a flood of lines need not draw every one.
  virtual void WriteText(std::string_view text) = 0;
  virtual void EndLine() = 0;
  virtual void ClearWindow() = 0;

  // Handles waiting events (repaint, key presses; never a menu choice), then takes the oldest
  // key from the 48-key buffer, if any.
  virtual std::optional<int> TakeKey() = 0;
  // Waits until a key is in the buffer, the keyboard focus is not in the window (also when it
  // was not there at the start), or idleMs pass without an event (mouse events do not count).
  // Menu choices are not acted upon meanwhile.
  virtual void WaitForKey(int idleMs) = 0;

  // Lets a menu that was just chosen from close and the window repaint, before the program
  // waits without handling events; no input is taken and no menu choice is acted upon.
  virtual void Repaint() {}

  // One-line input at the text position after the prompt; ends with Enter.
  virtual std::string ReadLine(std::string_view prompt, int maxLength) = 0;

  // Modal message box with one default "OK" button.
  virtual void ShowMessage(std::string_view text, MessageIcon icon) = 0;

  // A status line below the text area (progress of a transfer); empty text hides it.
  virtual void SetStatus(std::string_view text) = 0;
  // The progress bar beside the status line's text, filled to permille thousandths (0 to
  // 1000); it comes and goes with the status line.
  virtual void SetProgress(int /*permille*/) {}

  virtual void BuildMenuBar(const std::vector<MenuSpec>& menus) = 0;
  // Marks the item of the slot as the chosen one of its group and unmarks the others; a slot
  // without a group is ignored. A choice is marked only this way, never by the menu itself.
  virtual void SetChecked(int /*slot*/) {}
  virtual void RemoveMenuBar() = 0;
  virtual void Close() = 0;

  // Runs the event loop for the rest of the program; each menu choice calls the handler with
  // the item's slot. The handler is never re-entered. Returns when the loop has no more
  // choices to hand on.
  using MenuHandler = std::function<void(int slot)>;
  virtual void RunEventLoop(const MenuHandler& handler) = 0;

  // File-open dialog owned by the window: the full path on OK, empty on cancel. The first filter
  // is the one chosen when it opens.
  virtual std::string SelectFile(std::string_view title, const std::vector<FileFilter>& filters,
                                 std::string_view initialDir) = 0;
};

// The program's waits are whole periods of the 55 ms tick.
using Ticks = std::chrono::duration<int, std::ratio<55, 1000>>;

class Clock {
 public:
  virtual ~Clock() = default;
  // Plain delay; no event is handled.
  virtual void Sleep(std::chrono::microseconds time) = 0;
  void Wait(Ticks periods) { Sleep(periods); }
  // Monotonic time from an arbitrary start, a 64-bit count of microseconds: it does not wrap.
  // Finer than the waits, so that a wait measured from it ends when it should, not up to a
  // millisecond late.
  virtual std::chrono::microseconds Now() = 0;
};

// Termination signals (SIGTERM, SIGINT, SIGHUP) as the program's logic sees them: recorded by
// the handler, asked for at every wait and exchange.
class Termination {
 public:
  virtual ~Termination() = default;
  // The number of the first signal that arrived, 0 while none has.
  virtual int Pending() const = 0;
};

// One of the ports COM1 to COM5 the program offers; which device that is, the platform decides.
class ComPort {
 public:
  static constexpr int First = 1;
  static constexpr int Last = 5;
  static constexpr bool Valid(int number) { return number >= First && number <= Last; }

  constexpr ComPort() = default;
  // The number must be Valid; a settings line or a menu value is checked first.
  constexpr explicit ComPort(int number) : number_(Valid(number) ? number : First) {}
  constexpr int Number() const { return number_; }
  // "COM3": how the program names the port.
  std::string Label() const { return "COM" + std::to_string(number_); }
  friend constexpr bool operator==(ComPort, ComPort) = default;

 private:
  int number_ = First;
};

// The CAT speeds the radio offers, each with its baud rate.
enum class CatSpeed { Baud4800, Baud9600, Baud38400 };
constexpr int BaudRate(CatSpeed speed) {
  switch (speed) {
    case CatSpeed::Baud9600:
      return 9600;
    case CatSpeed::Baud38400:
      return 38400;
    case CatSpeed::Baud4800:
      break;
  }
  return 4800;
}
// The speed of a baud rate, as the settings file and the menu write it; nothing for any other.
constexpr std::optional<CatSpeed> CatSpeedOf(int baud) {
  for (CatSpeed speed : {CatSpeed::Baud4800, CatSpeed::Baud9600, CatSpeed::Baud38400}) {
    if (BaudRate(speed) == baud) return speed;
  }
  return std::nullopt;
}
// "4800", "9600" or "38400" exactly (no blanks, no leading zeros); nothing for any other text.
inline std::optional<CatSpeed> CatSpeedOf(std::string_view text) {
  for (CatSpeed speed : {CatSpeed::Baud4800, CatSpeed::Baud9600, CatSpeed::Baud38400}) {
    if (text == std::to_string(BaudRate(speed))) return speed;
  }
  return std::nullopt;
}

// Why a port did not open, as far as the system tells.
enum class OpenProblem { Missing, PermissionDenied, Busy, SettingsRefused, Other };
struct SerialOpenFailure {
  std::string device;  // the device tried, e.g. /dev/ttyS1, COM3 or where a com2 link points
  OpenProblem problem = OpenProblem::Other;
};

// Line settings applied to a port as it opens: CAT is 8 data bits, no parity, 2 stop bits.
struct LineSettings {
  CatSpeed speed = CatSpeed::Baud4800;
  int dataBits = 8;
  char parity = 'n';  // 'n', 'e', 'o', 'm', 's'
  int stopBits = 2;
};

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  // Opens the device behind the port and applies the settings. False when it did not open or
  // refused the settings (it is then closed again); LastOpenFailure tells which and why.
  virtual bool Open(ComPort port, const LineSettings& settings) = 0;
  virtual SerialOpenFailure LastOpenFailure() const { return {}; }
  // The device the last Open tried, as the system names it (/dev/ttyS0, where a com1 link
  // points, COM1); empty where the port is no device of the system.
  virtual std::string OpenedDevice() const { return {}; }
  virtual void Close() = 0;
  virtual void Write(std::string_view bytes) = 0;
  // Takes at most one byte without waiting: 1 when a byte was taken, 0 when none is waiting,
  // negative when the device reports an error.
  virtual int ReadByte(unsigned char& byte) = 0;
  // Sleeps until input is waiting or ms milliseconds have passed; no event is handled.
  virtual void WaitForInput(int32_t ms) = 0;
};

class Process {
 public:
  virtual ~Process() = default;
  [[noreturn]] virtual void Exit(int code) = 0;
};

// Termination signals (SIGTERM, SIGINT, SIGHUP) are only noted when they arrive; the logic
// asks at its waits and exchanges and ends the program in order. Waits of the clock and the
// serial device end early once one has arrived.
struct Platform {
  Window* window = nullptr;
  Clock* clock = nullptr;
  SerialDevice* serial = nullptr;
  Process* process = nullptr;
  Termination* termination = nullptr;  // none: signals end the process as the system does
};

}  // namespace kanalkit
