// A test fixture with one set of fakes and a fresh working folder for each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "fakes/fake_platform.h"

namespace kanalkit::fakes {

class FakesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts a case of a table afresh: new fakes, a new empty working folder.
  void Fresh();

  // Runs the action; true when it ended the program, whose exit code must then be the one given.
  bool EndsProgram(const std::function<void()>& action, int expectedCode = 0);

  std::vector<std::string>& Transcript() { return fakes.transcript.entries; }

  std::filesystem::path workDir;
  FakeSet fakes;
  FakeClock& clock = fakes.clock;
  FakeWindow& window = fakes.window;
  FakeRadio& radio = fakes.radio;
  FakeProcess& process = fakes.process;

 private:
  std::filesystem::path previousDir_;
};

}  // namespace kanalkit::fakes
