#include "fakes/fake_fixture.h"

#include <random>

namespace kanalkit::fakes {

void FakePlatformTest::SetUp() {
  InstallFakes(window, clock, radio, process);
  if (previousDir_.empty()) previousDir_ = std::filesystem::current_path();
  static std::mt19937_64 names{std::random_device{}()};
  workDir = std::filesystem::temp_directory_path() / ("kanalkit-test-" + std::to_string(names()));
  std::filesystem::create_directories(workDir);
  std::filesystem::current_path(workDir);
}

void FakePlatformTest::TearDown() {
  std::filesystem::current_path(previousDir_);
  std::error_code ec;
  std::filesystem::permissions(workDir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(workDir, ec);
}

bool FakePlatformTest::EndsProgram(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.code, 0);
    return true;
  }
  return false;
}

}  // namespace kanalkit::fakes
