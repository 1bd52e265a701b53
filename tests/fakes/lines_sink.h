// A readout's table kept in memory: a run costs no files.
#pragma once

#include <string>
#include <vector>

#include "transfer/readout.h"

namespace kanalkit::fakes {

class LinesSink final : public TableSink {
 public:
  Result<> WriteLine(std::string_view line) override {
    lines.emplace_back(line);
    return {};
  }
  Result<> CutBack(std::size_t kept) override {
    if (kept < lines.size()) lines.resize(kept);
    return {};
  }
  std::vector<std::string> lines;
};

}  // namespace kanalkit::fakes
