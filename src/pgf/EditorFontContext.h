#pragma once

// The fonts of painted editor characters: for one base font and point size, the sixteen
// variants the character style bits can ask for, with the measured size of every character per
// variant; and the process-wide cache that shares one context among all users of the same font.

#include "gui/Fonts.h"

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

class wxDC;

/// Sixteen font variants of one base font and point size, indexed by a style slot whose low
/// four bits count (1 bold, 2 italic, 4 underlined, 8 struck through), with remembered extents
/// of every character (a UTF-16 code unit, as in documents) per slot. GUI thread only.
class EditorFontContext {
public:
    static constexpr std::uint8_t BOLD = 1;
    static constexpr std::uint8_t ITALIC = 2;
    static constexpr std::uint8_t UNDERLINED = 4;
    static constexpr std::uint8_t STRUCK_THROUGH = 8;

    EditorFontContext(const wxFont& base, int pointSize);
    EditorFontContext(const EditorFontContext&) = delete;
    EditorFontContext& operator=(const EditorFontContext&) = delete;

    /// The style bits of a slot: its low four bits.
    static std::uint8_t styleFromSlot(std::uint8_t slot) { return slot & 0x0F; }

    const wxFont& getFont(std::uint8_t slot) const { return fonts[styleFromSlot(slot)]; }
    int getPointSize() const { return pointSize; }

    /// The size of the character drawn in the slot's variant. Measured once on the device
    /// context (whose font is then the slot's variant) and afterwards answered from memory
    /// without touching the device context. Without a device context an unmeasured character
    /// is 0 x 0 and stays unmeasured.
    wxSize getCharExtent(wxDC* dc, std::uint8_t slot, char16_t character);

private:
    int pointSize;
    std::array<wxFont, 16> fonts;
    std::array<std::unordered_map<char16_t, wxSize>, 16> extents;
};

/// Shares one EditorFontContext among all users of the same font name, face, point size,
/// family, style and weight. The cache only refers to contexts (weak references): they belong
/// to their users and die with the last of them; a later request builds a new one. GUI thread
/// only.
class EditorFontContextCache {
public:
    struct Key {
        int name;
        wxString faceName;
        int pointSize;
        int family;
        int style;
        int weight;
        bool operator<(const Key& other) const;
    };
    using Map = std::map<Key, std::weak_ptr<EditorFontContext>>;

    /// The live context for the key of the name, the font and the point size, or a new one.
    static std::shared_ptr<EditorFontContext> get(FontName name, const wxFont& font, int pointSize);
    /// The registered font of the name at its point size times the zoom (rounded, at least 1).
    static std::shared_ptr<EditorFontContext> get(FontName name, double zoom);
    /// A font without a name (name 0); the point size is raised to at least 1.
    static std::shared_ptr<EditorFontContext> get(const wxFont& font, int pointSize);
    /// Entries, live or expired.
    static std::size_t size() { return cache().size(); }
    /// Forgets every entry; contexts still held by users live on.
    static void clear() { cache().clear(); }
    static Map& cache();

private:
    static std::shared_ptr<EditorFontContext> get(int name, const wxFont& font, int pointSize);
};
