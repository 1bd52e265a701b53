#include "link/prepare_link.h"

#include <string>

namespace kanalkit {

OpenResult PrepareLink(CatLink& link, Window& window, const PortSettings& settings,
                       const std::function<void()>& saveSettings) {
  // The chosen menu closes and the window is drawn again before the first wait.
  window.Repaint();
  window.WriteText(settings.port.Label() + ":" + std::to_string(BaudRate(settings.speed)));
  window.EndLine();
  link.clock().Wait(ShowPortWait);
  if (link.Interrupted()) return {OpenStatus::Interrupted, {}};
  saveSettings();
  window.ClearWindow();
  return link.Open(settings);
}

}  // namespace kanalkit
