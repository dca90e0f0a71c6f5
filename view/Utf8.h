// Core strings are UTF-8; the window's are wxString. These convert at the edge.
#pragma once

#include <cstring>
#include <string>

#include <wx/strconv.h>
#include <wx/string.h>

namespace vt {

inline std::string ToUtf8(const wxString& s)
{
    const wxScopedCharBuffer bytes = s.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

inline wxString FromUtf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

// A path's bytes and back, where a path need not be UTF-8 (Linux): bytes
// that are no UTF-8 become characters of the private use area and return as
// the same bytes. Elsewhere, UTF-8.
#ifndef __WXMSW__
// UTF-8 that keeps bytes that are none, and that reads a text past the mark
// some editors put at its start, as the toolkit's own reading does.
class PathUtf8 : public wxMBConvUTF8 {
public:
    PathUtf8() : wxMBConvUTF8(MAP_INVALID_UTF8_TO_PUA) {}
    size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen = wxNO_LEN) const override
    {
        if (src != nullptr && (srcLen == wxNO_LEN ? std::strlen(src) : srcLen) >= 3 &&
            std::memcmp(src, "\xEF\xBB\xBF", 3) == 0) {
            src += 3;
            if (srcLen != wxNO_LEN)
                srcLen -= 3;
        }
        return wxMBConvUTF8::ToWChar(dst, dstLen, src, srcLen);
    }
    wxMBConv* Clone() const override { return new PathUtf8; }
};
#endif

inline const wxMBConv& PathConversion()
{
#ifdef __WXMSW__
    return wxConvUTF8;
#else
    static const PathUtf8 conversion;
    return conversion;
#endif
}

inline std::string PathBytes(const wxString& s)
{
    const wxScopedCharBuffer bytes = s.mb_str(PathConversion());
    return std::string(bytes.data(), bytes.length());
}

inline wxString PathString(const std::string& bytes) { return wxString(bytes.data(), PathConversion(), bytes.size()); }

}  // namespace vt
