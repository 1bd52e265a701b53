// A test fixture that runs each test with the fakes installed, in a fresh working folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fakes/fake_platform.h"

namespace kanalkit::fakes {

// Installs the fakes, resets the program's state and runs each test in a fresh working folder.
class FakePlatformTest : public ::testing::Test {
 protected:
  // Also usable inside a test, TearDown() then SetUp(), to start a case afresh.
  void SetUp() override;
  void TearDown() override;

  // Runs the action; true when it ended the program (exit code 0 is checked).
  bool EndsProgram(const std::function<void()>& action);

  std::filesystem::path workDir;
  FakeClock clock;
  FakeWindow window;
  FakeRadio radio{clock};
  FakeProcess process;

 private:
  std::filesystem::path previousDir_;
};

}  // namespace kanalkit::fakes
