#pragma once

#include "gui/scaling/BaseSize.h"

#include <wx/font.h>

/// A font paired with the base size of its point size; through it fonts follow the element
/// style. The font shares the toolkit's reference-counted data.
class wxFontBaseSize {
public:
    wxFontBaseSize() : baseSize(12) {}
    wxFontBaseSize(const BaseSize<int>& size, const wxFont& font)
        : baseSize(size), baseFont(font) {}

    const BaseSize<int>& getBaseSize() const { return baseSize; }
    void setBaseSize(const BaseSize<int>& size) { baseSize = size; }
    const wxFont& getBaseFont() const { return baseFont; }
    void setBaseFont(const wxFont& font) { baseFont = font; }

private:
    BaseSize<int> baseSize;
    wxFont baseFont;
};
