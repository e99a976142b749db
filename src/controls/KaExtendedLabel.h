#pragma once

#include "gui/PPISupport.h"
#include "gui/wxDrawingSupport.h"

#include <wx/window.h>

#include <memory>

class wxFocusEvent;
class wxMouseEvent;
class wxSizeEvent;
enum class FontName;

/// The owner-drawn static text of the program: a text in one of the named fonts with "<em>"
/// emphasis, on one line or wrapped to at most `setMaxLines` lines, cut with "…" where it does
/// not fit; paddings, a centring height, text colours per state and the content alignment come
/// from its own styles (`getStyles`). Line breaks may be CR LF, CR or LF. It raises no signals
/// and reports no clicks. It takes the keyboard focus only once made focusable. GUI thread only.
class KaExtendedLabel : public wxWindow, public PPISupport, public wxDrawingSupport {
public:
    KaExtendedLabel(wxWindow* parent, const wxString& text);
    ~KaExtendedLabel() override;

    /// Replaces the text; with layOutParent the parent lays its children out again. A best size
    /// fixed by `defineBestSize` stays fixed. The window label is not changed.
    void setLabel(const wxString& text, bool layOutParent = false);
    void setLabel(const BaseSize<wxString>& text, bool layOutParent = false);
    const wxString& getLabelText() const { return *text; }
    void setMaxLines(int lines);
    /// Height reserved in lines (never below 0).
    void setMinLines(int lines);
    void setMultiline(bool value) { multiLine = value; }
    bool isMultiline() const { return multiLine; }
    void setExpandedBySizer(bool value) { expandedBySizer = value; }
    void setFont(FontName font);
    void setTextColor(const wxColour& colour);
    void setTextColorFocused(const wxColour& colour);
    /// The height the text is centred in.
    void setHeightBase(const BaseSize<int>& height);
    /// Measures the label for the total width and keeps the result as its best size.
    void defineBestSize(int totalWidth);
    void setFocusable(bool value);
    /// From now on no background is painted.
    void enableTransparency();

    /// The foreground colour of these styles is the colour of emphasised text. Owned by the
    /// label.
    Styles* getEmphasisStyles() const { return emphasisStyles.get(); }

    bool AcceptsFocus() const override { return focusable; }
    bool AcceptsFocusFromKeyboard() const override { return focusable; }
    void updateSizes() override {}

    /// Paints the label on the drawing context that is set.
    void draw() override;
    /// Lays the text out for the total width and draws it (or only measures it); returns the
    /// label's size for that width.
    wxSize renderLabel(wxDC& dc, bool measureOnly, const wxSize& size);
    /// renderLabel on the shared measuring device context.
    wxSize measure(int totalWidth) const;
    wxColour determineTextColor() const;
    wxColour determineBackgroundColor() const;

protected:
    wxSize DoGetBestSize() const override;

private:
    std::unique_ptr<Styles> emphasisStyles = std::make_unique<Styles>();
    void onSize(wxSizeEvent& event);
    void onEnter(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onFocus(wxFocusEvent& event);

    wxSize fixedBestSize = wxDefaultSize;
    wxString* text;
    bool multiLine = false;
    bool transparent = false;
    bool expandedBySizer = false;
    int maxLines = 20;
    int minLines = 0;
    bool hovered = false;
    bool focusable = false;
    bool inParentLayout = false;
    int lastWidth = -1;
    /// The height the text takes at the last width, and whether the parent was asked once to
    /// lay out again for it.
    int measuredHeight = -1;
    bool relayoutAsked = false;
};
