// A test fixture with one set of fakes and a fresh working folder for each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "fakes/fake_platform.h"
#include "link/cat_link.h"

namespace kanalkit::fakes {

// How a test's link is opened: on COM1 at this speed, in this mode.
struct LinkSetup {
  CatSpeed speed = CatSpeed::Baud9600;
  bool fast = false;
  bool withTermination = false;  // the link sees the fakes' termination flag
};

class FakesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts a case of a table afresh: new fakes, a new empty working folder.
  void Fresh();

  // Runs the action; true when it ended the program, whose exit code must then be the one given.
  bool EndsProgram(const std::function<void()>& action, int expectedCode = 0);

  std::vector<std::string>& Transcript() { return fakes.transcript.entries; }

  // The link as the shell opens it; the frames, their times and the transcript start after
  // the opening, and so does Elapsed.
  CatLink& OpenLink(LinkSetup setup = {});
  // Virtual time since the link was opened.
  std::int64_t Elapsed() const { return clock.now - linkOpenedAt; }

  std::filesystem::path workDir;
  FakeSet fakes;
  FakeClock& clock = fakes.clock;
  FakeWindow& window = fakes.window;
  FakeRadio& radio = fakes.radio;
  FakeProcess& process = fakes.process;
  std::optional<CatLink> link;  // OpenLink's
  std::int64_t linkOpenedAt = 0;

 private:
  std::filesystem::path previousDir_;
};

}  // namespace kanalkit::fakes
