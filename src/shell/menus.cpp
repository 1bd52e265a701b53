/*
 * Turns the flat slot table into drop-down menus and finds the slot for an action and value. Items
 * carry their slot number, which links a choice back to its table entry.
 */
#include "shell/menus.h"

#include <string>

namespace kanalkit {

int MenuGroupOf(MenuAction action) {
  switch (action) {
    case MenuAction::Speed:
      return 1;
    case MenuAction::Port:
      return 2;
    default:
      return 0;
  }
}

int MenuSlotOf(MenuAction action, int value) {
  for (int slot = 0; slot < MenuSlotCount; ++slot) {
    if (MenuTable[slot].action == action && MenuTable[slot].value == value) return slot;
  }
  return -1;
}

std::vector<MenuSpec> BuildMenus() {
  std::vector<MenuSpec> menus;
  int slot = 0;
  // With the present table the menus start at slots 0, 6, 14 and 19; slot 23 is empty, which ends
  // the bar.
  while (slot < MenuSlotCount && MenuTable[slot].action == MenuAction::Title) {
    MenuSpec menu{std::string(MenuTable[slot].label), {}};
    ++slot;
    while (slot < MenuSlotCount && MenuTable[slot].action != MenuAction::None) {
      menu.items.push_back(
          {std::string(MenuTable[slot].label), slot, MenuGroupOf(MenuTable[slot].action)});
      ++slot;
    }
    menus.push_back(std::move(menu));
    ++slot;  // the empty slot that ended the menu
  }
  return menus;
}

}  // namespace kanalkit
