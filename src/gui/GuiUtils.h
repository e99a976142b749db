#pragma once

#include <wx/colour.h>
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/window.h>

#include <vector>

class wxDC;
class wxFont;
class wxGraphicsContext;

/// Static helpers shared by windows, dialogs, painted elements and the editor: window
/// hierarchy, colour arithmetic, bordered rectangles, texts shortened with an ellipsis, display
/// geometry, focus navigation and typed characters. GUI thread only; the colour and geometry
/// functions are pure.
class GuiUtils {
public:
    // Window hierarchy and events.

    /// Lays out n ancestors, starting at the window's parent, but never a top-level window; then
    /// refreshes the window reached.
    static void ReLayoutParent(wxWindow* window, int n = 1);
    /// True when both exist and the ancestor is the window itself or one of its ancestors.
    static bool isChildOf(const wxWindow* ancestor, const wxWindow* window);
    /// True when the window and every ancestor are shown.
    static bool isHierarchicalVisible(const wxWindow* window);

    /// Binds the sink's handler for the event type (and id; any with wxID_ANY) on the root and,
    /// depth first, on every descendant.
    template <typename EventTag, typename Class, typename EventArg, typename Sink>
    static void connectRecursive(Sink* sink, wxWindow* root, int id, const EventTag& type,
                                 void (Class::*handler)(EventArg&)) {
        if (!root)
            return;
        root->Bind(type, handler, sink, id);
        for (wxWindow* child : root->GetChildren())
            connectRecursive(sink, child, id, type, handler);
    }

    /// The window itself or its nearest ancestor of type T; with onlyShown, none as soon as a
    /// hidden window is met.
    template <typename T> static T* getNearestWindow(wxWindow* window, bool onlyShown = false) {
        for (wxWindow* w = window; w; w = w->GetParent()) {
            if (onlyShown && !w->IsShown())
                return nullptr;
            if (T* found = dynamic_cast<T*>(w))
                return found;
        }
        return nullptr;
    }

    /// Moves the focus to the window after the one that contains it (forward, or backward from
    /// the end), wrapping around; an empty list changes nothing.
    static void navigateFocus(const std::vector<wxWindow*>& windows, bool forward);
    static double getDPIScale(const wxWindow* window, const wxDC* dc = nullptr);

    // Colours. Channels are 0..255; colours made here are opaque.

    /// 0.2126 r + 0.7152 g + 0.0722 b, no gamma conversion.
    static double calcRealtiveLuminance(int r, int g, int b);
    /// Relative luminance below 128.
    static bool isDarkClr(int r, int g, int b);
    static bool isDarkClr(const wxColour& colour);
    /// Each channel reduced by the amount, kept at 0 or above.
    static wxColour makeDarker(const wxColour& colour, int amount);
    /// Each channel increased by the amount, kept at 255 or below.
    static wxColour makeLighter(const wxColour& colour, int amount);
    /// Dark colours move 60 % of the way to white, light ones become 20 % darker.
    static wxColour getHoverClr(const wxColour& colour);
    /// 0xRRGGBB, alpha ignored.
    static int wxColourToInt(const wxColour& colour);
    /// The contrast of two colours after the web's accessibility guidelines, from 1 (the same
    /// luminance) to 21 (black on white); alpha ignored.
    static double contrastRatio(const wxColour& a, const wxColour& b);
    /// The foreground moved toward the background as far as it still reads at the ratio on it:
    /// a quieter colour for secondary text (counts, hints). A foreground that reads at the
    /// ratio or less is returned unchanged.
    static wxColour subduedOn(const wxColour& foreground, const wxColour& background, double ratio);

    // Drawing and text.

    static void drawBorderedRectangle(wxDC& dc, const wxRect& rect, const wxColour& fill, int sides,
                                      const wxColour& border, int borderWidth);
    static void drawBorderedRectangle(wxGraphicsContext& gc, const wxRect& rect,
                                      const wxColour& fill, int sides, const wxColour& border,
                                      int borderWidth);
    static void drawMonoSpaceTextPerChar(wxDC& dc, const wxString& text, const wxPoint& point);
    /// The text shortened with "…" (at its end, or at its start with fromStart) to fit the
    /// width in the device context's font; outSize gets its width and the character height. A
    /// text that fits, or of one character, is returned unchanged.
    static wxString cutStringToLength(wxDC& dc, const wxString& text, int maxWidth,
                                      wxSize* outSize = nullptr, bool fromStart = false);
    /// A code's label: its name preceded by as much of its path (the names of its ancestors
    /// below the root, top first) as fits; maxWidth -1 gives the full path.
    static wxString getSnippedCodeLabel(wxDC* dc, const wxString& name,
                                        const std::vector<wxString>& ancestors, const wxFont& font,
                                        int maxWidth, wxSize* outSize = nullptr);
    /// The same with the path above the name given as one text: the ancestors, each followed
    /// by the separator.
    static wxString getSnippedPathLabel(wxDC* dc, const wxString& name, const wxString& pathAbove,
                                        const wxFont& font, int maxWidth,
                                        wxSize* outSize = nullptr);

    // Display and keyboard.

    /// The centre of the primary display, or of the display under the mouse pointer (the
    /// primary one when the pointer is on none).
    static wxPoint getDisplayCentre(bool primary);
    /// The top-left position that centres a window of that size on that display.
    static wxPoint getDisplayCentre(const wxSize& size, bool primary);
    static int getDistance(const wxPoint& p1, const wxPoint& p2);
    /// Types the character into the focused window: a character event is queued to it (there
    /// is no system input queue to feed). Nothing happens without a focused window.
    static void emulateKey(wchar_t character);
    /// The decimal number typed as numeric-keypad digits; other key codes are skipped.
    static int createKeyCodeOfNumpadCombination(const std::vector<int>& keyCodes);

    // Files.

    /// True when the file exists and can be read; otherwise tells the user (through the
    /// installed user messages, an OK box) and returns false.
    static bool checkFileExistenceWithGuiErrorNotification(wxWindow* parent, const wxString& path);
};
