/*
 * Collects stateless helpers for windows, colours, drawing, text and input. The window helpers
 * climb the parent chain, and the colour helpers share one luminance formula for the dark or light
 * decision and a second, linearised one for contrast. The label helpers all go through
 * cutStringToLength, which measures with the font currently selected in the device context, so the
 * font has to be set before. Brushes and pens for the rectangles come from the shared caches.
 */
#include "gui/GuiUtils.h"

#include "gui/CachedBrushList.h"
#include "gui/CachedPenList.h"
#include "gui/TextSizeCache.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <wx/app.h>
#include <wx/dc.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/graphics.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const wxString GUI_UTILS_ELLIPSIS(OMISSION_POINTS);

int clampChannel(int v) {
    return std::clamp(v, 0, 255);
}

} // namespace

// Lays out up to n ancestors from the inside outwards, then repaints the one it stopped at. With
// the window in P1, P1 in P2 and P2 in a frame, n = 1 lays out P1 and repaints P2. With n = 0 the
// parent is only repainted.
void GuiUtils::ReLayoutParent(wxWindow* window, int n) {
    if (!window)
        return;
    wxWindow* current = window->GetParent();
    for (int i = 0; i < n; ++i) {
        // A window without a parent ends the climb before its own Layout, so a parentless frame is
        // repainted but not laid out.
        if (!current || !current->GetParent())
            break;
        current->Layout();
        current = current->GetParent();
    }
    if (current)
        current->Refresh(true);
}

// A window counts as its own child, which the event restriction relies on. The climb does not stop
// at top-level windows, so a dialog counts as a child of the window it was created with as its
// parent.
bool GuiUtils::isChildOf(const wxWindow* ancestor, const wxWindow* window) {
    if (!ancestor || !window)
        return false;
    for (const wxWindow* w = window; w; w = w->GetParent())
        if (w == ancestor)
            return true;
    return false;
}

bool GuiUtils::isHierarchicalVisible(const wxWindow* window) {
    if (!window)
        return false;
    // One hidden ancestor is enough for false, even when the window's own shown flag is set.
    for (const wxWindow* w = window; w; w = w->GetParent())
        if (!w->IsShown())
            return false;
    return true;
}

// Moves the focus to the neighbour of the entry that holds it, directly or in a descendant. For A,
// B, C with the focus inside B, forward goes to C and backward to A.
void GuiUtils::navigateFocus(const std::vector<wxWindow*>& windows, bool forward) {
    if (windows.empty())
        return;
    std::vector<wxWindow*> walk = windows;
    if (!forward)
        std::reverse(walk.begin(), walk.end());
    const wxWindow* focused = wxWindow::FindFocus();
    for (size_t i = 0; i < walk.size(); ++i) {
        if (isChildOf(walk[i], focused)) {
            if (i + 1 < walk.size()) {
                walk[i + 1]->SetFocus();
                return;
            }
            break;
        }
    }
    // Reached when the focus is in the last entry of the walk, in none of them, or nowhere: the
    // walk wraps round or begins at its first entry.
    walk.front()->SetFocus();
}

double GuiUtils::getDPIScale(const wxWindow* window, const wxDC*) {
    return window ? window->GetDPIScaleFactor() : 1.0;
}

// Weighs the channel values as they are, without linearising them, so the result runs from 0 to
// 255. It can't be mixed with linearLuminance, whose range is 0 to 1.
double GuiUtils::calcRealtiveLuminance(int r, int g, int b) {
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

namespace {

/// The relative luminance of the accessibility guidelines, from the sRGB channels.
double linearLuminance(const wxColour& c) {
    const auto channel = [](unsigned char value) {
        const double v = value / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.Red()) + 0.7152 * channel(c.Green()) + 0.0722 * channel(c.Blue());
}

// A share of 0 gives from and 1 gives to; 200 towards 100 with a share of 0.25 gives 175. The
// share has to stay within 0 and 1 for the result to fit a channel.
unsigned char mixChannel(unsigned char from, unsigned char to, double share) {
    return static_cast<unsigned char>(std::lround(from + (to - from) * share));
}

} // namespace

double GuiUtils::contrastRatio(const wxColour& a, const wxColour& b) {
    const double la = linearLuminance(a);
    const double lb = linearLuminance(b);
    // The order of the colours does not matter, since the lighter one goes on top. Equal colours
    // give 1, black and white give 1.05 / 0.05 = 21, and the added 0.05 keeps black from dividing
    // by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

wxColour GuiUtils::subduedOn(const wxColour& foreground, const wxColour& background, double ratio) {
    const wxColour fg(foreground.Red(), foreground.Green(), foreground.Blue());
    // A foreground that has no contrast to spare is returned unmixed, though without its alpha,
    // even when it is below the ratio.
    if (contrastRatio(fg, background) <= ratio)
        return fg;
    // The contrast falls as the mix nears the background; the search keeps the last mix that
    // still reads, so the result never falls below the ratio even where it does not fall
    // steadily (two hues of the same luminance).
    wxColour best = fg;
    double low = 0.0;
    double high = 1.0;
    // Ten halvings narrow the share to 1/1024, finer than one step of a channel with 256 values.
    for (int step = 0; step < 10; ++step) {
        const double share = (low + high) / 2;
        const wxColour mixed(mixChannel(fg.Red(), background.Red(), share),
                             mixChannel(fg.Green(), background.Green(), share),
                             mixChannel(fg.Blue(), background.Blue(), share));
        if (contrastRatio(mixed, background) >= ratio) {
            best = mixed;
            low = share;
        } else {
            high = share;
        }
    }
    return best;
}

bool GuiUtils::isDarkClr(int r, int g, int b) {
    // Green weighs most: pure green comes to about 182 and is light, while pure red at about 54
    // and pure blue at about 18 are dark.
    return calcRealtiveLuminance(r, g, b) < 128.0;
}

bool GuiUtils::isDarkClr(const wxColour& c) {
    return isDarkClr(c.Red(), c.Green(), c.Blue());
}

wxColour GuiUtils::makeDarker(const wxColour& c, int amount) {
    // Each channel stops at 0, so 10 darkened by 20 gives 0 instead of a negative value. The
    // result is opaque whatever alpha came in.
    return wxColour(clampChannel(c.Red() - amount), clampChannel(c.Green() - amount),
                    clampChannel(c.Blue() - amount), 255);
}

wxColour GuiUtils::makeLighter(const wxColour& c, int amount) {
    return wxColour(clampChannel(c.Red() + amount), clampChannel(c.Green() + amount),
                    clampChannel(c.Blue() + amount), 255);
}

// Dark colours are lightened and light ones darkened: black becomes 153 in each channel, white
// becomes 204. The choice is made once for the whole colour, so the channels move by the same
// formula and stay within 0 to 255.
wxColour GuiUtils::getHoverClr(const wxColour& c) {
    const bool dark = isDarkClr(c);
    const auto channel = [dark](int v) {
        return static_cast<int>(dark ? 0.4 * v + 153.0 : 0.8 * v);
    };
    return wxColour(channel(c.Red()), channel(c.Green()), channel(c.Blue()), 255);
}

int GuiUtils::wxColourToInt(const wxColour& c) {
    // Packs the channels as red, green, blue from the high byte down and drops alpha: (1, 2, 3)
    // gives 65536 + 512 + 3 = 66051.
    return c.Red() * 65536 + c.Green() * 256 + c.Blue();
}

void GuiUtils::drawBorderedRectangle(wxDC& dc, const wxRect& r, const wxColour& fill, int sides,
                                     const wxColour& border, int borderWidth) {
    dc.SetBrush(fill.IsOk()
                    ? CachedBrushList::getInstance().findOrCreateBrush(fill, wxBRUSHSTYLE_SOLID)
                    : *wxTRANSPARENT_BRUSH);
    // The outline takes the fill colour, so sides without a border blend into the area. An invalid
    // fill paints nothing here and leaves just the border lines.
    dc.SetPen(fill.IsOk() ? CachedPenList::getInstance().findOrCreatePen(fill, 1, wxPENSTYLE_SOLID)
                          : *wxTRANSPARENT_PEN);
    dc.DrawRectangle(r);
    if (sides == 0 || !border.IsOk())
        return;
    dc.SetPen(CachedPenList::getInstance().findOrCreatePen(border, borderWidth, wxPENSTYLE_SOLID));
    if (sides & wxTOP)
        dc.DrawLine(r.x, r.y, r.x + r.width, r.y);
    // The last row inside the rectangle: with y = 10 and height 20 the line runs at 29. The
    // horizontal end is not reduced in the same way because DrawLine leaves out its end point.
    if (sides & wxBOTTOM)
        dc.DrawLine(r.x, r.y + r.height - 1, r.x + r.width, r.y + r.height - 1);
    if (sides & wxLEFT)
        dc.DrawLine(r.x, r.y, r.x, r.y + r.height);
    if (sides & wxRIGHT)
        dc.DrawLine(r.x + r.width - 1, r.y, r.x + r.width - 1, r.y + r.height);
}

void GuiUtils::drawBorderedRectangle(wxGraphicsContext& gc, const wxRect& r, const wxColour& fill,
                                     int sides, const wxColour& border, int borderWidth) {
    gc.SetBrush(fill.IsOk()
                    ? CachedBrushList::getInstance().findOrCreateBrush(fill, wxBRUSHSTYLE_SOLID)
                    : *wxTRANSPARENT_BRUSH);
    gc.SetPen(fill.IsOk() ? CachedPenList::getInstance().findOrCreatePen(fill, 1, wxPENSTYLE_SOLID)
                          : *wxTRANSPARENT_PEN);
    // The path is one unit wider and higher than r, and the bottom and right borders lie at y + h
    // and x + w. For y = 10 and height 20 the bottom line is at 30, where the wxDC overload uses
    // 29.
    gc.DrawRectangle(r.x, r.y, r.width + 1.0, r.height + 1.0);
    if (sides == 0 || !border.IsOk())
        return;
    gc.SetPen(CachedPenList::getInstance().findOrCreatePen(border, borderWidth, wxPENSTYLE_SOLID));
    const double x = r.x, y = r.y, w = r.width, h = r.height;
    if (sides & wxTOP)
        gc.StrokeLine(x, y, x + w, y);
    if (sides & wxBOTTOM)
        gc.StrokeLine(x, y + h, x + w, y + h);
    if (sides & wxLEFT)
        gc.StrokeLine(x, y, x, y + h);
    if (sides & wxRIGHT)
        gc.StrokeLine(x + w, y, x + w, y + h);
}

void GuiUtils::drawMonoSpaceTextPerChar(wxDC& dc, const wxString& text, const wxPoint& point) {
    // Places characters on a fixed grid instead of by their own widths: with a cell of 8, the
    // third one starts 16 to the right of the point. This needs a font whose characters all have
    // that width.
    const int charWidth = dc.GetCharWidth();
    for (size_t i = 0; i < text.length(); ++i)
        dc.DrawText(wxString(text[i]), point.x + static_cast<int>(i) * charWidth, point.y);
}

wxString GuiUtils::cutStringToLength(wxDC& dc, const wxString& text, int maxWidth, wxSize* outSize,
                                     bool fromStart) {
    const int charHeight = dc.GetCharHeight();
    if (text.empty()) {
        if (outSize)
            *outSize = wxSize(0, charHeight);
        return text;
    }
    wxArrayInt widths;
    // widths[i] is the width of the first i + 1 characters, so one measurement serves all the
    // lengths tried below.
    dc.GetPartialTextExtents(text, widths);
    const int total = widths.empty() ? 0 : widths.back();
    const int E =
        TextSizeCache::getInstance().getTextExtent(dc, dc.GetFont(), GUI_UTILS_ELLIPSIS).x;
    const size_t len = text.length();
    // A single character is returned whole even when it is too wide, since an ellipsis could only
    // make it longer.
    if (total <= maxWidth || len == 1) {
        if (outSize)
            *outSize = wxSize(total, charHeight);
        return text;
    }
    wxString result;
    int keptWidth = 0;
    if (!fromStart) {
        // Used when no length fits: one character and the ellipsis remain, so the result can be
        // wider than maxWidth.
        size_t keep = 1;
        // Tries the longest prefix first. With widths 10, 20, 30, 40, 50, an ellipsis of 12 and a
        // limit of 45, four characters need 52 and three need 42, so three are kept.
        for (size_t c = len - 1; c >= 1; --c) {
            if (widths[c - 1] + E <= maxWidth) {
                keep = c;
                break;
            }
        }
        keptWidth = widths[keep - 1];
        result = text.Left(keep) + GUI_UTILS_ELLIPSIS;
    } else {
        // The width of the last c characters is total - width of the first len - c.
        size_t keep = 1;
        for (size_t c = len - 1; c >= 1; --c) {
            const int suffixWidth = total - widths[len - c - 1];
            if (suffixWidth + E <= maxWidth) {
                keep = c;
                break;
            }
        }
        keptWidth = total - widths[len - keep - 1];
        result = GUI_UTILS_ELLIPSIS + text.Right(keep);
    }
    if (outSize)
        *outSize = wxSize(keptWidth + E, charHeight);
    return result;
}

namespace {

/// The label of a code whose path above it (ancestors and the separator before the name) is
/// given as one text.
wxString snippedCodeLabel(wxDC* dc, const wxString& name, const wxString& path, const wxFont& font,
                          int maxWidth, wxSize* outSize) {
    // Selected before anything is measured, and left selected so that the caller can draw with the
    // same font.
    if (dc && font.IsOk())
        dc->SetFont(font);
    // A width of -1 means no limit. The size is then filled in only if there is a device context
    // to measure with.
    if (maxWidth == -1) {
        const wxString full = path + name;
        if (dc && outSize)
            *outSize = dc->GetTextExtent(full);
        return full;
    }
    // Without a device context nothing can be cut to fit, so the path is dropped and outSize stays
    // untouched.
    if (!dc)
        return name;
    wxSize nameSize;
    const wxString cutName = GuiUtils::cutStringToLength(*dc, name, maxWidth, &nameSize, false);
    // The name takes precedence: once it has to be cut itself, no room is given to the path.
    if (cutName != name || path.empty()) {
        if (outSize)
            *outSize = nameSize;
        return cutName;
    }
    wxSize pathSize;
    // The path gets what the name left over: of 100 with a name of 60, it may use 40. It is cut at
    // its end, so its beginning stays visible, and at least one character of it remains even when
    // the rest is too narrow.
    const wxString cutPath =
        GuiUtils::cutStringToLength(*dc, path, maxWidth - nameSize.x, &pathSize, false);
    if (outSize)
        *outSize = wxSize(pathSize.x + nameSize.x, std::max(pathSize.y, nameSize.y));
    return cutPath + name;
}

} // namespace

wxString GuiUtils::getSnippedCodeLabel(wxDC* dc, const wxString& name,
                                       const std::vector<wxString>& ancestors, const wxFont& font,
                                       int maxWidth, wxSize* outSize) {
    wxString path;
    // Each ancestor brings its separator, so the path ends right where the name begins. Without
    // ancestors it is empty and the label is the name alone.
    for (const wxString& ancestor : ancestors)
        path += ancestor + Converter::kastr2wxstr(CODE_PATH_SEP);
    return snippedCodeLabel(dc, name, path, font, maxWidth, outSize);
}

wxString GuiUtils::getSnippedPathLabel(wxDC* dc, const wxString& name, const wxString& pathAbove,
                                       const wxFont& font, int maxWidth, wxSize* outSize) {
    return snippedCodeLabel(dc, name, pathAbove, font, maxWidth, outSize);
}

wxPoint GuiUtils::getDisplayCentre(bool primary) {
    int index = wxNOT_FOUND;
    const unsigned count = wxDisplay::GetCount();
    if (primary) {
        for (unsigned i = 0; i < count; ++i) {
            // Set before the test, so the last display is taken when none reports itself as
            // primary.
            index = static_cast<int>(i);
            if (wxDisplay(i).IsPrimary())
                break;
        }
    } else {
        index = wxDisplay::GetFromPoint(wxGetMousePosition());
    }
    // No display was found, for example because the mouse is on none: the default display stands
    // in.
    const wxRect g = index == wxNOT_FOUND ? wxDisplay().GetGeometry()
                                          : wxDisplay(static_cast<unsigned>(index)).GetGeometry();
    // The origin matters with several displays: one that starts at x = 1920 and is 1280 wide has
    // its centre at 2560.
    return wxPoint(g.x + g.width / 2, g.y + g.height / 2);
}

wxPoint GuiUtils::getDisplayCentre(const wxSize& size, bool primary) {
    const wxPoint centre = getDisplayCentre(primary);
    // The top left corner that centres a window of this size: a centre of (960, 540) and a size of
    // 400 by 300 give (760, 390).
    return wxPoint(centre.x - size.x / 2, centre.y - size.y / 2);
}

int GuiUtils::getDistance(const wxPoint& p1, const wxPoint& p2) {
    const double dx = p1.x - p2.x, dy = p1.y - p2.y;
    // Computed in double so that the squares of large distances don't overflow an int. The
    // fraction is cut off: (0, 0) to (1, 1) gives 1.
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

void GuiUtils::emulateKey(wchar_t character) {
    wxWindow* focused = wxWindow::FindFocus();
    if (!focused)
        return;
    auto* event = new wxKeyEvent(wxEVT_CHAR);
    event->m_uniChar = character;
    // Beyond ASCII the character travels in m_uniChar alone, so a handler that reads just the key
    // code sees WXK_NONE.
    event->m_keyCode = character < 128 ? static_cast<int>(character) : WXK_NONE;
    event->SetEventObject(focused);
    event->SetId(focused->GetId());
    // The event is handled later by the event loop, not within this call, and the queue takes
    // ownership of it.
    focused->GetEventHandler()->QueueEvent(event);
}

int GuiUtils::createKeyCodeOfNumpadCombination(const std::vector<int>& keyCodes) {
    // Kept at INT_MAX for absurdly long digit runs instead of overflowing.
    long long value = 0;
    // Reads the digits as one decimal number: 2, 2, 8 gives 228. Other key codes are skipped, and
    // a list without numpad digits gives 0.
    for (int code : keyCodes)
        if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9)
            value = std::min<long long>(value * 10 + (code - WXK_NUMPAD0), INT_MAX);
    return static_cast<int>(value);
}

// Returns true only for a file that exists and can be read; otherwise the user is told which of
// the two failed. Existence is tested first because a missing file is not readable either and
// would get the wrong message. The message shows the file name without its directory.
bool GuiUtils::checkFileExistenceWithGuiErrorNotification(wxWindow* parent, const wxString& path) {
    const wxFileName file(path);
    wxString message;
    if (!file.FileExists())
        message =
            wxString::Format(uiTextOr("ERROR_FILE_NOT_EXISTS",
                                      "The file %ls was not found at the specified location."),
                             messageUserText(file.GetFullName()));
    else if (!file.IsFileReadable())
        message = wxString::Format(uiTextOr("ERROR_FILE_NOT_READABLE",
                                            "The file %ls can't be opened. Please check "
                                            "that you have access to the file."),
                                   messageUserText(file.GetFullName()));
    else
        return true;
    UserMessage box;
    box.text = message;
    box.buttons = MessageButtons::OK;
    UserMessages::get().ask(box);
    return false;
}
