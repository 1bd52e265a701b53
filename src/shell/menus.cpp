#include "shell/menus.h"

#include <string>

namespace kanalkit {

std::vector<MenuSpec> BuildMenus() {
  std::vector<MenuSpec> menus;
  int slot = 0;
  while (slot < MenuSlotCount && MenuTable[slot].action == MenuAction::Title) {
    MenuSpec menu{std::string(MenuTable[slot].label), {}};
    ++slot;
    while (slot < MenuSlotCount && MenuTable[slot].action != MenuAction::None) {
      menu.items.push_back({std::string(MenuTable[slot].label), slot});
      ++slot;
    }
    menus.push_back(std::move(menu));
    ++slot;  // the empty slot that ended the menu
  }
  return menus;
}

}  // namespace kanalkit
