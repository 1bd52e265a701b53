// The menu bar as 26 text slots, how the bar is built from them, and the dispatch of a choice by
// the chosen item's text.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kanalkit {

inline constexpr int MenuSlotCount = 26;
using MenuTextSlots = std::array<std::string, MenuSlotCount>;

MenuTextSlots& MenuTexts();

// Reads the fixed menu data into the slots, entry by entry up to the end mark.
void FillMenuTexts();

// The drop-down menus the slots describe: a title, its items up to the next empty slot; an
// empty slot where a title is expected ends the bar.
std::vector<MenuSpec> BuildMenus(const MenuTextSlots& slots);

// The action for the item in the slot; returns to the event loop unless the program ends.
void OnMenuChoice(int slot);

}  // namespace kanalkit
