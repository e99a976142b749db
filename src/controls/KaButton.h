#pragma once

#include "controls/KaButtonActionObserveable.h"
#include "gui/CursorManager.h"
#include "gui/GlobalEventManager.h"
#include "gui/PPISupport.h"
#include "gui/Themeable.h"
#include "gui/wxDrawingSupport.h"

#include <wx/window.h>

#include <memory>
#include <optional>

class KaImageResource;
class wxFocusEvent;
class wxKeyEvent;
class wxMouseEvent;
class wxSizeEvent;
enum class FontName;

/// How a button shortens a label that does not fit: 0 not at all, 1 at the start of the text,
/// any other value at its end.
using CutDirection = int;

/// The push and toggle button of the whole user interface: a plain window that paints itself
/// from a `ButtonStyles` set chosen by a theme (no theme until one is applied), showing a
/// coloured area, a label (with "<em>" emphasis), an image, or an image with a label.
///
/// A press is a release of the left button over the enabled button (by the release's position,
/// whether or not the pointer was seen entering) after a press that began on it (or anywhere with
/// `setAcceptFromOutside`), or Return, keypad Enter or Space without modifiers while it has the
/// focus. A press flips a toggle button (unless `manualSelect`), queues a `wxEVT_BUTTON` command
/// event with the button's id to the parent, then raises `PRESSED` synchronously. The release is
/// seen through the application-wide event catchers, so the application's event filter must be
/// installed. GUI thread only.
class KaButton : public wxWindow,
                 public GlobalEventCatcher,
                 public KaButtonActionObserveable,
                 public PPISupport,
                 public wxDrawingSupport,
                 public Themeable,
                 public CursorAwareness {
public:
    KaButton(wxWindow* parent, int id, ButtonStyle style);
    ~KaButton() override;

    static KaButton* createLabelButton(wxWindow* parent, int id, const wxString& label,
                                       Theme theme);
    static KaButton* createLabelButton(wxWindow* parent, const wxString& label, Theme theme);
    /// Theme 9; the parent's background colour (when valid) becomes the button's background.
    static KaButton* createImageButton(wxWindow* parent, int id, KaImageResource* image,
                                       const BaseSize<wxSize>& imageSize);
    static KaButton* createImageLabelButton(wxWindow* parent, int id, const wxString& label,
                                            Theme theme, KaImageResource* image,
                                            const BaseSize<wxSize>& imageSize);
    static KaButton* createColorButton(wxWindow* parent, int id, Theme theme);

    /// Stores the label, the font and (unless the colour is the null colour) the text colour;
    /// the window label becomes the text; the best size is measured again.
    void setLabel(const wxString& text, FontName font, const wxColour& colour);
    const wxString& getLabelText() const { return label; }
    void setLabelCutting(CutDirection direction);
    void setLabelToImage(wxDirection side) { labelToImage = side; }
    void setImageSize(const BaseSize<wxSize>& size);
    void setImageOffset(const BaseSize<wxPoint>& offset);
    wxPoint getScaledImageOffset() const;
    /// The size of the rendered image; (0, 0) without an image size or when the image cannot
    /// be rendered.
    wxSize getImageSize() const;
    void setStandardImg(KaImageResource* image) { standardImg = image; }
    void setToggleImg(KaImageResource* image) { toggleImg = image; }
    void setImageButton(bool value) { imageButton = value; }
    bool isImageButton() const { return imageButton; }
    bool isLabelButton() const { return !label.empty(); }
    bool isImageLabelButton() const { return !label.empty() && imageButton; }
    void enableToggleButton(bool value) { toggleButton = value; }
    bool isToggleButton() const { return toggleButton; }
    void setManualSelect(bool value) { manualSelect = value; }
    /// Sets the on/off state without any event or signal; repaints.
    void setSelected(bool value);
    bool isSelected() const { return toggleButton && selected; }
    void setToggleToolTips(const wxString& unselected, const wxString& selectedText);
    void setToggleAccessibilityTexts(const wxString& unselected, const wxString& selectedText);
    void setNoFocus(bool value) { noFocus = value; }
    void setHasFocus(bool value) { hasFocus = value; }
    void setMouseOver(bool value) { mouseOver = value; }
    bool isMouseOver() const { return mouseOver; }
    /// A release over the button presses it even when the press began elsewhere.
    void setAcceptFromOutside(bool value);
    /// Tracks hover also from application-wide mouse motion.
    void setMouseMotionHover(bool value);
    void setUseParentClrAsInnerClr(bool value) { useParentClrAsInnerClr = value; }
    void setBestSizeAsMinSize(bool value) { bestSizeAsMinSize = value; }
    /// From now on the button's image takes the tool bar's icon width, as a square, whenever
    /// the tool bar lays itself out again (`ToolBarButtonController`).
    void enableIconWidthSync();
    /// The foreground colour of these styles is the colour of "<em>" text.
    Styles* getEmphasisStyles() const { return emphasisStyles.get(); }
    ButtonStyle getButtonStyle() const { return buttonStyle; }
    const wxFont& determineFont() const;

    bool Enable(bool enable = true) override;
    bool AcceptsFocus() const override { return !noFocus; }
    void updateSizes() override;

    /// Paints the button on the drawing context that is set (the paint's, or one a caller set
    /// on a memory device context).
    void draw() override;

    virtual wxColour determineBorderColor() const;
    virtual wxColour determineBackgroundColor() const;
    virtual wxColour determineTextColor() const;
    int determineImageOpacity() const;
    KaImageResource* determineImageResource() const;
    /// Both images are set and differ: the selected state shows in the image itself.
    bool isSelectedDefinedByImage() const;

    /// The label's extent without its emphasis tags in the button's font.
    wxSize getLabelSize(wxDC& dc) const;
    std::optional<wxSize> getContentSize(wxDC& dc) const;

    /// The catcher: the release of the left button, and motion for motion hover.
    bool handleEvent(wxEvent& event) override;

protected:
    /// What a press does (see the class comment); `KaGroupedButton` adds its group rule.
    virtual void onPress();
    wxSize DoGetBestSize() const override;
    void useApplyTheme(Theme theme) override;

private:
    void onSize(wxSizeEvent& event);
    void onClick(wxMouseEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onMotion(wxMouseEvent& event);
    void onEnter(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onFocus(wxFocusEvent& event);
    void refreshToggleTexts();
    /// Whether the release event happened over this button's window on screen.
    bool isReleaseOver(const wxEvent& event) const;
    void drawLabel(wxDC& dc, const wxString& text, const wxPoint& position);
    void drawBorder(const wxRect& rect);
    /// Picks the state colour of one family by the rules shared by the three colours.
    wxColour pickColor(const wxColour& normal, const wxColour& disabled, const wxColour& hovered,
                       const wxColour& focused, const wxColour& selectedColour,
                       bool useFocused) const;

    ButtonStyle buttonStyle;
    wxDirection labelToImage = wxRIGHT;
    bool mouseOver = false;
    bool hasFocus = false;
    bool focusBorderSuppressed = false;
    bool toggleButton = false;
    bool manualSelect = false;
    bool selected = false;
    bool hoverSuppressed = false;
    CutDirection labelCutting = 0;
    bool imageButton = false;
    bool noFocus = false;
    wxString label;
    KaImageResource* standardImg = nullptr;
    KaImageResource* toggleImg = nullptr;
    wxSize* imageSize = nullptr;
    wxPoint* imageOffset = nullptr;
    bool acceptFromOutside = false;
    std::unique_ptr<Styles> emphasisStyles = std::make_unique<Styles>();
    bool bestSizeAsMinSize = false;
    bool useParentClrAsInnerClr = false;
    bool mouseMotionHover = false;
    wxString toggleToolTipUnselected;
    wxString toggleToolTipSelected;
    wxString toggleAccessibilityUnselected;
    wxString toggleAccessibilitySelected;
};
