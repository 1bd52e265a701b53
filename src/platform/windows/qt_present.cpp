// Windows: what the window painted reaches the screen, and the system sees the program answer.
#include <windows.h>

#include "platform/qt/qt_window.h"

namespace kanalkit {

namespace {

// The last of the application's private message numbers: nothing in the program posts it, so a
// look for it never finds one.
constexpr UINT NoSuchMessage = WM_APP + 0x3FFF;

}  // namespace

void PresentWindow() {
  // Under Wine a window's painting goes to the display only when its thread looks at its
  // messages (and a window uncovered meanwhile, by a message box that closed, is drawn again
  // then); Windows shows a window whose thread has not looked for 5 s as not answering. A look
  // that finds nothing and takes nothing does both: keys and menu choices stay queued for the
  // program's next look for keys.
  MSG message;
  PeekMessageW(&message, nullptr, NoSuchMessage, NoSuchMessage, PM_NOREMOVE | PM_NOYIELD);
}

}  // namespace kanalkit
