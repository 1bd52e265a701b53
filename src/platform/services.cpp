/*
 * Keeps one Platform record and forwards the free functions to its window and clock.
 * InstallPlatform must run before the first of those calls, since they go through the record's
 * members without a check.
 */
#include "platform/services.h"

namespace kanalkit {

namespace {
Platform installed;
}

Platform& Services() { return installed; }
// Copies the record, replacing the earlier one as a whole.
void InstallPlatform(const Platform& platform) { installed = platform; }

void WriteText(std::string_view text) { installed.window->WriteText(text); }
void EndLine() { installed.window->EndLine(); }
void WriteLine(std::string_view text) {
  installed.window->WriteText(text);
  installed.window->EndLine();
}
void ClearWindow() { installed.window->ClearWindow(); }
std::optional<int> TakeKey() { return installed.window->TakeKey(); }
void ShowMessage(std::string_view text, MessageIcon icon) { installed.window->ShowMessage(text, icon); }
void Wait(int periods) { installed.clock->Wait(periods); }
int32_t ClockMs() { return installed.clock->ClockMs(); }

}  // namespace kanalkit
