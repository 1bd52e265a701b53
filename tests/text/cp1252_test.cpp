#include "text/cp1252.h"

#include <gtest/gtest.h>

namespace kanalkit {
namespace {

bool Undefined(int byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// Every byte of a table file comes in as UTF-8 and, where the radio's name bytes are made, goes
// back out as the byte it was; the five undefined ones as the one byte that marks them.
TEST(Cp1252Test, EveryByteComesBackAsItself) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string in(1, static_cast<char>(byte));
    const std::string text = Cp1252ToUtf8(in);
    EXPECT_EQ(WithinCp1252(text), text);
    EXPECT_EQ(Utf8ToCp1252(text, NoCp1252Character),
              Undefined(byte) ? std::string(1, NoCp1252Character) : in);
  }
}

TEST(Cp1252Test, WhatTheCodePageLacks) {
  const struct Case {
    const char* what;
    std::string utf8;
    std::string within;
    std::string bytes;
  } cases[] = {
      {"Polish l", "\xC5\x82", "\uFFFD", "?"},
      {"four-byte character", "\xF0\x9F\x93\xBB", "\uFFFD", "?"},
      {"capital sharp s", "\xE1\xBA\x9E", "ß", "\xDF"},
      {"a byte that is no UTF-8", "a\xFF", "a\uFFFD", "a?"},
      {"NUL stays", std::string("\0", 1), std::string("\0", 1), std::string("\0", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WithinCp1252(c.utf8), c.within);
    EXPECT_EQ(Utf8ToCp1252(c.utf8, '?'), c.bytes);
  }
}

}  // namespace
}  // namespace kanalkit
