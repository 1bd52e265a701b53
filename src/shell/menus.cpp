#include "shell/menus.h"

#include <string_view>

#include "codec/text_rules.h"
#include "platform/program_end.h"
#include "platform/services.h"
#include "readout/channel_readout.h"
#include "shell/about.h"
#include "shell/program_state.h"
#include "shell/settings_file.h"
#include "upload/channel_upload.h"

namespace kanalkit {

namespace {

MenuTextSlots menuTexts;

// One line of entries per menu, each closed by an empty entry, then the end mark.
constexpr std::string_view MenuData =
    "\"CA&T\",\"&4800\",\"&9600\",\"&38400\",\"&Ende\",\"\"\n"
    "\"&COM\",\"COM&1\",\"COM&2\",\"COM&3\",\"COM&4\",\"COM&5\",\"&Ende\",\"\"\n"
    "\"&Daten\",\"&Vom FT857D lesen\",\"&Zum FT857D senden\",\"&Ende\",\"\"\n"
    "\"&Info\",\"&Info\",\"&Ende\",\"\"\n"
    "*/\n";

constexpr std::string_view EndMark = "*/";

// The next entry of the menu data: a quoted text, or a bare text up to a comma or line end.
std::string_view NextEntry(std::string_view data, std::size_t& pos) {
  while (pos < data.size() && (data[pos] == ',' || data[pos] == '\n')) ++pos;
  if (pos >= data.size()) return EndMark;
  if (data[pos] == '"') {
    auto close = data.find('"', pos + 1);
    std::string_view entry = data.substr(pos + 1, close - pos - 1);
    pos = close + 1;
    return entry;
  }
  auto end = data.find_first_of(",\n", pos);
  std::string_view entry = data.substr(pos, end - pos);
  pos = end;
  return entry;
}

void ShowMissingChoices() {
  if (!State().SpeedChosen) ShowMessage("Bitte CAT einstellen !");
  if (!State().PortChosen) ShowMessage("Bitte COM einstellen !");
}

}  // namespace

MenuTextSlots& MenuTexts() { return menuTexts; }

void FillMenuTexts() {
  menuTexts = MenuTextSlots{};
  std::size_t pos = 0;
  for (int slot = 0; slot < MenuSlotCount; ++slot) {
    std::string_view entry = NextEntry(MenuData, pos);
    if (entry == EndMark) break;  // the end mark's slot stays empty
    menuTexts[slot] = std::string(entry);
  }
}

std::vector<MenuSpec> BuildMenus(const MenuTextSlots& slots) {
  std::vector<MenuSpec> menus;
  int slot = 0;
  while (slot < MenuSlotCount && !slots[slot].empty()) {
    MenuSpec menu{slots[slot], {}};
    ++slot;
    while (slot < MenuSlotCount && !slots[slot].empty()) {
      menu.items.push_back({slots[slot], slot});
      ++slot;
    }
    menus.push_back(std::move(menu));
    ++slot;  // the empty slot that ended the menu
  }
  return menus;
}

void OnMenuChoice(int slot) {
  if (slot < 0 || slot >= MenuSlotCount) return;
  std::string text(TrimBlanks(menuTexts[slot]));
  if (auto amp = text.find('&'); amp != std::string::npos) text.erase(amp, 1);
  ProgramState& state = State();

  if (text == "Ende") {
    EndProgram();
  } else if (text == "Info") {
    ShowAbout();
  } else if (text == "4800" || text == "9600" || text == "38400") {
    if (text != state.CatSpeed) state.SettingsChanged = true;
    state.CatSpeed = text;
    state.SpeedChosen = true;
  } else if (text.substr(0, 3) == "COM") {
    int number = DigitValue(text.back());
    if (number != state.PortNumber) state.SettingsChanged = true;
    state.PortNumber = number;
    state.PortChosen = true;
  } else if (text == "Zum FT857D senden") {
    if (state.SpeedChosen && state.PortChosen) {
      SendAllChannels();
      EndProgram();
    }
    ShowMissingChoices();
  } else if (text == "Vom FT857D lesen") {
    if (state.SpeedChosen && state.PortChosen) {
      PrepareLink();
      ReadAllChannels();
      EndProgram();
    }
    ShowMissingChoices();
  }
}

}  // namespace kanalkit
