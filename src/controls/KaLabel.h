#pragma once

#include <wx/stattext.h>

class wxEraseEvent;
class wxSizeEvent;
enum class FontName;

/// A native static text that wraps its text to a width and follows the width the sizer gives
/// it; in single-line mode it shows the text unwrapped, cut at the end with the toolkit's
/// ellipsis. Every wrap starts from the text as set, so wrapping never accumulates line breaks.
/// Never takes the keyboard focus. GUI thread only.
class KaLabel : public wxStaticText {
public:
    KaLabel(wxWindow* parent, const wxString& text, bool singleLine = false);

    void SetLabel(const wxString& text) override { wxStaticText::SetLabel(text); }
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    /// Nothing when the text is the current one; otherwise the label takes its best size.
    void setLabel(const wxString& text);
    /// Shows a user's own text (a name, a title, a file name) exactly as typed: the native
    /// label reads "&" as a mnemonic marker, so the text is escaped for it here, and every
    /// caller with a user's text goes through this setter. Otherwise as `setLabel`.
    void setUserText(const wxString& text);
    /// The form of a user's text that a native label, button, check box or menu item shows
    /// as typed ("&" doubled).
    static wxString escapeUserText(const wxString& text);
    void setLabel(const wxString& text, int maxWidth);
    void setMaxWidth(int maxWidth);
    void setFont(FontName font);
    void unwrap();
    /// Wraps the text as set to the width and takes the wrapped size as its size and minimal
    /// size; a text the toolkit shows whole in the width stays unwrapped.
    void rewrap(int width);

    const wxString& getUnwrappedText() const { return unwrappedText; }
    int getCurrentWidth() const { return currentWidth; }

private:
    void onSize(wxSizeEvent& event);
    void onErase(wxEraseEvent& event);
    /// The best size of the current text, not raised by an earlier minimal size.
    wxSize freshBestSize();

    wxString unwrappedText;
    bool singleLine;
    int currentWidth = -1;
};
