/*
 * Gives each test fakes in their starting state and a working folder with a random name under the
 * temp folder, then removes the folder again.
 */
#include "fakes/fake_fixture.h"

#include <random>

namespace kanalkit::fakes {

void FakesTest::SetUp() {
  // The link goes before the fakes are reset, because it was built on their radio and clock.
  link.reset();
  fakes.Reset();
  if (previousDir_.empty()) previousDir_ = std::filesystem::current_path();
  std::random_device seed;
  std::mt19937_64 names{(static_cast<std::uint64_t>(seed()) << 32) | seed()};
  workDir = std::filesystem::temp_directory_path() / ("kanalkit-test-" + std::to_string(names()));
  std::filesystem::create_directories(workDir);
  std::filesystem::current_path(workDir);
}

void FakesTest::TearDown() {
  // Leaves the folder before deleting it, since some systems refuse to remove a process's current
  // folder.
  std::filesystem::current_path(previousDir_);
  std::error_code ec;
  std::filesystem::permissions(workDir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(workDir, ec);
}

void FakesTest::Fresh() {
  TearDown();
  SetUp();
}

CatLink& FakesTest::OpenLink(LinkSetup setup) {
  link.emplace(radio, clock, setup.withTermination ? &fakes.termination : nullptr);
  link->SetFast(setup.fast);
  EXPECT_EQ(link->Open({ComPort(1), setup.speed}).status, OpenStatus::Ok);
  radio.frames.clear();
  radio.frameTimes.clear();
  Transcript().clear();
  linkOpenedAt = clock.now;
  return *link;
}

bool FakesTest::EndsProgram(const std::function<void()>& action, int expectedCode) {
  try {
    action();
  } catch (const ProgramEnded& ended) {
    // A different code fails the test, but the result is still true.
    EXPECT_EQ(ended.code, expectedCode);
    return true;
  }
  return false;
}

}  // namespace kanalkit::fakes
