#pragma once

#include "gui/ElementStyleAwareness.h"
#include "gui/wxFontBaseSize.h"

#include <wx/font.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

class wxWindow;
class wxWindowDestroyEvent;

/// The named fonts of the user interface.
enum class FontName {
    TITLE = 1,
    HEADLINE = 2,
    BUTTON = 3,
    SMALL = 4,
    BODY = 5,
    MESSAGE = 6,
    EDITOR_LIGHT = 7,
    EDITOR = 8,
    EDITOR_MONO = 9,
    ENTITY = 10,
    WELCOME = 11,
    FILTER_LABEL = 12,
    FILTER_TEXT = 13,
    SWITCH_PANEL = 14,
    BODY_ALT = 15,
    LARGE = 16,
    MEDIUM = 17,
    PREFERENCE_CATEGORY = 18,
    PREFERENCE_SECTION = 19,
    PREFERENCE_SUBCATEGORY = 20,
    PREFERENCE_LABEL = 21,
    PREFERENCE_VALUE = 22,
    PREFERENCE_TABLE_HEADER = 23,
    FIELD_LABEL = 24,
    EDITOR_TINY = 25,
    STATUS = 26,
    SWITCH_LABEL = 27,
    TABLE_CELL = 28,
    SMALL_ALT = 29,
    DIALOG_TEXT = 30,
    LABEL = 31,
    HYPERLINK = 32,
    TEXT = 33,
    CAPTION = 34,
    CAPTION_BOLD = 35,
};

/// The process-wide table of named fonts. Every font is sized for the current element style
/// and resized in place (before any other component reacts) when the style changes; windows
/// added with a styled font get it again after the change. Pointers returned by getFont stay
/// valid for the life of the table. GUI thread only.
class Fonts : public ElementStyleAwareness {
public:
    /// The faces tried, in order, for the proportional fonts.
    static const std::vector<wxString>& defaultFaceCandidates();

    /// The table, built on the first call.
    static Fonts& getInstance();

    /// The font for the name, sized for the current style. A name that is not registered gives
    /// the toolkit's normal GUI font (never null).
    static wxFont* getFont(FontName name);
    wxFont* lookup(FontName name);
    /// The unsized font and point-size base of the name (default-constructed when unknown).
    wxFontBaseSize getFontBase(FontName name) const;

    void addFont(FontName name, const wxFontBaseSize& base);
    /// Gives the window the name's font; keeps it updated when the name's size is styled. The
    /// window is forgotten when it is destroyed.
    void addWindow(wxWindow* window, FontName name);
    void removeWindow(wxWindow* window);
    bool isTracked(wxWindow* window) const { return windows.count(window) != 0; }

    static int getFontCount() { return fontCount.load(); }

    /// The face chosen for the proportional fonts; empty when no candidate was present.
    const wxString& getChosenFace() const { return chosenFace; }

    /// Builds a table that chooses its face from the given candidates. The process uses the one
    /// instance of getInstance; further instances exist for tests.
    explicit Fonts(const std::vector<wxString>& faceCandidates);
    ~Fonts() override;

    void beforeElementStyleChange(const ElementStyleEvent& event) override;
    void onElementStyleChange(const ElementStyleEvent&) override {}

private:
    void onWindowDestroyed(wxWindowDestroyEvent& event);

    std::map<FontName, wxFontBaseSize> baseSizes;
    std::map<FontName, std::unique_ptr<wxFont>> fonts;
    std::map<wxWindow*, FontName> windows;
    wxString chosenFace;
    std::unique_ptr<wxFont> fallback;

    static std::atomic<int> fontCount;
};
