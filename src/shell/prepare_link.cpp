#include "shell/prepare_link.h"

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
  // The window is cleared around the wait that lets the driver go of an old handle.
  window.ClearWindow();
  if (link.SelectPort(settings) != LinkStatus::Ok) return {OpenStatus::Interrupted, {}};
  window.ClearWindow();
  return link.OpenPort();
}

}  // namespace kanalkit
