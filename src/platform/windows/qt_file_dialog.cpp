// Windows: the system's open dialog, with the places (Quick Access, Desktop, OneDrive), the
// recent folders and the German texts and dates that Windows owners know.
#include "platform/qt/qt_window.h"

namespace kanalkit {

bool UseSystemFileDialog() { return true; }

}  // namespace kanalkit
