// The window and timing services as the program's procedures call them: short free functions
// over the installed platform, so that callers read like the procedures they implement.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace kanalkit {

void WriteText(std::string_view text);
void EndLine();
void WriteLine(std::string_view text);
void ClearWindow();
std::optional<int> TakeKey();
void ShowMessage(std::string_view text, MessageIcon icon = MessageIcon::Warning);
void Wait(int periods);
int32_t ClockMs();

}  // namespace kanalkit
