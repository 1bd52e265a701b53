/*
 * Write applies a completed frame to the memory image at once but queues its answer bytes with due
 * times. ReadByte releases the front byte only when the clock has reached its time, and
 * WaitForInput sleeps towards that moment. Open must succeed first, as it loads the image and
 * resets the line times; until then Write drops its bytes and ReadByte returns -1.
 */
#include "demo/demo_radio.h"

#include <algorithm>

#include "platform/files.h"
#include "radio/demo_image.h"

namespace kanalkit {

DemoRadio::DemoRadio(Clock& clock, std::string imagePath)
    : clock_(clock),
      imagePath_(std::move(imagePath)),
      image_(std::make_unique<sim::MemoryImage>()) {}

std::int64_t DemoRadio::NowUs() { return clock_.Now().count(); }

bool DemoRadio::LoadMemory() {
  std::string error;
  if (KindOfName(imagePath_) == NameKind::Missing) {
    // The first run: the demo channels, saved at once so that the folder holds the radio.
    StringSource table{std::string(DemoChannelsTable())};
    if (!MakeDemoImage(table, "demo channels", *image_, error)) return false;
    return sim::SaveImage(imagePath_, *image_, error);
  }
  return sim::LoadImage(imagePath_, *image_, error) == sim::ImageFile::Loaded;
}

bool DemoRadio::Open(ComPort, const LineSettings& settings) {
  // Closing first saves the writes of an earlier session, which LoadMemory would otherwise replace
  // with the old file content.
  Close();
  lastFailure_ = {imagePath_, OpenProblem::Other};
  if (!LoadMemory()) return false;
  open_ = true;
  written_ = false;
  assembler_ = {};
  pending_.clear();
  // Start bit, data bits, parity bit and stop bits, as on the wire.
  const int bits = 1 + settings.dataBits + (settings.parity == 'n' ? 0 : 1) + settings.stopBits;
  const int baud = BaudRate(settings.speed);
  // Rounded up to whole microseconds: 11 bits at 4800 baud take 2291.67, so 2292.
  characterUs_ = (bits * 1000000LL + baud - 1) / baud;
  lineFreeUs_ = answerFreeUs_ = NowUs();
  return true;
}

void DemoRadio::Close() {
  if (!open_) return;
  open_ = false;
  pending_.clear();
  if (!written_) return;
  std::string error;
  saved_ = sim::SaveImage(imagePath_, *image_, error);
}

void DemoRadio::Write(std::string_view bytes) {
  if (!open_) return;
  const std::int64_t now = NowUs();
  for (const char c : bytes) {
    // After a pause the line starts from now; bytes handed over sooner queue behind the earlier
    // ones.
    lineFreeUs_ = std::max(lineFreeUs_, now) + characterUs_;
    const auto frame = assembler_.Push(static_cast<std::uint8_t>(c));
    if (!frame) continue;
    const sim::FrameResult result = sim::ApplyFrame(*image_, *frame, sim::ReadAnswer::TwoBytes);
    if ((*frame)[4] == sim::WriteEeprom) written_ = true;
    // The answer starts once the command is through and leaves one character after another.
    answerFreeUs_ = std::max(answerFreeUs_, lineFreeUs_);
    for (const char answer : result.reply) {
      answerFreeUs_ += characterUs_;
      pending_.push_back({answerFreeUs_, static_cast<unsigned char>(answer)});
    }
  }
}

int DemoRadio::ReadByte(unsigned char& byte) {
  if (!open_) return -1;
  if (pending_.empty() || pending_.front().dueUs > NowUs()) return 0;
  byte = pending_.front().byte;
  pending_.pop_front();
  return 1;
}

void DemoRadio::WaitForInput(int32_t ms) {
  if (ms <= 0) return;
  std::int64_t waitMs = ms;
  if (!pending_.empty()) {
    const std::int64_t leftUs = pending_.front().dueUs - NowUs();
    // Rounded up, so 1 us left sleeps 1 ms rather than returning before the byte is due; an
    // overdue byte gives 0 and no sleep.
    waitMs = std::min<std::int64_t>(waitMs, std::max<std::int64_t>(0, (leftUs + 999) / 1000));
  }
  if (waitMs > 0) clock_.Sleep(std::chrono::milliseconds(waitMs));
}

}  // namespace kanalkit
