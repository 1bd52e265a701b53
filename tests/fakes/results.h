// Results in test assertions: the reason, so that a failure prints it.
#pragma once

#include <string>

#include "base/expected.h"

namespace kanalkit::fakes {

// "" when it succeeded, else its reason.
template <class T>
std::string ReasonOf(const Result<T>& result) {
  return result ? std::string() : result.error();
}

}  // namespace kanalkit::fakes
