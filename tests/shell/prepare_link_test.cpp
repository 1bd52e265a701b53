/*
 * Runs PrepareLink on a fake radio, window and clock. These and the save callback write to one
 * transcript, so the order of drawing, waiting, saving and opening can be compared as a whole.
 */
#include "shell/prepare_link.h"

#include "fakes/fake_fixture.h"

namespace kanalkit {
namespace {

using fakes::Waited;
using PrepareLinkTest = fakes::FakesTest;

TEST_F(PrepareLinkTest, ShowsPortAndSpeedSavesThenOpens) {
  CatLink link(radio, clock, nullptr);
  // The callback only leaves its mark in the transcript, which shows that saving comes after the
  // wait and before the port is touched.
  const OpenResult result = PrepareLink(link, window, {ComPort(5), CatSpeed::Baud38400},
                                        [this] { Transcript().push_back("save"); });
  EXPECT_EQ(result.status, OpenStatus::Ok);
  EXPECT_TRUE(link.IsOpen());
  EXPECT_EQ(radio.openedName, "COM5");
  ASSERT_EQ(radio.applied.size(), 1u);
  EXPECT_EQ(radio.applied[0].speed, CatSpeed::Baud38400);
  EXPECT_EQ(window.lines, std::vector<std::string>{"COM5:38400"});
  // The menu closes and the window is drawn before the first wait.
  EXPECT_EQ(Transcript(),
            (std::vector<std::string>{"repaint", "line COM5:38400", Waited(ShowPortWait), "save",
                                      "clear", "clear", Waited(CatTimings.SelectPortWait), "clear",
                                      Waited(CatTimings.ClosePortWait),
                                      Waited(CatTimings.ClosePortWait), "openport COM5"}));
}

TEST_F(PrepareLinkTest, ASignalDuringTheWaitOpensNothing) {
  // Pending before the call, so the first wait already ends the preparation, ahead of both the
  // save and the opening.
  fakes.termination.pending = 2;
  CatLink link(radio, clock, &fakes.termination);
  bool saved = false;
  EXPECT_EQ(
      PrepareLink(link, window, {ComPort(1), CatSpeed::Baud4800}, [&] { saved = true; }).status,
      OpenStatus::Interrupted);
  EXPECT_FALSE(saved);
  EXPECT_TRUE(radio.openedName.empty());
}

}  // namespace
}  // namespace kanalkit
