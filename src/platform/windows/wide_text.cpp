/*
 * Converts text between UTF-16 and UTF-8 or another code page with paired Win32 calls: the first,
 * given no buffer, returns the length, and the second fills a string of that size. Empty text
 * returns early, because both Win32 functions treat a length of 0 as an error.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace kanalkit {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  UINT codePage = CP_UTF8;
  int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  // Strict decoding yields 0 if any sequence is malformed: a lone byte E4 sends the whole text,
  // not just that byte, through the ANSI code page.
  if (length == 0) {
    codePage = CP_ACP;
    length = MultiByteToWideChar(codePage, 0, utf8.data(), size, nullptr, 0);
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, utf8.data(), size,
                      wide.data(), length);
  return wide;
}

std::string Utf8(std::wstring_view wide) { return InCodePage(wide, CP_UTF8); }

std::string InCodePage(std::wstring_view wide, unsigned codePage) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

}  // namespace kanalkit
