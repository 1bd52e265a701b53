// The preparation before every transfer: the port and speed shown for a second, the settings
// saved when needed, then the port opened.
#pragma once

#include <functional>

#include "link/cat_link.h"

namespace kanalkit {

// How long the port and speed stay on screen before the port is opened.
inline constexpr Ticks ShowPortWait{18};

// saveSettings is called after the wait; it decides itself whether the file needs writing.
OpenResult PrepareLink(CatLink& link, Window& window, const PortSettings& settings,
                       const std::function<void()>& saveSettings);

}  // namespace kanalkit
