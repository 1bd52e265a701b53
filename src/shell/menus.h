// The menu bar as a fixed table of 26 slots, each a label and the action it stands for. The
// bar is built from the labels; a choice is dispatched by its action, never by its label.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kanalkit {

enum class MenuAction {
  None,   // an empty slot: it ends a menu, or the bar
  Title,  // the title of a drop-down menu
  Speed,  // value: the CAT speed
  Port,   // value: the port number
  Read,
  Send,
  Info,
  End,
};

struct MenuEntry {
  std::string_view label;  // with its "&" access mark
  MenuAction action;
  int value = 0;
};

inline constexpr int MenuSlotCount = 26;

inline constexpr std::array<MenuEntry, MenuSlotCount> MenuTable{{
    {"CA&T", MenuAction::Title},
    {"&4800", MenuAction::Speed, 4800},
    {"&9600", MenuAction::Speed, 9600},
    {"&38400", MenuAction::Speed, 38400},
    {"&Ende", MenuAction::End},
    {"", MenuAction::None},
    {"&COM", MenuAction::Title},
    {"COM&1", MenuAction::Port, 1},
    {"COM&2", MenuAction::Port, 2},
    {"COM&3", MenuAction::Port, 3},
    {"COM&4", MenuAction::Port, 4},
    {"COM&5", MenuAction::Port, 5},
    {"&Ende", MenuAction::End},
    {"", MenuAction::None},
    {"&Daten", MenuAction::Title},
    {"&Vom FT857D lesen", MenuAction::Read},
    {"&Zum FT857D senden", MenuAction::Send},
    {"&Ende", MenuAction::End},
    {"", MenuAction::None},
    {"&Info", MenuAction::Title},
    {"&Info", MenuAction::Info},
    {"&Ende", MenuAction::End},
    {"", MenuAction::None},
    {"", MenuAction::None},
    {"", MenuAction::None},
    {"", MenuAction::None},
}};
static_assert(MenuTable.size() == MenuSlotCount);

// The speeds are one group of choices and the ports another: the chosen one is marked.
int MenuGroupOf(MenuAction action);
// The slot of the item with this action and value, or -1.
int MenuSlotOf(MenuAction action, int value);

// The drop-down menus the table describes: a title, its items up to the next empty slot; an
// empty slot where a title is expected ends the bar.
std::vector<MenuSpec> BuildMenus();

}  // namespace kanalkit
