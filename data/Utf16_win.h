// UTF-8, the core's text, and UTF-16, the text of the Windows API.
#pragma once

#include <cstddef>
#include <string>

namespace vt {

// False for text that is not valid UTF-8: better to fail than to name a
// file or an object that replacement characters changed.
bool Widen(const std::string& text, std::wstring& wide);

std::string Narrow(const wchar_t* text, std::size_t length);
std::string Narrow(const wchar_t* text);  // up to its terminator

}  // namespace vt
