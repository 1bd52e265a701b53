// Linux: a synchronous paint is on the display when it returns (the backing store's flush).
#include "platform/qt/qt_window.h"

namespace kanalkit {

void PresentWindow() {}

}  // namespace kanalkit
