/*
 * Counts the channels in use by asking InUse channel by channel.
 */
#include "codec/used_map.h"

namespace kanalkit {

int UsedMap::ChannelsInUse() const {
  int count = 0;
  // Channels start at 1; the 27-byte map's last six bits belong to none.
  for (int n = 1; n <= ChannelCount; ++n) count += InUse(n) ? 1 : 0;
  return count;
}

}  // namespace kanalkit
