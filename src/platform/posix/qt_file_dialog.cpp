// Linux: Qt's own file dialog, the same on every desktop.
#include "platform/qt/qt_window.h"

namespace kanalkit {

bool UseSystemFileDialog() { return false; }

}  // namespace kanalkit
