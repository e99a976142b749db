#include "controls/KaButton.h"

#include "controls/ToolBarButtonController.h"
#include "gui/CachedPenList.h"
#include "gui/Fonts.h"
#include "gui/GuiUtils.h"
#include "gui/KaImageResource.h"
#include "pgf/ButtonStyles.h"
#include "pgf/Geometry.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/event.h>

namespace {

wxString withoutEmphasisTags(const wxString& text) {
    wxString plain(text);
    plain.Replace("<em>", "");
    plain.Replace("</em>", "");
    return plain;
}

/// Measures on the window's shared silent device context, or on a memory one when the window
/// has none; the silent context is released afterwards.
template <typename F> auto measureOn(const PPISupport& support, F&& measure) {
    struct Release {
        const PPISupport& support;
        ~Release() { const_cast<PPISupport&>(support).deleteSilentDC(); }
    } release{support};
    wxDC* dc = support.getSilentDc();
    if (dc && dc->IsOk())
        return measure(*dc);
    wxMemoryDC memory;
    return measure(static_cast<wxDC&>(memory));
}

} // namespace

KaButton::KaButton(wxWindow* parent, int id, ButtonStyle style)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, 0, "panel"),
      PPISupport(wxWeakRef<wxWindow>(this), std::make_unique<ButtonStyles>(Theme::NO_THEME)),
      buttonStyle(style) {
    bindPainting(this);
    initCursorAwareness(this);
    Bind(wxEVT_SIZE, &KaButton::onSize, this);
    Bind(wxEVT_LEFT_DOWN, &KaButton::onClick, this);
    // The toolkit reports the second of two quick presses as a double click only.
    Bind(wxEVT_LEFT_DCLICK, &KaButton::onClick, this);
    Bind(wxEVT_CHAR_HOOK, &KaButton::onCharHook, this);
    Bind(wxEVT_MOTION, &KaButton::onMotion, this);
    Bind(wxEVT_ENTER_WINDOW, &KaButton::onEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &KaButton::onLeave, this);
    Bind(wxEVT_SET_FOCUS, &KaButton::onFocus, this);
    Bind(wxEVT_KILL_FOCUS, &KaButton::onFocus, this);
    enableElementStyleAutoUpdate(false);
}

KaButton::~KaButton() {
    GlobalEventManager::deregisterCatcher(this);
}

KaButton* KaButton::createLabelButton(wxWindow* parent, int id, const wxString& text, Theme theme) {
    auto* button = new KaButton(parent, id, ButtonStyle::LABEL);
    button->SetBackgroundStyle(wxBG_STYLE_PAINT);
    button->setLabel(text, FontName::BUTTON, wxNullColour);
    button->applyTheme(theme);
    button->updatePPI();
    return button;
}

KaButton* KaButton::createLabelButton(wxWindow* parent, const wxString& text, Theme theme) {
    return createLabelButton(parent, wxID_ANY, text, theme);
}

KaButton* KaButton::createImageButton(wxWindow* parent, int id, KaImageResource* image,
                                      const BaseSize<wxSize>& size) {
    auto* button = new KaButton(parent, id, ButtonStyle::IMAGE);
    button->SetBackgroundStyle(wxBG_STYLE_PAINT);
    button->applyTheme(Theme::IMAGE_BUTTON);
    button->standardImg = image;
    button->imageButton = true;
    button->setImageSize(size);
    if (parent && parent->GetBackgroundColour().IsOk())
        button->getStyles()->setBackgroundColor(parent->GetBackgroundColour());
    button->updatePPI();
    return button;
}

KaButton* KaButton::createImageLabelButton(wxWindow* parent, int id, const wxString& text,
                                           Theme theme, KaImageResource* image,
                                           const BaseSize<wxSize>& size) {
    auto* button = new KaButton(parent, id, ButtonStyle::IMAGE_LABEL);
    button->SetBackgroundStyle(wxBG_STYLE_PAINT);
    button->applyTheme(theme);
    button->standardImg = image;
    button->imageButton = true;
    button->setImageSize(size);
    button->setLabel(text, FontName::BUTTON, wxNullColour);
    if (parent && parent->GetBackgroundColour().IsOk())
        button->getStyles()->setBackgroundColor(parent->GetBackgroundColour());
    button->updatePPI();
    return button;
}

KaButton* KaButton::createColorButton(wxWindow* parent, int id, Theme theme) {
    auto* button = new KaButton(parent, id, ButtonStyle::COLOR);
    button->SetBackgroundStyle(wxBG_STYLE_PAINT);
    button->applyTheme(theme);
    button->updatePPI();
    return button;
}

void KaButton::setLabel(const wxString& text, FontName font, const wxColour& colour) {
    label = text;
    getStyles()->setFont(font);
    wxWindow::SetLabel(text);
    if (!sameColour(colour, wxNullColour))
        getStyles()->setForegroundColor(colour);
    InvalidateBestSize();
    updateSizes();
}

void KaButton::setLabelCutting(CutDirection direction) {
    labelCutting = direction;
    Update();
}

void KaButton::setImageSize(const BaseSize<wxSize>& size) {
    if (!imageSize)
        imageSize = addScalableSize(size);
    else
        updateScalableSize(imageSize, size);
}

void KaButton::enableIconWidthSync() {
    ToolBarButtonController::getInstance().addButton(this);
}

void KaButton::setImageOffset(const BaseSize<wxPoint>& offset) {
    if (!imageOffset)
        imageOffset = addScalableSize(offset);
    else
        updateScalableSize(imageOffset, offset);
}

wxPoint KaButton::getScaledImageOffset() const {
    return imageOffset ? *imageOffset : wxPoint(0, 0);
}

wxSize KaButton::getImageSize() const {
    KaImageResource* image = standardImg;
    if (!imageSize || !image)
        return wxSize(0, 0);
    const wxBitmap bitmap = image->getBitmapWithAlpha(*imageSize, determineImageOpacity());
    return bitmap.IsOk() ? bitmap.GetSize() : wxSize(0, 0);
}

void KaButton::setSelected(bool value) {
    selected = value;
    refreshToggleTexts();
    Refresh();
}

void KaButton::setToggleToolTips(const wxString& unselected, const wxString& selectedText) {
    toggleToolTipUnselected = unselected;
    toggleToolTipSelected = selectedText;
    refreshToggleTexts();
}

void KaButton::setToggleAccessibilityTexts(const wxString& unselected,
                                           const wxString& selectedText) {
    toggleAccessibilityUnselected = unselected;
    toggleAccessibilitySelected = selectedText;
    refreshToggleTexts();
}

void KaButton::refreshToggleTexts() {
    if (!toggleButton)
        return;
    const bool on = isSelected();
    const wxString& tip = on ? toggleToolTipSelected : toggleToolTipUnselected;
    if (!tip.empty())
        SetToolTip(tip);
    const wxString& name = on ? toggleAccessibilitySelected : toggleAccessibilityUnselected;
    if (!name.empty())
        wxWindow::SetLabel(name);
}

void KaButton::setAcceptFromOutside(bool value) {
    acceptFromOutside = value;
    GlobalEventManager::registerCatcher(this, wxEVT_LEFT_UP, true);
}

void KaButton::setMouseMotionHover(bool value) {
    mouseMotionHover = value;
    if (value)
        GlobalEventManager::registerCatcher(this, wxEVT_MOTION, false);
    else
        GlobalEventManager::deregisterCatcher(this, wxEVT_MOTION);
}

const wxFont& KaButton::determineFont() const {
    return *Fonts::getFont(getStyles()->getFont());
}

bool KaButton::Enable(bool enable) {
    const bool result = wxWindow::Enable(enable);
    // The toolkit tells a disabled window that the pointer left, but nothing when it is enabled
    // again under a pointer that did not move: a click there must still press it.
    if (!enable)
        mouseOver = false;
    else if (result)
        mouseOver = IsShownOnScreen() && GetScreenRect().Contains(wxGetMousePosition());
    Refresh();
    return result;
}

void KaButton::updateSizes() {
    if (bestSizeAsMinSize)
        SetMinSize(DoGetBestSize());
    Refresh();
}

wxColour KaButton::pickColor(const wxColour& normal, const wxColour& disabled,
                             const wxColour& hovered, const wxColour& focused,
                             const wxColour& selectedColour, bool useFocused) const {
    if (!IsThisEnabled())
        return disabled.IsOk() ? disabled : normal;
    if (mouseOver && !hoverSuppressed && hovered.IsOk())
        return hovered;
    if (hasFocus && useFocused && focused.IsOk())
        return focused;
    if (toggleButton && selected && selectedColour.IsOk())
        return selectedColour;
    return normal;
}

wxColour KaButton::determineBorderColor() const {
    const Styles& s = *getStyles();
    return pickColor(s.getBorderColor(), s.getBorderColorDisabled(), s.getBorderColorHovered(),
                     s.getBorderColorFocused(), s.getBorderColorSelected(), !focusBorderSuppressed);
}

wxColour KaButton::determineBackgroundColor() const {
    if (useParentClrAsInnerClr && GetParent() && GetParent()->GetBackgroundColour().IsOk())
        return GetParent()->GetBackgroundColour();
    const Styles& s = *getStyles();
    return pickColor(s.getBackgroundColor(), s.getBackgroundColorDisabled(),
                     s.getBackgroundColorHovered(), s.getBackgroundColorFocused(),
                     s.getBackgroundColorSelected(), true);
}

wxColour KaButton::determineTextColor() const {
    const Styles& s = *getStyles();
    return pickColor(s.getForegroundColor(), s.getForegroundColorDisabled(),
                     s.getForegroundColorHovered(), s.getForegroundColorFocused(),
                     s.getForegroundColorSelected(), true);
}

int KaButton::determineImageOpacity() const {
    const Styles& s = *getStyles();
    if (!IsThisEnabled())
        return s.getOpacityDisabled();
    if (mouseOver && !hoverSuppressed)
        return s.getOpacityHovered();
    if (hasFocus)
        return s.getOpacityFocused();
    if (toggleButton && selected)
        return isSelectedDefinedByImage() ? s.getOpacity() : s.getOpacitySelected();
    return s.getOpacity();
}

KaImageResource* KaButton::determineImageResource() const {
    if (isSelected() && toggleImg)
        return toggleImg;
    return standardImg;
}

bool KaButton::isSelectedDefinedByImage() const {
    return standardImg && toggleImg && standardImg->getSvg() != toggleImg->getSvg();
}

wxSize KaButton::getLabelSize(wxDC& dc) const {
    dc.SetFont(determineFont());
    return dc.GetTextExtent(withoutEmphasisTags(label));
}

std::optional<wxSize> KaButton::getContentSize(wxDC& dc) const {
    const int space = getStyles()->getScaledSpace();
    switch (buttonStyle) {
    case ButtonStyle::COLOR:
        return std::nullopt;
    case ButtonStyle::LABEL:
        return getLabelSize(dc);
    case ButtonStyle::IMAGE:
        return getImageSize();
    case ButtonStyle::IMAGE_LABEL: {
        const wxSize text = getLabelSize(dc);
        const wxSize image = getImageSize();
        if (labelToImage == wxLEFT || labelToImage == wxRIGHT)
            return wxSize(text.x + space + image.x, std::max(text.y, image.y));
        if (labelToImage == wxUP || labelToImage == wxDOWN)
            return wxSize(std::max(text.x, image.x), text.y + space + image.y);
        return std::nullopt;
    }
    }
    return std::nullopt;
}

wxSize KaButton::DoGetBestSize() const {
    const wxSize content =
        measureOn(*this, [this](wxDC& dc) { return getContentSize(dc).value_or(wxSize(0, 0)); });
    const Styles& s = *getStyles();
    const int radius = s.getScaledBorderRadius();
    int width = s.getScaledPaddingLeft() + s.getScaledPaddingRight() + 2 * radius + content.x;
    int height = s.getScaledPaddingTop() + s.getScaledPaddingBottom() + content.y;
    width = std::max(width, s.getWidth());
    height = std::max(height, s.getHeight());
    return wxSize(width, height);
}

void KaButton::useApplyTheme(Theme theme) {
    getStyles()->applyTheme(theme);
    SetCursor(getStyles()->getCursor());
}

void KaButton::drawBorder(const wxRect& rect) {
    DrawingSupport::drawBorder(rect, determineBorderColor(), getStyles()->getBorderDirection(), 1);
}

void KaButton::drawLabel(wxDC& dc, const wxString& text, const wxPoint& position) {
    const wxColour& emphasis = emphasisStyles->getForegroundColor();
    const wxColour accent =
        emphasis.IsOk() && !sameColour(emphasis, dc.GetTextForeground()) ? emphasis : wxNullColour;
    const TokenInfo info = tokenizeText(dc, text, 10000, 1);
    DrawingSupport::drawText(dc, info, false, position,
                             static_cast<wxAlignment>(wxALIGN_LEFT | wxALIGN_TOP), accent);
}

void KaButton::draw() {
    wxDC* dc = getDc();
    const wxSize size = GetSize();
    if (!dc || size.x <= 0 || size.y <= 0)
        return;
    const wxRect whole(wxPoint(0, 0), size);
    const Styles& s = *getStyles();
    wxColour background = determineBackgroundColor();
    const wxColour parentColour =
        GetParent() ? GetParent()->GetBackgroundColour() : wxColour(wxNullColour);
    if (!background.IsOk() && parentColour.IsOk())
        background = parentColour;
    const int radius = s.getScaledBorderRadius();
    if (radius > 0) {
        if (parentColour.IsOk())
            drawRectangle(whole, parentColour);
        drawRoundedRectangle(whole, background, background, radius, 0);
    } else {
        if (background.IsOk())
            drawRectangle(whole, background);
        if (!imageButton)
            drawBorder(whole);
    }

    const std::optional<wxSize> content = getContentSize(*dc);
    if (!content)
        return;
    const wxRect inner =
        geometry::createInnerRect(whole, s.getScaledPaddingLeft() + radius, s.getScaledPaddingTop(),
                                  s.getScaledPaddingRight() + radius, s.getScaledPaddingBottom());
    const wxRect box =
        geometry::alignRect(inner, wxRect(wxPoint(0, 0), *content), s.getContentAlignment());
    const int x = box.x;
    const int y = box.y;
    const int cw = content->x;
    const int ch = content->y;
    const int space = s.getScaledSpace();
    KaImageResource* image = determineImageResource();
    const int opacity = determineImageOpacity();

    switch (buttonStyle) {
    case ButtonStyle::IMAGE:
        drawBitmap(image, getImageSize(), opacity, wxPoint(x, y) + getScaledImageOffset());
        drawBorder(whole);
        break;
    case ButtonStyle::LABEL: {
        dc->SetFont(determineFont());
        dc->SetTextForeground(determineTextColor());
        wxString text = label;
        if (labelCutting != 0)
            text = GuiUtils::cutStringToLength(*dc, withoutEmphasisTags(label), inner.width,
                                               nullptr, labelCutting == 1);
        drawLabel(*dc, text, wxPoint(x, y));
        break;
    }
    case ButtonStyle::IMAGE_LABEL: {
        dc->SetFont(determineFont());
        dc->SetTextForeground(determineTextColor());
        const wxSize imageExtent = getImageSize();
        const wxSize text = getLabelSize(*dc);
        const int align = s.getContentAlignment();
        if (labelToImage == wxRIGHT && (align & wxALIGN_CENTER_VERTICAL)) {
            drawBitmap(image, imageExtent, opacity, wxPoint(x, y + (ch - imageExtent.y) / 2));
            drawBorder(whole);
            drawLabel(*dc, label, wxPoint(x + imageExtent.x + space, y + (ch - text.y) / 2));
        } else if (labelToImage == wxLEFT && (align & wxALIGN_CENTER_VERTICAL)) {
            drawLabel(*dc, label, wxPoint(x, y + (ch - text.y) / 2));
            drawBitmap(image, imageExtent, opacity,
                       wxPoint(x + text.x + space, y + (ch - imageExtent.y) / 2));
            drawBorder(whole);
        } else if (labelToImage == wxDOWN && (align & wxALIGN_CENTER_HORIZONTAL)) {
            drawBitmap(image, imageExtent, opacity, wxPoint(x + (cw - imageExtent.x) / 2, y));
            drawBorder(whole);
            dc->DrawText(label, x + (cw - text.x) / 2, y + imageExtent.y + space);
        } else {
            // The other sides and alignments: image first, the label after it along the side,
            // both at the start of the content box.
            drawBitmap(image, imageExtent, opacity, wxPoint(x, y));
            drawBorder(whole);
            if (labelToImage == wxUP || labelToImage == wxDOWN)
                drawLabel(*dc, label, wxPoint(x, y + imageExtent.y + space));
            else
                drawLabel(*dc, label, wxPoint(x + imageExtent.x + space, y));
        }
        break;
    }
    case ButtonStyle::COLOR:
        break;
    }
}

void KaButton::onSize(wxSizeEvent& event) {
    event.Skip();
}

void KaButton::onClick(wxMouseEvent&) {
    // A press on the button says the pointer is over it, even when the toolkit never reported
    // it entering (a window shown under a resting pointer, a button uncovered by a closing one).
    if (!mouseOver) {
        mouseOver = true;
        Refresh();
    }
    if (!acceptFromOutside)
        GlobalEventManager::registerCatcher(this, wxEVT_LEFT_UP, true);
}

bool KaButton::handleEvent(wxEvent& event) {
    if (event.GetEventType() == wxEVT_LEFT_UP) {
        if (!acceptFromOutside)
            GlobalEventManager::deregisterCatcher(this);
        // The release's position decides, not the hover look: the toolkit may never have told
        // this window of the pointer entering it (a press that began elsewhere holds the
        // pointer, a window shown or uncovered under a resting pointer).
        const bool over = isReleaseOver(event);
        if (over && IsEnabled())
            onPress();
    }
    if (mouseMotionHover && event.GetEventType() == wxEVT_MOTION) {
        const bool over = wxRect(GetScreenPosition(), GetSize()).Contains(wxGetMousePosition());
        if (over != mouseOver) {
            mouseOver = over;
            Refresh();
        }
    }
    return true;
}

bool KaButton::isReleaseOver(const wxEvent& event) const {
    wxPoint screen = wxGetMousePosition();
    if (const auto* mouse = dynamic_cast<const wxMouseEvent*>(&event))
        if (const auto* source = dynamic_cast<const wxWindow*>(event.GetEventObject()))
            screen = source->ClientToScreen(mouse->GetPosition());
    return IsShownOnScreen() && GetScreenRect().Contains(screen);
}

void KaButton::onCharHook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool modifier =
        event.ControlDown() || event.ShiftDown() || event.AltDown() || event.MetaDown();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_SPACE) && !modifier)
        onPress();
    event.Skip();
}

void KaButton::onMotion(wxMouseEvent& event) {
    Refresh();
    event.Skip();
}

void KaButton::onEnter(wxMouseEvent&) {
    if (getStyles()->getCursor().IsOk())
        SetCursor(getStyles()->getCursor());
    mouseOver = true;
    Refresh();
}

void KaButton::onLeave(wxMouseEvent&) {
    mouseOver = false;
    hoverSuppressed = false;
    Refresh();
}

void KaButton::onFocus(wxFocusEvent& event) {
    hasFocus = event.GetEventType() == wxEVT_SET_FOCUS;
    if (!hasFocus)
        focusBorderSuppressed = false;
    Refresh();
    event.Skip();
}

void KaButton::onPress() {
    if (toggleButton && !manualSelect) {
        const bool old = selected;
        selected = !old;
        hoverSuppressed = old;
        focusBorderSuppressed = true;
        refreshToggleTexts();
    }
    if (wxWindow* parent = GetParent()) {
        wxCommandEvent pressed(wxEVT_BUTTON, GetId());
        pressed.SetEventObject(this); // command events propagate without limit
        // The event is queued: by the time it is handled the selection may have been set anew
        // by the program, so it carries the selection this press left.
        pressed.SetInt(selected ? 1 : 0);
        parent->GetEventHandler()->AddPendingEvent(pressed);
    }
    notifyKaButtonAction(KaButtonAction::PRESSED);
    Refresh();
}
