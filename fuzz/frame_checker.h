// A fake radio that checks every frame the upload sends before carrying it out: writes only to
// the channel-used map and to the record pairs of channels 1 to 210, a map write that changes
// nothing but the row's own channel bit, and the order of the frames of every row. Any breach
// aborts with its reason.
#pragma once

#include <string_view>

#include "fakes/fake_platform.h"

namespace kanalkit::fuzz {

// True for the addresses a write may be sent with: the map (1295 to 1321) and, for each channel
// 1 to 210, the pairs of record bytes 0 to 5 and 12 to 27. Written out here on its own, not
// taken from the program, so that the two can disagree.
bool MayWrite(int address);

class FrameCheckingRadio : public fakes::FakeRadio {
 public:
  using FakeRadio::FakeRadio;
  void Write(std::string_view bytes) override;

  // Back to the start of a run; the radio's memory is left as the caller set it.
  void StartRun();
  // The upload has returned or ended: no row may be left half sent.
  void FinishRun() const;

  long rowsCleared = 0;
  long rowsWritten = 0;

 private:
  enum class Step { RowStart, SecondMapRead, ClearingWrite, AfterClear, RecordPairs, SettingWrite };
  void Check(int address, int d1, int d2, int opcode);
  void StartRow(int address, int opcode);

  Step step_ = Step::RowStart;
  int mapAddress_ = 0;  // the address of the first map read of the row
  int x1_ = 0, x2_ = 0;
  int candidateBits_ = 0;  // bits of x1 the clearing write may have been for
  int channel_ = 0;
  int pair_ = 0;
};

}  // namespace kanalkit::fuzz
