// Core strings are UTF-8; the window's are wxString. These convert at the edge.
#pragma once

#include <string>

#include <wx/string.h>

namespace vt {

inline std::string ToUtf8(const wxString& s)
{
    const wxScopedCharBuffer bytes = s.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

inline wxString FromUtf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

}  // namespace vt
