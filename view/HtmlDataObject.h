// The clipboard's HTML form. On Windows the toolkit's own object, which
// writes the header the system's "HTML Format" needs. Elsewhere one of our
// own: the toolkit's (wxWidgets 3.2.2) tells GTK a size without the text's
// final null and then writes the null too, one byte past what GTK gave it,
// whenever another program pastes.
#pragma once

#include <cstring>
#include <string>
#include <utility>

#include <wx/dataobj.h>

#include "view/Utf8.h"

namespace vt {

#ifdef __WXMSW__

inline wxDataObjectSimple* MakeHtmlDataObject(const std::string& html) { return new wxHTMLDataObject(FromUtf8(html)); }

#else

class HtmlDataObject : public wxDataObjectSimple {
public:
    explicit HtmlDataObject(std::string html) : wxDataObjectSimple(wxDF_HTML), m_html(std::move(html)) {}

    size_t GetDataSize() const override { return m_html.size(); }
    bool GetDataHere(void* buffer) const override
    {
        if (!m_html.empty())
            std::memcpy(buffer, m_html.data(), m_html.size());
        return true;
    }
    bool SetData(size_t length, const void* buffer) override
    {
        m_html.assign(static_cast<const char*>(buffer), length);
        return true;
    }
    // The forms that name the format, so that neither hides the other.
    size_t GetDataSize(const wxDataFormat&) const override { return GetDataSize(); }
    bool GetDataHere(const wxDataFormat&, void* buffer) const override { return GetDataHere(buffer); }
    bool SetData(const wxDataFormat&, size_t length, const void* buffer) override { return SetData(length, buffer); }

private:
    std::string m_html;  // UTF-8
};

inline wxDataObjectSimple* MakeHtmlDataObject(const std::string& html) { return new HtmlDataObject(html); }

#endif

}  // namespace vt
