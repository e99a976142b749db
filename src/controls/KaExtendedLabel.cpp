/*
 * Measures and paints a text through one routine, renderLabel, so that the best size and the drawn
 * result follow the same rules. A new text or line limit drops the cached best size and resets
 * lastWidth. In onSize a multi-line label turns the width it was given into a height, stores that
 * as its minimal height and has the parent lay out again, while a single-line label returns to its
 * best size unless a sizer may stretch it or its size is fixed.
 */
#include "controls/KaExtendedLabel.h"

#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/TextSizeCache.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/event.h>

#include <algorithm>

KaExtendedLabel::KaExtendedLabel(wxWindow* parent, const wxString& label)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel"),
      PPISupport(wxWeakRef<wxWindow>(this)) {
    bindPainting(this);
    text = addScalableSize(BaseSize<wxString>(label));
    wxWindow::SetLabel(label);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    getStyles()
        ->setFont(FontName::LABEL)
        .setForegroundColor(LABEL_CLR)
        .setScaledHeight(BaseSize<int>(0))
        .setContentAlignment(0);
    enableElementStyleAutoUpdate(false);
    Bind(wxEVT_SIZE, &KaExtendedLabel::onSize, this);
    Bind(wxEVT_ENTER_WINDOW, &KaExtendedLabel::onEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &KaExtendedLabel::onLeave, this);
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    // The toolkit's own Tab order, used until the window has built its Tab order from
    // AcceptsFocus, counts every window that can take the focus: a label takes none.
    SetCanFocus(false);
    updatePPI();
}

KaExtendedLabel::~KaExtendedLabel() = default;

void KaExtendedLabel::setLabel(const wxString& label, bool layOutParent) {
    setLabel(BaseSize<wxString>(label), layOutParent);
}

void KaExtendedLabel::setLabel(const BaseSize<wxString>& label, bool layOutParent) {
    updateScalableSize(text, label);
    // Makes the next size event measure again: with the width unchanged, onSize would otherwise
    // take its equal-width branch and keep the height of the old text.
    lastWidth = -1;
    InvalidateBestSize();
    if (layOutParent && GetParent())
        GetParent()->Layout();
    Refresh();
}

void KaExtendedLabel::setMaxLines(int lines) {
    maxLines = lines;
    lastWidth = -1;
    InvalidateBestSize();
}

void KaExtendedLabel::setMinLines(int lines) {
    minLines = std::max(lines, 0);
    lastWidth = -1;
    InvalidateBestSize();
}

void KaExtendedLabel::setFont(FontName font) {
    getStyles()->setFont(font);
}

void KaExtendedLabel::setTextColor(const wxColour& colour) {
    getStyles()->setForegroundColor(colour);
}

void KaExtendedLabel::setTextColorFocused(const wxColour& colour) {
    getStyles()->setForegroundColorFocused(colour);
}

void KaExtendedLabel::setHeightBase(const BaseSize<int>& height) {
    getStyles()->setScaledHeight(height);
}

void KaExtendedLabel::defineBestSize(int totalWidth) {
    fixedBestSize = measure(totalWidth);
    InvalidateBestSize();
}

void KaExtendedLabel::setFocusable(bool value) {
    focusable = value;
    SetCanFocus(value);
    if (value) {
        Bind(wxEVT_SET_FOCUS, &KaExtendedLabel::onFocus, this);
        Bind(wxEVT_KILL_FOCUS, &KaExtendedLabel::onFocus, this);
    } else {
        Unbind(wxEVT_SET_FOCUS, &KaExtendedLabel::onFocus, this);
        Unbind(wxEVT_KILL_FOCUS, &KaExtendedLabel::onFocus, this);
    }
}

void KaExtendedLabel::enableTransparency() {
    // The toolkit takes a transparent background style only before the window exists; the
    // label simply stops painting its background.
    transparent = true;
}

wxColour KaExtendedLabel::determineTextColor() const {
    // The first state that applies and has a colour wins, in the order disabled, hovered, focused.
    // A disabled label never shows the hover colour: without a disabled colour it falls back to
    // the normal one.
    const Styles& s = *getStyles();
    if (!IsEnabled())
        return s.getForegroundColorDisabled().IsOk() ? s.getForegroundColorDisabled()
                                                     : s.getForegroundColor();
    if (hovered && s.getForegroundColorHovered().IsOk())
        return s.getForegroundColorHovered();
    if (focusable && HasFocus() && s.getForegroundColorFocused().IsOk())
        return s.getForegroundColorFocused();
    return s.getForegroundColor();
}

wxColour KaExtendedLabel::determineBackgroundColor() const {
    const Styles& s = *getStyles();
    if (hovered && s.getBackgroundColorHovered().IsOk())
        return s.getBackgroundColorHovered();
    if (s.getBackgroundColor().IsOk())
        return s.getBackgroundColor();
    return GetBackgroundColour();
}

wxSize KaExtendedLabel::renderLabel(wxDC& dc, bool measureOnly, const wxSize& size) {
    const Styles& s = *getStyles();
    const wxFont& font = *Fonts::getFont(s.getFont());
    dc.SetFont(font);
    const int left = s.getScaledPaddingLeft();
    const int right = s.getScaledPaddingRight();
    // A capital and a letter with a descender give a line height that does not depend on the
    // actual text.
    const int lineHeight = TextSizeCache::getInstance().getTextExtent(dc, font, "Gg").y;

    int centring = 0;
    if (s.getScaledStandardHeight() >= 1)
        centring = s.getScaledStandardHeight();
    else if (s.getScaledHeight() > 0)
        centring = s.getScaledHeight();
    // With a centring height of 24 and a line height of 16 the text starts 4 pixels down. A
    // centring height below the line height gives 0, never a negative offset.
    const int offset = centring > 0 ? std::max(centring - lineHeight, 0) / 2 : 0;

    dc.SetTextForeground(determineTextColor());
    const int available = std::max(size.x - left - right, 0);
    const wxColour& emphasis = emphasisStyles->getForegroundColor();
    const DrawingSupport::TokenInfo info =
        DrawingSupport::tokenizeText(dc, *text, available, multiLine ? maxLines : 1);
    const int alignment = s.getContentAlignment() & (wxALIGN_CENTER_HORIZONTAL | wxALIGN_RIGHT);
    const wxSize textSize = DrawingSupport::drawText(
        dc, info, measureOnly, wxPoint(left, offset), static_cast<wxAlignment>(alignment),
        emphasis.IsOk() ? emphasis : wxColour(wxNullColour));

    int height = textSize.y;
    if (minLines >= 1)
        height = std::max(height, minLines * lineHeight);
    // Reserved lines count before the centring room. Continuing with 24 and 16, two wrapped lines
    // give 32 + 2 * 4 = 40, while one line in single-line mode gives max(16, 24) = 24.
    if (centring > 0)
        height = multiLine ? height + 2 * offset : std::max(height, centring);
    return wxSize(left + textSize.x + right, height);
}

wxSize KaExtendedLabel::measure(int totalWidth) const {
    auto* self = const_cast<KaExtendedLabel*>(this);
    // The destructor releases the shared device context on both return paths, and only after
    // renderLabel has finished with it.
    struct Release {
        KaExtendedLabel* label;
        ~Release() { label->deleteSilentDC(); }
    } release{self};
    wxDC* dc = getSilentDc();
    if (dc && dc->IsOk())
        return self->renderLabel(*dc, true, wxSize(totalWidth, 0));
    wxMemoryDC memory;
    return self->renderLabel(memory, true, wxSize(totalWidth, 0));
}

wxSize KaExtendedLabel::DoGetBestSize() const {
    if (fixedBestSize.x != -1 && fixedBestSize.y != -1)
        return fixedBestSize;
    // A label that a sizer stretches asks for almost no width itself; if it is multi-line, its
    // height follows in onSize once the width is known.
    if (expandedBySizer)
        return measure(20);
    // 5000 pixels stand in for unlimited width, so a normal text reports its natural width instead
    // of a wrapped one.
    const wxSize measured = measure(5000);
    return wxSize(measured.x, std::max(measured.y, getStyles()->getHeight()));
}

void KaExtendedLabel::onSize(wxSizeEvent& event) {
    const wxSize size = event.GetSize();
    if (multiLine) {
        const int width = GetClientSize().x;
        // At 20 pixels or less the label has not yet been given its real room, and wrapping there
        // would yield a far too tall minimal height.
        if (width <= 20) {
            event.Skip();
            return;
        }
        if (width == lastWidth) {
            // A layout that began before this label took its height for the width may still
            // give it the height of before: the parent lays out once more, after that layout.
            const bool fixed = fixedBestSize.x != -1 && fixedBestSize.y != -1;
            // relayoutAsked limits this to one deferred layout per width; without it a parent that
            // keeps another height would lay out again and again.
            if (!fixed && size.y != measuredHeight && !relayoutAsked && GetParent()) {
                relayoutAsked = true;
                CallAfter([this] {
                    // The layout that was running may have corrected the height by now, so it is
                    // compared again.
                    if (GetParent() && GetSize().y != measuredHeight)
                        GetParent()->Layout();
                });
            }
            event.Skip();
            Refresh();
            return;
        }
        lastWidth = width;
        relayoutAsked = false;
        const wxSize measured = measure(width);
        measuredHeight = measured.y;
        const bool fixed = fixedBestSize.x != -1 && fixedBestSize.y != -1;
        if (!fixed && measured.y != GetMinSize().y) {
            SetMinSize(wxSize(GetMinSize().x, measured.y));
            InvalidateBestSize();
        }
        if (GetSize().y != measured.y) {
            // With the width unchanged, the size event caused here finds width equal to lastWidth
            // and does not measure again.
            SetSize(wxSize(GetMinSize().x == -1 ? size.x : GetMinSize().x, measured.y));
            // The parent's layout can resize this label and lead back here; the flag keeps the
            // nested call from starting another layout.
            if (GetParent() && !inParentLayout) {
                inParentLayout = true;
                GetParent()->Layout();
                inParentLayout = false;
            }
            Refresh();
            return;
        }
        event.Skip();
        Refresh();
        return;
    }
    const bool fixed = fixedBestSize.x != -1 && fixedBestSize.y != -1;
    if (!expandedBySizer && !fixed) {
        const wxSize best = GetBestSize();
        // Setting the best size causes a further size event, which finds the sizes equal and falls
        // through to the normal handling.
        if (GetSize() != best) {
            SetSize(best);
            SetMinSize(best);
            Refresh();
            return;
        }
    }
    event.Skip();
    Refresh();
}

void KaExtendedLabel::onEnter(wxMouseEvent&) {
    hovered = true;
    Refresh();
}

void KaExtendedLabel::onLeave(wxMouseEvent&) {
    hovered = false;
    Refresh();
}

void KaExtendedLabel::onFocus(wxFocusEvent& event) {
    Refresh();
    event.Skip();
}

void KaExtendedLabel::draw() {
    wxDC* dc = getDc();
    const wxSize size = GetClientSize();
    if (!dc || size.x <= 0 || size.y <= 0)
        return;
    const wxRect client(GetClientAreaOrigin(), size);
    if (!transparent) {
        wxColour background = determineBackgroundColor();
        // Without a valid colour of its own the label borrows the parent's; with neither, nothing
        // is filled.
        if (!background.IsOk() && GetParent() && GetParent()->GetBackgroundColour().IsOk())
            background = GetParent()->GetBackgroundColour();
        if (background.IsOk())
            drawRectangle(client, background, background);
    }
    dc->SetTextForeground(determineTextColor());
    renderLabel(*dc, false, size);
}
