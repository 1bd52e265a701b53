/*
 * Gives the fuzz targets a folder to write in and a way to report failures. Paths must be made
 * absolute first, while the process is still in its starting folder, because entering the private
 * folder changes the working folder for the rest of the run. Settings and inputs are then written
 * there by relative name.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "shell/settings.h"

namespace kanalkit::fuzz {

namespace {
std::string privateFolder;

void RemovePrivateFolder() {
  std::error_code ec;
  // Leaves the folder before removing it, so the process does not stay in a deleted working
  // folder.
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
  std::filesystem::remove_all(privateFolder, ec);
}
}  // namespace

void EnterPrivateFolder() {
  if (!privateFolder.empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "kanalkit-fuzz.XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern holds the real name from here on.
  if (mkdtemp(pattern.data()) == nullptr) Violation("no private working folder", pattern);
  std::filesystem::current_path(pattern);
  privateFolder = pattern;
  std::atexit(RemovePrivateFolder);
}

void EnterFolderWithSettings() {
  EnterPrivateFolder();
  static const bool written = [] {
    const std::string settings = "KANALKIT.INI\r\nCOM:1\r\nCAT:9600\r\n";
    WriteInput(SettingsFileName, reinterpret_cast<const unsigned char*>(settings.data()),
               settings.size());
    return true;
  }();
  (void)written;
}

void MakePathsAbsolute(int* argc, char*** argv) {
  static const char* const PathFlags[] = {
      "-artifact_prefix=", "-exact_artifact_path=", "-dict=",           "-merge_control_file=",
      "-features_dir=",    "-seed_inputs=",         "-data_flow_trace="};
  // Kept for the whole process: libFuzzer holds on to the strings.
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  const std::string here = std::filesystem::current_path().string() + "/";
  const auto absolute = [&](const std::string& path) {
    // Started in /work, corpus becomes /work/corpus and -dict=words becomes -dict=/work/words; an
    // empty or absolute path stays as it is.
    return path.empty() || path.front() == '/' ? path : here + path;
  };
  args.assign(*argv, *argv + *argc);
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string& arg = args[i];
    if (arg.empty()) continue;
    if (arg.front() != '-') {
      arg = absolute(arg);
      continue;
    }
    for (const char* flag : PathFlags) {
      const std::string_view name(flag);
      if (arg.compare(0, name.size(), name) == 0) {
        arg = std::string(name) + absolute(arg.substr(name.size()));
      }
    }
  }
  // Pointers are taken only after all rewrites, since assigning to a string can move its
  // characters; the closing null ends the list as in argv.
  pointers.clear();
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  *argv = pointers.data();
}

void WriteInput(const std::string& name, const unsigned char* data, std::size_t size) {
  // A new file rather than the old one cut to zero: ext4 flushes a file truncated and rewritten.
  std::remove(name.c_str());
  std::FILE* file = std::fopen(name.c_str(), "wb");
  Require(file != nullptr, "cannot write the input file", name);
  if (size > 0) Require(std::fwrite(data, 1, size, file) == size, "short write", name);
  std::fclose(file);
}

void Violation(std::string_view rule, std::string_view detail) {
  // The views need not end in a null character, so their lengths are passed along.
  std::fprintf(stderr, "VIOLATION: %.*s%s%.*s\n", static_cast<int>(rule.size()), rule.data(),
               detail.empty() ? "" : ": ", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

}  // namespace kanalkit::fuzz

// libFuzzer calls this before it reads its arguments; every target links it from here.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kanalkit::fuzz::MakePathsAbsolute(argc, argv);
  return 0;
}
