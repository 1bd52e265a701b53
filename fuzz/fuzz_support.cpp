#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kanalkit::fuzz {

namespace {
std::string privateFolder;

void RemovePrivateFolder() {
  std::error_code ec;
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
  std::filesystem::remove_all(privateFolder, ec);
}
}  // namespace

void EnterPrivateFolder() {
  if (!privateFolder.empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "kanalkit-fuzz.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Violation("no private working folder", pattern);
  std::filesystem::current_path(pattern);
  privateFolder = pattern;
  std::atexit(RemovePrivateFolder);
}

void WriteInput(const std::string& name, const unsigned char* data, std::size_t size) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  Require(file != nullptr, "cannot write the input file", name);
  if (size > 0) Require(std::fwrite(data, 1, size, file) == size, "short write", name);
  std::fclose(file);
}

void Violation(std::string_view rule, std::string_view detail) {
  std::fprintf(stderr, "VIOLATION: %.*s%s%.*s\n", static_cast<int>(rule.size()), rule.data(),
               detail.empty() ? "" : ": ", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

}  // namespace kanalkit::fuzz
