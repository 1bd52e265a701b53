// Shared by the fuzz targets: one set of fakes, a private working folder for the files a target
// writes, and the abort that makes libFuzzer report a broken rule with its reason.
#pragma once

#include <string>
#include <string_view>

#include "fakes/fake_platform.h"
#include "shell/menus.h"

namespace kanalkit::fuzz {

// Makes a fresh folder under the temporary directory the working folder, once per process.
void EnterPrivateFolder();
// EnterPrivateFolder, and there once the settings of a COM1 link at 9600 bit/s: the transfers
// never write the settings file when nothing was changed.
void EnterFolderWithSettings();

// Rewrites libFuzzer's relative paths (corpus folders, input files, -artifact_prefix= and the
// other path flags) against the folder the target was started in. Each target calls it from
// LLVMFuzzerInitialize: once a target has entered its private folder, a relative corpus path
// names nothing, and libFuzzer quits when it cannot write there.
void MakePathsAbsolute(int* argc, char*** argv);

// Writes the bytes as a file in the working folder.
void WriteInput(const std::string& name, const unsigned char* data, std::size_t size);

// Reports the broken rule on stderr and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Violation(std::string_view rule, std::string_view detail = {});

inline void Require(bool holds, std::string_view rule, std::string_view detail = {}) {
  if (!holds) Violation(rule, detail);
}

// The menu slot whose item runs the action.
inline int MenuSlotOf(MenuAction action) {
  for (std::size_t i = 0; i < MenuTable.size(); ++i) {
    if (MenuTable[i].action == action) return static_cast<int>(i);
  }
  Violation("the menus have no item for the transfer");
}

// A window that keeps only the message boxes: every line and status text a transfer shows would
// otherwise be kept, an allocation each, for nothing the checks look at.
class QuietWindow : public fakes::FakeWindow {
 public:
  void WriteText(std::string_view) override {}
  void EndLine() override {}
  void SetStatus(std::string_view) override {}
};

}  // namespace kanalkit::fuzz
