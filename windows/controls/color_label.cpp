// SPDX-License-Identifier: MIT
#include "windows/controls/color_label.h"

namespace voltrace {

// Keeps one brush and two system colours from construction to destruction and lends the brush to
// the control-colour answer, so the caller must not delete it.
CColorLabel::CColorLabel()
    : m_backColor(::GetSysColor(COLOR_BTNFACE)), m_textColor(::GetSysColor(COLOR_WINDOWTEXT))
{
    m_backBrush = ::CreateSolidBrush(m_backColor);
}

CColorLabel::~CColorLabel()
{
    ::DeleteObject(m_backBrush);
}

HBRUSH CColorLabel::OnCtlColor(HDC dc) const
{
    ::SetBkColor(dc, m_backColor);
    ::SetTextColor(dc, m_textColor);
    return m_backBrush;
}

}  // namespace voltrace
