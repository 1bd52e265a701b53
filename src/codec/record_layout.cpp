/*
 * Both checks turn a storage address back into a map or record position; they differ only in
 * whether the tone codes pass.
 */
#include "codec/record_layout.h"

namespace kanalkit {

bool IsUploadStore(int storedAt) {
  // Storage addresses lie one above the read addresses that obtain them.
  if (storedAt >= UsedMapBase + 1 && storedAt <= UsedMapBase + UsedMapLength) return true;
  const int offset = storedAt - 1 - ChannelRecordAddress(1);
  // Must come before the remainder: address 1348 gives offset -1, whose remainder -1 would pass
  // below as a byte before ToneCodes.
  if (offset < 0 || offset >= ChannelCount * RecordLength) return false;
  const int k = offset % RecordLength;
  return k < record_field::ToneCodes ||
         k >= record_field::ToneCodes + record_field::ToneCodesLength;
}

bool IsRestoreStore(int storedAt) {
  if (storedAt >= UsedMapBase + 1 && storedAt <= UsedMapBase + UsedMapLength) return true;
  const int offset = storedAt - 1 - ChannelRecordAddress(1);
  return offset >= 0 && offset < ChannelCount * RecordLength;
}

}  // namespace kanalkit
