// UTF-8, as the program holds paths and the console's texts on Windows, and the UTF-16 of the
// wide-character Win32 calls.
#pragma once

#include <string>
#include <string_view>

namespace kanalkit {

// Bytes that are no UTF-8 are taken as the system's ANSI code page.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
// The text in a Windows code page (CP_UTF8, the console's, the ANSI one).
std::string InCodePage(std::wstring_view wide, unsigned codePage);

}  // namespace kanalkit
