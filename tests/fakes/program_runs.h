// A menu choice run as the event loop runs it, without ending the test's process: when the
// choice ends the program, its boxes are shown and the end sequence runs, as EndProgram
// does before the process ends.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "shell/program.h"

namespace kanalkit::fakes {

// True when the choice in the slot ended the program, whose exit status must then be the one
// given.
inline bool ChoiceEnds(Program& program, int slot, int expectedCode = ExitDone) {
  const std::optional<ProgramEnd> end = program.OnMenuChoice(slot);
  if (!end) return false;
  EXPECT_EQ(program.RunEnd(*end), expectedCode);
  return true;
}

}  // namespace kanalkit::fakes
