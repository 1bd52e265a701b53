// Starts kanalkit-radio-sim as a child process with its link com1 in a fresh scratch folder,
// for the tests and benchmarks that talk to it through the program's own serial code.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace kanalkit::sim {

class SimLauncher {
 public:
  // The scratch folder also becomes the working folder, so that the program finds com1 there.
  SimLauncher(const std::string& executable, const std::vector<std::string>& options) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kanalkit-sim-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::vector<std::string> args = {executable, "--link-dir", dir_.string(), "--ready-file",
                                     (dir_ / "ready").string()};
    args.insert(args.end(), options.begin(), options.end());
    const std::string out = (dir_ / "sim.out").string();
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      if (std::freopen(out.c_str(), "w", stdout) == nullptr) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
    for (int i = 0; i < 250 && !std::filesystem::exists(dir_ / "ready"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  SimLauncher(const SimLauncher&) = delete;
  SimLauncher& operator=(const SimLauncher&) = delete;
  ~SimLauncher() {
    Stop();
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  bool Ready() const { return std::filesystem::exists(dir_ / "ready"); }
  const std::filesystem::path& Dir() const { return dir_; }

  // Ends the simulator as SIGTERM does (it saves its image where asked) and returns what it
  // printed.
  std::string Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    std::ifstream in(dir_ / "sim.out");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_;
  pid_t pid_ = -1;
};

}  // namespace kanalkit::sim
