#include "fakes/fake_platform.h"

#include <fstream>
#include <sstream>

#include "link/serial_port.h"
#include "shell/menus.h"
#include "shell/program_state.h"

namespace kanalkit::fakes {

std::vector<std::string>& Transcript() {
  static std::vector<std::string> transcript;
  return transcript;
}

namespace {
void Note(std::string entry) { Transcript().push_back(std::move(entry)); }
}  // namespace

void FakeClock::Wait(int periods) {
  now += 55 * periods;
  waited += 55 * periods;
  Note("wait " + std::to_string(55 * periods));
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
void FakeWindow::ClearWindow() {
  ++clears;
  current.clear();
  Note("clear");
}
std::optional<int> FakeWindow::TakeKey() {
  ++takeKeyCalls;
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
std::string FakeWindow::ReadLine(std::string_view prompt, int maxLength) {
  std::string answer = answers.empty() ? std::string() : answers.front();
  if (!answers.empty()) answers.pop_front();
  if (static_cast<int>(answer.size()) > maxLength) answer.resize(maxLength);
  current += std::string(prompt) + answer;
  EndLine();
  return answer;
}
void FakeWindow::ShowMessage(std::string_view text, MessageIcon icon) {
  messages.emplace_back(text);
  messageIcons.push_back(icon);
  Note("message " + std::string(text));
}
void FakeWindow::SetStatus(std::string_view text) { statuses.emplace_back(text); }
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
void FakeWindow::RunEventLoop(MenuHandler handler) {
  Note("eventloop");
  for (int slot : menuScript) handler(slot);
}
std::string FakeWindow::SelectFile(std::string_view title, std::string_view filter,
                                   std::string_view initialDir) {
  dialogTitle = title;
  dialogFilter = filter;
  dialogDir = initialDir;
  Note("selectfile");
  return fileToSelect;
}
void FakeWindow::PressKey(int key) {
  if (keys.size() == 48) keys.pop_front();
  keys.push_back(key);
}

bool FakeRadio::Open(std::string_view portName, int, int) {
  Note("openport " + std::string(portName));
  if (openFails) return false;
  openedName = portName;
  isOpen = true;
  return true;
}
bool FakeRadio::Apply(const LineSettings& settings) {
  applied.push_back(settings);
  return !applyFails;
}
void FakeRadio::Close() {
  ++closes;
  isOpen = false;
  Note("closeport");
}
void FakeRadio::Write(std::string_view bytes) {
  partial_ += bytes;
  while (partial_.size() >= 5) {
    CommandFrame frame;
    for (int i = 0; i < 5; ++i) frame[i] = static_cast<std::uint8_t>(partial_[i]);
    partial_.erase(0, 5);
    frames.push_back(frame);
    Answer(frame);
  }
}
void FakeRadio::Answer(const CommandFrame& frame) {
  if (fault == RadioFault::Silent) return;
  if (silentFromFrame > 0 && static_cast<int>(frames.size()) >= silentFromFrame) return;
  const int a = frame[0] * 256 + frame[1];
  const std::int64_t at = clock_.now + latencyMs;
  auto at_ = [&](int offset) { return memory[(a + offset) & 0xFFFF]; };
  if (frame[4] == WriteEeprom.opcode) {
    memory[a] = frame[2];
    memory[(a + 1) & 0xFFFF] = frame[3];
    Send(0x00, at);
  } else if (frame[4] == ReadEeprom.opcode) {
    Send(at_(0), at);
    switch (fault) {
      case RadioFault::OneByte:
        break;
      case RadioFault::ThreeBytes:
        Send(at_(1), at);
        Send(at_(2), at);
        break;
      case RadioFault::LateSecondByte:
        // Still on its way when the reply is taken after the pause.
        Send(at_(1), at + 100);
        break;
      default:
        Send(at_(1), at);
    }
  }
}
void FakeRadio::Reset() {
  memory.fill(0);
  fault = RadioFault::None;
  silentFromFrame = 0;
  latencyMs = 5;
  openFails = applyFails = false;
  frames.clear();
  applied.clear();
  openedName.clear();
  isOpen = false;
  closes = 0;
  partial_.clear();
  queue_.clear();
}

void FakeRadio::Send(std::uint8_t byte, std::int64_t at) {
  // A serial line delivers in order: no byte overtakes one sent before it.
  if (!queue_.empty()) at = std::max(at, queue_.back().first);
  queue_.emplace_back(at, byte);
}
int FakeRadio::ReadByte(unsigned char& byte) {
  if (!isOpen) return -1;
  if (queue_.empty() || queue_.front().first > clock_.now) return 0;
  byte = queue_.front().second;
  queue_.pop_front();
  return 1;
}
void FakeRadio::WaitForInput(std::int32_t ms) {
  std::int64_t until = clock_.now + ms;
  if (!queue_.empty() && queue_.front().first < until)
    until = std::max(clock_.now, queue_.front().first);
  clock_.now = until;
}

void FakeProcess::Exit(int code) {
  Note("exit " + std::to_string(code));
  throw ProgramEnded{code};
}

void InstallFakes(FakeWindow& window, FakeClock& clock, FakeRadio& radio, FakeProcess& process) {
  Transcript().clear();
  ResetProgramState();
  ResetPortState();
  Replies() = ReplyCollectors{};
  MenuTexts() = MenuTextSlots{};
  clock = FakeClock{};
  window = FakeWindow{};
  radio.Reset();
  InstallPlatform(Platform{&window, &clock, &radio, &process});
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace kanalkit::fakes
