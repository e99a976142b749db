/*
 * Builds one font per FontName from a face, a base size and the current element style, and resizes
 * these fonts in place when the style changes. addWindow gives a window its font and tracks the
 * window if the font's size depends on the style. beforeElementStyleChange then sets resized fonts
 * again on the tracked windows that show them. A window is dropped from tracking by removeWindow
 * or when its destroy event arrives. The table owns the fonts; getFont hands out plain pointers to
 * them.
 */
#include "gui/Fonts.h"

#include "gui/GuiSizes.h"

#include <wx/fontenum.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <set>

std::atomic<int> Fonts::fontCount{0};

const std::vector<wxString>& Fonts::defaultFaceCandidates() {
    static const std::vector<wxString> candidates{"Noto Sans", "DejaVu Sans", "Liberation Sans"};
    return candidates;
}

Fonts& Fonts::getInstance() {
    // Constructing this object asks the style controller for its style, so the controller is
    // complete first and is destroyed later. That lets this object still deregister when the
    // process ends.
    static Fonts instance(defaultFaceCandidates());
    return instance;
}

Fonts::Fonts(const std::vector<wxString>& faceCandidates) {
    // The size 1 reaches no window: addFont sets the point size for the current style on each font
    // of the table.
    wxFont regular(wxFontInfo(1).Family(wxFONTFAMILY_SWISS));
    wxFont underlined(regular);
    underlined.SetUnderlined(true);
    wxFont bold(wxFontInfo(1).Family(wxFONTFAMILY_SWISS).Bold());
    wxFont light(wxFontInfo(1).Family(wxFONTFAMILY_SWISS).Light());
    wxFont mono(wxFontInfo(1).Family(wxFONTFAMILY_TELETYPE));

    for (const wxString& face : faceCandidates) {
        // The first installed face wins, so the order of the candidates is the order of
        // preference. If Noto Sans is missing and DejaVu Sans is installed, Liberation Sans is not
        // tried.
        if (wxFontEnumerator::IsValidFacename(face)) {
            chosenFace = face;
            break;
        }
    }
    if (!chosenFace.empty()) {
        // The mono font is left out and keeps the face of its own family. Without a valid
        // candidate the other four likewise keep their family's default face.
        for (wxFont* font : {&regular, &underlined, &bold, &light})
            font->SetFaceName(chosenFace);
        wxLogMessage(L"\u2713 Linux: Selected UI font: %s", chosenFace);
        wxLogMessage(L"\u2713 Linux: Selected editor font: %s", chosenFace);
    } else {
        wxLogWarning(L"\u2717 Linux: No suitable font found in hierarchy");
    }
    wxLogMessage(L"\u2713 Linux: Using default mono font (TELETYPE family)");

    const auto base = [](int standard) { return BaseSize<int>(standard); };
    // The second number is the size for xsmall: styled(11, 10) has the standard size 11 and drops
    // to 10 there.
    const auto styled = [](int standard, int xs) { return BaseSize<int>(standard).xsmall(xs); };
    const BaseSize<int> pref12 = base(11) + base(1);
    const struct {
        FontName name;
        // Refers to one of the local fonts above, so the table must not outlive the constructor.
        const wxFont& font;
        BaseSize<int> size;
    } table[] = {
        {FontName::BUTTON, regular, styled(11, 10)},
        {FontName::SMALL, regular, styled(10, 9)},
        {FontName::SMALL_ALT, regular, styled(10, 9)},
        {FontName::MESSAGE, regular, base(12)},
        {FontName::BODY, regular, base(11)},
        {FontName::ENTITY, regular, styled(11, 10)},
        {FontName::BODY_ALT, regular, base(11)},
        {FontName::TITLE, bold, styled(12, 10)},
        {FontName::HEADLINE, bold, styled(12, 10)},
        {FontName::LARGE, regular, base(14)},
        {FontName::MEDIUM, regular, base(12)},
        {FontName::PREFERENCE_CATEGORY, bold, pref12},
        {FontName::PREFERENCE_SECTION, bold, base(11)},
        {FontName::PREFERENCE_SUBCATEGORY, bold, pref12},
        {FontName::PREFERENCE_LABEL, regular, base(11)},
        {FontName::PREFERENCE_VALUE, regular, styled(11, 10)},
        {FontName::PREFERENCE_TABLE_HEADER, bold, base(11)},
        {FontName::FIELD_LABEL, regular, styled(10, 9)},
        {FontName::STATUS, regular, styled(8, 7)},
        {FontName::TABLE_CELL, regular, styled(10, 9)},
        {FontName::LABEL, bold, base(11)},
        {FontName::DIALOG_TEXT, regular, base(11)},
        {FontName::HYPERLINK, underlined, base(11)},
        {FontName::WELCOME, bold, base(22)},
        {FontName::SWITCH_PANEL, bold, styled(10, 9)},
        {FontName::SWITCH_LABEL, bold, styled(10, 9)},
        {FontName::FILTER_LABEL, bold, styled(11, 10)},
        {FontName::FILTER_TEXT, regular, styled(11, 10)},
        {FontName::EDITOR_TINY, regular, base(7)},
        {FontName::TEXT, regular, styled(11, 10)},
        {FontName::CAPTION, regular, styled(9, 8)},
        {FontName::CAPTION_BOLD, bold, styled(9, 8)},
        {FontName::EDITOR_LIGHT, light, EDITOR_POINT_SIZE_BASE},
        {FontName::EDITOR, regular, EDITOR_POINT_SIZE_BASE},
        {FontName::EDITOR_MONO, mono, EDITOR_POINT_SIZE_BASE},
    };
    for (const auto& entry : table)
        addFont(entry.name, wxFontBaseSize(entry.size, entry.font));

    // Comes last, since a style change may call the hook from here on and needs the full table.
    // Priority puts the fonts first in each pass, so hooks of ordinary objects already find the
    // new point sizes.
    enableElementStyleAutoUpdate(true);
}

Fonts::~Fonts() {
    for (auto& [window, name] : windows)
        window->Unbind(wxEVT_DESTROY, &Fonts::onWindowDestroyed, this);
}

wxFont* Fonts::getFont(FontName name) {
    return getInstance().lookup(name);
}

wxFont* Fonts::lookup(FontName name) {
    auto it = fonts.find(name);
    if (it != fonts.end())
        return it->second.get();
    // Names missing from the table share one copy of the toolkit's normal font, made on first
    // need. The result is therefore never null, but style changes do not resize this font.
    if (!fallback)
        fallback = std::make_unique<wxFont>(*wxNORMAL_FONT);
    return fallback.get();
}

wxFontBaseSize Fonts::getFontBase(FontName name) const {
    auto it = baseSizes.find(name);
    return it != baseSizes.end() ? it->second : wxFontBaseSize();
}

void Fonts::addFont(FontName name, const wxFontBaseSize& base) {
    baseSizes[name] = base;
    auto font = std::make_unique<wxFont>(base.getBaseFont());
    font->SetPointSize(base.getBaseSize().get(getElementStyle()));
    fonts[name] = std::move(font);
    // Counts calls, not names: replacing a font raises it too, while the fallback is not counted.
    ++fontCount;
}

void Fonts::addWindow(wxWindow* window, FontName name) {
    if (!window)
        return;
    window->SetFont(*lookup(name));
    // A font with the same size in all styles never has to be set again, so its window needs no
    // tracking.
    if (!getFontBase(name).getBaseSize().isStyled())
        return;
    // Adding a tracked window again only replaces its font name. A second binding would remain
    // after the single Unbind in removeWindow.
    if (windows.count(window) == 0)
        window->Bind(wxEVT_DESTROY, &Fonts::onWindowDestroyed, this);
    windows[window] = name;
}

void Fonts::removeWindow(wxWindow* window) {
    auto it = windows.find(window);
    if (it == windows.end())
        return;
    window->Unbind(wxEVT_DESTROY, &Fonts::onWindowDestroyed, this);
    windows.erase(it);
}

void Fonts::onWindowDestroyed(wxWindowDestroyEvent& event) {
    // The event also travels up from destroyed children; only the tracked window itself counts.
    if (auto* window = dynamic_cast<wxWindow*>(event.GetEventObject()))
        if (windows.erase(window))
            window->Unbind(wxEVT_DESTROY, &Fonts::onWindowDestroyed, this);
    // Lets the window's other destroy handlers run as well.
    event.Skip();
}

void Fonts::beforeElementStyleChange(const ElementStyleEvent& event) {
    // Only the fonts whose size differs in the new style change, and only the windows showing
    // one of them get it again: setting a font makes the toolkit measure the window anew.
    std::set<FontName> changed;
    for (auto& [name, font] : fonts) {
        const int size = baseSizes[name].getBaseSize().get(event.getElementStyle());
        // From normal to xsmall, BUTTON goes from 11 to 10 and counts as changed, while BODY stays
        // at 11 and is passed over.
        if (font->GetPointSize() == size)
            continue;
        // The font object itself is kept, so pointers handed out by getFont stay valid and show
        // the new size.
        font->SetPointSize(size);
        changed.insert(name);
    }
    if (changed.empty())
        return;
    // A window holds its own copy of the font it was given, so resizing the table's font does not
    // reach it until the font is set again.
    for (auto& [window, name] : windows)
        if (changed.count(name))
            window->SetFont(*lookup(name));
}
