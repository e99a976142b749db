#include "controls/KaLabel.h"

#include "gui/Fonts.h"
#include "gui/GuiColours.h"

KaLabel::KaLabel(wxWindow* parent, const wxString& text, bool singleLineMode)
    : wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                   wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END, "staticText"),
      unwrappedText(text), singleLine(singleLineMode) {
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    SetFont(*Fonts::getFont(FontName::LABEL));
    SetForegroundColour(LABEL_CLR);
    Bind(wxEVT_SIZE, &KaLabel::onSize, this);
    Bind(wxEVT_ERASE_BACKGROUND, &KaLabel::onErase, this);
}

void KaLabel::setLabel(const wxString& text) {
    if (text == unwrappedText)
        return;
    unwrappedText = text;
    SetLabel(text);
    const wxSize best = freshBestSize();
    currentWidth = best.x;
    SetSize(best);
    SetMinSize(best);
}

void KaLabel::setUserText(const wxString& text) {
    setLabel(escapeUserText(text));
}

wxString KaLabel::escapeUserText(const wxString& text) {
    return wxControl::EscapeMnemonics(text);
}

void KaLabel::setLabel(const wxString& text, int maxWidth) {
    unwrappedText = text;
    setMaxWidth(maxWidth);
}

void KaLabel::setMaxWidth(int maxWidth) {
    if (!singleLine) {
        rewrap(maxWidth);
        return;
    }
    SetLabel(unwrappedText);
    SetMaxSize(wxDefaultSize);
    const int height = freshBestSize().y;
    currentWidth = maxWidth;
    SetSize(wxSize(maxWidth, height));
    SetMaxSize(wxSize(maxWidth, height));
}

void KaLabel::setFont(FontName font) {
    Fonts::getInstance().addWindow(this, font);
}

void KaLabel::unwrap() {
    SetLabel(unwrappedText);
    InvalidateBestSize();
}

void KaLabel::rewrap(int width) {
    unwrap();
    // A text the toolkit shows whole in the width stays as it is: the wrap measures a little
    // wider than the toolkit draws, so it broke such a text before its last word ("From
    // paragraph 12" lost its number to a second line, at the very width it had asked for).
    if (freshBestSize().x > width)
        Wrap(width);
    const wxSize best = freshBestSize();
    const int w = width < best.x ? width : best.x;
    currentWidth = w;
    SetSize(wxSize(w, best.y));
    SetMinSize(wxSize(w, best.y));
}

wxSize KaLabel::freshBestSize() {
    // The toolkit raises the best size to the minimal size, which an earlier text has set.
    SetMinSize(wxDefaultSize);
    InvalidateBestSize();
    return GetBestSize();
}

void KaLabel::onSize(wxSizeEvent& event) {
    const int width = event.GetSize().x;
    if (!singleLine && width != currentWidth)
        rewrap(width);
    currentWidth = width;
    event.Skip();
}

void KaLabel::onErase(wxEraseEvent&) {}
