#include "codec/channel_area.h"

namespace kanalkit {

ChannelAsPlan PlanChannelAs(int n, const ChannelArea& radio, const ChannelArea& image) {
  ChannelAsPlan plan;
  // The radio's channel 1 is never marked empty; its record is never written as an empty one.
  if (n == 1 && !image.Used(1)) return plan;
  const bool known = RecordMatters(radio, n);
  if (known || RecordMatters(image, n)) {
    const ChannelRecord held = radio.Record(n);
    const ChannelRecord wanted = image.Record(n);
    for (int k = 0; k < RecordLength; k += 2) {
      const auto i = static_cast<std::size_t>(k);
      if (!known || held[i] != wanted[i] || held[i + 1] != wanted[i + 1]) plan.pairs.push_back(k);
    }
  }
  // Never marked in use while half written.
  plan.clearUsed = n != 1 && radio.Used(n) && (!image.Used(n) || !plan.pairs.empty());
  plan.writeFilled = radio.Filled(n) != image.Filled(n);
  plan.filled = image.Filled(n);
  plan.setUsed = image.Used(n) && (!radio.Used(n) || plan.clearUsed);
  return plan;
}

}  // namespace kanalkit
