// A transfer's view that shows nothing and is never given a key.
#pragma once

#include <optional>
#include <string_view>

#include "transfer/transfer_view.h"

namespace kanalkit::fakes {

class QuietView final : public TransferView {
 public:
  void WriteLine(std::string_view) override {}
  void SetStatus(std::string_view) override {}
  std::optional<int> TakeKey() override { return std::nullopt; }
};

}  // namespace kanalkit::fakes
