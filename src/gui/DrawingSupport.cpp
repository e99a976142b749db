/*
 * Draws shapes, bitmaps and text on the device context of the current paint, and lays marked-up
 * text out into lines. Laid-out text takes three steps: parseEmphasis strips the tags and records
 * their ranges, Layout breaks the plain text into tokens and lines, and drawText or measureLayout
 * walks the resulting TokenInfo. Layout learns text sizes through Metrics alone, so the same
 * breaking rules serve a device context and a TextMeasurer. Token widths are stored in the
 * TokenInfo, which ties a layout to the font it was measured in. Shape calls select their own pen,
 * and a brush where they fill, and do not put the former ones back.
 */
#include "gui/DrawingSupport.h"

#include "gui/KaImageResource.h"

#include "gui/CachedBrushList.h"
#include "gui/CachedPenList.h"
#include "gui/Fonts.h"
#include "gui/TextMeasurer.h"
#include "gui/TextSizeCache.h"
#include "gui/Tokenizer.h"
#include "utils/Markers.h"

#include <wx/arrstr.h>
#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

// The same string is measured and drawn, so the room reserved for the ellipsis matches what
// appears.
const wxString ELLIPSIS(OMISSION_POINTS);

// Asks the device context directly, without the text-size cache; drawText uses it for first tokens
// that lost their leading blank.
int textWidth(wxDC& dc, const wxString& text) {
    return dc.GetTextExtent(text).x;
}

/// A graphics-context device context over the current one for antialiased shapes; null when the
/// device context is of a kind that cannot be wrapped (then the shape is drawn directly).
std::unique_ptr<wxGCDC> antialiased(wxDC& dc) {
    // The wrapper draws onto the given context, which therefore has to outlive it; callers hold
    // the wrapper in a local variable for the length of one shape.
    if (auto* memory = dynamic_cast<wxMemoryDC*>(&dc))
        return std::make_unique<wxGCDC>(*memory);
    if (auto* window = dynamic_cast<wxWindowDC*>(&dc))
        return std::make_unique<wxGCDC>(*window);
    return nullptr;
}

/// How a text layout measures: on a device context in its current font, or through a text
/// measurer in a named font (layout without a display).
class Metrics {
public:
    virtual ~Metrics() = default;
    virtual wxSize extent(const wxString& text) = 0;
    /// Widths of every prefix of the text (element i: the first i + 1 characters).
    virtual wxArrayInt partial(const wxString& text) = 0;
    virtual int ellipsis() = 0;
    int width(const wxString& text) { return extent(text).x; }
};

// Measures in whatever font is selected on the context at the time of each call, so the font must
// not change while a layout runs.
class DCMetrics : public Metrics {
public:
    explicit DCMetrics(wxDC& dc) : dc(dc) {}
    // Labels lay out the same words again on every size step: each word is measured once per
    // font and scale.
    wxSize extent(const wxString& text) override {
        return TextSizeCache::getInstance().getTextExtent(dc, dc.GetFont(), text);
    }
    wxArrayInt partial(const wxString& text) override {
        return TextSizeCache::getInstance().getPartialExtents(dc, text);
    }
    int ellipsis() override { return DrawingSupport::ellipsisWidth(dc); }

private:
    wxDC& dc;
};

class MeasurerMetrics : public Metrics {
public:
    MeasurerMetrics(TextMeasurer& measurer, FontName font, ElementStyle style, double scale)
        : measurer(measurer), font(font), style(style), factor(scale) {}
    wxSize extent(const wxString& text) override {
        return measurer.getTextExtent(text, font, style, factor);
    }
    // Measures every prefix from scratch: "abc" gives the widths of "a", "ab" and "abc". A token
    // of n characters costs n measurements, which is acceptable because Layout asks for prefixes
    // only when it has to cut a token.
    wxArrayInt partial(const wxString& text) override {
        wxArrayInt widths;
        for (size_t i = 1; i <= text.length(); ++i)
            widths.push_back(width(text.Left(i)));
        return widths;
    }
    int ellipsis() override { return width(ELLIPSIS); }

private:
    TextMeasurer& measurer;
    FontName font;
    ElementStyle style;
    double factor;
};

/// The extent a layout takes when drawn: continuation lines lose a leading blank.
wxSize measureLayout(Metrics& metrics, const DrawingSupport::TokenInfo& info) {
    // A layout without tokens, lines or a usable width takes 0 x 0, the same answer drawText
    // gives, so measuring and drawing agree.
    if (info.tokens.empty() || info.maxWidth < 1 || info.lines.empty())
        return wxSize(0, 0);
    const int E = info.ellipsized ? metrics.ellipsis() : 0;
    int widest = 0;
    for (size_t k = 0; k < info.lines.size(); ++k) {
        const DrawingSupport::TokenInfo::Line& line = info.lines[k];
        int x = 0;
        for (int j = line.firstToken; j < line.endToken; ++j) {
            wxString text = info.tokens[j].text;
            int w = info.tokens[j].width;
            // StartsWith stores the remainder in text only on a match, and the || stops after the
            // first match, so exactly one blank or tab is dropped. The stored width still includes
            // it, hence the new measurement. The test k > 0 also covers the first line of a later
            // paragraph.
            if (k > 0 && j == line.firstToken &&
                (text.StartsWith(" ", &text) || text.StartsWith("\t", &text)))
                w = metrics.width(text);
            x += w;
        }
        // The ellipsis is a flag and not a token, so its width has to be added by hand to the last
        // line.
        if (info.ellipsized && k + 1 == info.lines.size())
            x += E;
        widest = std::max(widest, x);
    }
    return wxSize(widest, info.lineHeight * static_cast<int>(info.lines.size()));
}

// Fills lines greedily, token by token. An instance serves a single run: the counters are not
// reset and the results are moved out at the end. It keeps references to the metrics and the
// ranges, so both must outlive it.
class Layout {
public:
    Layout(Metrics& metrics, const std::vector<DrawingSupport::EmphasisRange>& ranges, int maxWidth,
           int maxLines)
        : metrics(metrics), ranges(ranges), W(maxWidth), L(maxLines < 1 ? INT_MAX : maxLines),
          unlimited(maxLines < 1) {}

    DrawingSupport::TokenInfo run(wxString text) {
        // The pair is replaced before the single "\r"; the other way round "\r\n" would turn into
        // two newlines and so into an extra paragraph.
        if (text.find('\r') != wxString::npos) {
            text.Replace("\r\n", "\n");
            text.Replace("\r", "\n");
        }
        // The backslash is the escape character of wxSplit: a newline right after one does not
        // start a new paragraph. Empty text gives no paragraphs, and the result then has no tokens
        // and no lines but still reports ok.
        const wxArrayString paragraphs = text.empty() ? wxArrayString() : wxSplit(text, '\n', '\\');
        for (size_t p = 0; p < paragraphs.size() && !done; ++p) {
            // The counter passes the limit only when another paragraph follows the last allowed
            // line. With L = 2 and "a\nb\nc", n is 3 when "c" is reached, so "c" is dropped and
            // the layout is marked as cut.
            if (n > L) {
                ellipsized = true;
                break;
            }
            GuiTokenizer tokenizer(paragraphs[p]);
            while (tokenizer.hasMoreTokens() && !done)
                handleToken(tokenizer.getNextToken());
            if (done)
                break;
            // An empty paragraph adds no entry to lines, yet the step below still counts it in n.
            closeLine(true);
            if (p + 1 < paragraphs.size()) {
                // The newline removed by the split still occupies a position in the plain text,
                // and the emphasis ranges count it. Without this step the emphasis in later
                // paragraphs would shift by one character per newline.
                emphasisOffset += 1;
                ++n;
            }
        }
        DrawingSupport::TokenInfo info;
        info.tokens = std::move(tokens);
        info.lines = std::move(lines);
        // Kept with the result because drawText aligns each line within this width.
        info.maxWidth = W;
        info.lineHeight = lineHeight;
        info.ellipsized = ellipsized;
        info.lineCount = static_cast<int>(info.lines.size());
        // Set for every finished run, even an empty one; it tells a computed layout from a
        // default-constructed TokenInfo.
        info.ok = true;
        return info;
    }

private:
    void handleToken(wxString t) {
        const wxSize box = metrics.extent(t);
        const int w = box.x;
        const int h = box.y;
        // The tallest token of the whole text sets one height for all lines, so line k is drawn k
        // times this height below the first.
        lineHeight = std::max<int>(lineHeight, h);
        if (w <= W) {
            // The token fits a line of its own but perhaps not the rest of this one. With W = 100
            // and 80 used, a token 30 wide would reach 110, so it opens the next line, or ends the
            // layout if this is the last allowed line.
            if (currentWidth + w > W) {
                if (n >= L)
                    return finishEllipsized(t);
                closeLine(false);
                ++n;
            }
            addPiece(t, w);
            return;
        }
        // A token wider than a whole line is broken at the last character that fits.
        while (!t.empty()) {
            const wxArrayInt widths = metrics.partial(t);
            // Index of the last character that still fits. Take W = 50, 20 used, and six
            // characters of 10 each: the room is 30, so last = 2 and three characters go on this
            // line. The next pass finds no room and closes the line, and the one after adds the
            // remaining three.
            int last = -1;
            for (size_t i = 0; i < widths.size(); ++i)
                if (widths[i] <= W - currentWidth)
                    last = static_cast<int>(i);
            // Guarantees progress. On an empty line a new line would offer no more room, so
            // without a limit the loop would close empty lines forever; with a limit it ends once
            // n reaches L.
            if (last < 0 && unlimited && lineIsEmpty())
                last = 0; // not even one character fits: without a line limit, take one anyway
            if (last < 0) {
                if (n >= L)
                    return finishEllipsized(t);
                closeLine(false);
                ++n;
                continue;
            }
            if (last < static_cast<int>(t.length()) - 1) {
                const wxString prefix = t.Left(last + 1);
                // The prefix is measured again as a text of its own, since that width can differ
                // from its partial extent. If it now overflows, it moves to the next line; on an
                // empty line it is accepted as it is, because a fresh line would not help.
                if (currentWidth + metrics.width(prefix) > W && !lineIsEmpty()) {
                    if (n >= L)
                        return finishEllipsized(t);
                    closeLine(false);
                    ++n;
                }
                addPiece(prefix);
                t = t.Mid(last + 1);
            } else {
                addPiece(t);
                t.clear();
            }
        }
    }

    // Tokens of all lines share one vector, so the open line is empty when nothing was added since
    // lineStart.
    bool lineIsEmpty() const { return static_cast<int>(tokens.size()) == lineStart; }

    /// The piece as tokens, one per run of emphasis; knownWidth, when not negative, is the
    /// piece's measured width (a piece without emphasis is one token of that width).
    void addPiece(const wxString& s, int knownWidth = -1) {
        // Without emphasis the width handleToken already measured is reused. With emphasis the
        // piece may fall into several runs, each measured on its own, and knownWidth is ignored.
        if (ranges.empty()) {
            if (s.empty())
                return;
            const int w = knownWidth >= 0 ? knownWidth : metrics.width(s);
            tokens.push_back({s, w, false});
            currentWidth += w;
            emphasisOffset += static_cast<int>(s.length());
            return;
        }
        for (const auto& [run, emphasized] :
             DrawingSupport::splitTokenByEmphasis(s, emphasisOffset, ranges)) {
            const int w = metrics.width(run);
            tokens.push_back({run, w, emphasized});
            currentWidth += w;
        }
        // Text must pass through here once and in order, as this offset is what links a piece to
        // the ranges of the plain text.
        emphasisOffset += static_cast<int>(s.length());
    }

    // A wrap always records its line. The end of a paragraph records one only if it holds tokens,
    // which avoids an empty line after a layout step that has just closed one.
    void closeLine(bool endOfParagraph) {
        if (!endOfParagraph || !lineIsEmpty())
            lines.push_back({lineStart, static_cast<int>(tokens.size()), currentWidth});
        lineStart = static_cast<int>(tokens.size());
        currentWidth = 0;
    }

    void finishEllipsized(const wxString& t) {
        // Must come before closeLine, which resets currentWidth and lineStart, the two values the
        // fitting works with.
        fitEllipsis(t);
        closeLine(false);
        ellipsized = true;
        done = true;
    }

    /// Makes room for the ellipsis on the last allowed line and puts back as many characters as
    /// fit of the last removed token (or of t when nothing had to be removed).
    void fitEllipsis(const wxString& t) {
        // Most layouts fit: the ellipsis is measured only when one is cut.
        const int E = metrics.ellipsis();
        bool removed = false;
        wxString text;
        bool emphasized = false;
        // With W = 100, E = 12 and tokens of 60 and 35, 95 + 12 is too wide, so the second token
        // goes and the room becomes 100 - 60 - 12 = 28; its leading characters up to 28 are put
        // back below. The emptiness check keeps the loop from taking tokens of earlier lines.
        while (currentWidth + E > W && !lineIsEmpty()) {
            const DrawingSupport::TokenInfo::Token last = tokens.back();
            tokens.pop_back();
            text = last.text;
            emphasized = last.emphasized;
            currentWidth -= last.width;
            removed = true;
        }
        const int room = W - currentWidth - E;
        if (!removed) {
            // The line had room for the ellipsis as it stood, so the overflowing token itself
            // supplies the extra characters. It has not been split by emphasis, so it takes over
            // the flag of the token before it.
            text = t;
            emphasized = !tokens.empty() && tokens.back().emphasized;
            if (room < 1 || t.empty())
                return;
        } else if (room < 1) {
            return;
        }
        const wxArrayInt widths = metrics.partial(text);
        size_t count = 0;
        while (count < widths.size() && widths[count] <= room)
            ++count;
        if (count > 0) {
            const wxString part = text.Left(count);
            const int w = metrics.width(part);
            // The offset into the plain text is not advanced here, which is harmless because the
            // layout ends right after this.
            tokens.push_back({part, w, emphasized});
            currentWidth += w;
        }
    }

    Metrics& metrics;
    const std::vector<DrawingSupport::EmphasisRange>& ranges;
    const int W;
    // INT_MAX when the caller set no limit, so the comparisons with n need no special case.
    const int L;
    const bool unlimited;

    std::vector<DrawingSupport::TokenInfo::Token> tokens;
    std::vector<DrawingSupport::TokenInfo::Line> lines;
    // Sum of the widths of the tokens from lineStart on; the ellipsis is never included.
    int currentWidth = 0;
    // Index in tokens of the first token of the open line.
    int lineStart = 0;
    // Position in the plain text, newlines included, of the next character to be placed.
    int emphasisOffset = 0;
    // Number of the line being filled, counted from 1.
    int n = 1;
    int lineHeight = 0;
    bool ellipsized = false;
    // Stops both loops of run after the ellipsis was fitted. A cut between paragraphs sets
    // ellipsized alone and leaves the loop by itself.
    bool done = false;
};

} // namespace

// Changes the context shared with whoever paints, so the new offset is visible there too; without
// a context nothing happens.
void DrawingSupport::enableRetinaTranslation() {
    if (drawingContext)
        drawingContext->retinaTranslation = 0.5;
}

void DrawingSupport::disableRetinaTranslation() {
    if (drawingContext)
        drawingContext->retinaTranslation = 0.0;
}

void DrawingSupport::setTransformMatrix(const wxAffineMatrix2D& matrix) {
    if (wxDC* dc = getDc())
        dc->SetTransformMatrix(matrix);
}

wxAffineMatrix2D DrawingSupport::getTransformMatrix() const {
    if (wxDC* dc = getDc())
        return dc->GetTransformMatrix();
    // Default-constructed, hence the identity matrix: without a device context points map to
    // themselves.
    return wxAffineMatrix2D();
}

bool DrawingSupport::resetTransformMatrix() {
    wxDC* dc = getDc();
    if (!dc)
        return false;
    if (!dc->GetTransformMatrix().IsIdentity())
        dc->ResetTransformMatrix();
    return true;
}

void DrawingSupport::drawLine(const wxPoint& from, const wxPoint& to, const wxColour& colour,
                              int width) {
    wxDC* dc = getDc();
    if (!dc)
        return;
    dc->SetPen(CachedPenList::getInstance().findOrCreatePen(colour, width, wxPENSTYLE_SOLID));
    dc->DrawLine(from, to);
}

void DrawingSupport::drawBorder(const wxRect& rect, const wxColour& colour, int sides, int width) {
    if (sides != 0 && colour.IsOk())
        drawBorderOnDc(rect, colour, sides, width);
}

// Unlike drawBorder it does not check the colour, so the caller has to pass a valid one.
void DrawingSupport::drawBorderOnDc(const wxRect& r, const wxColour& colour, int sides, int width) {
    wxDC* dc = getDc();
    if (!dc)
        return;
    dc->SetPen(CachedPenList::getInstance().findOrCreatePen(colour, width, wxPENSTYLE_SOLID));
    // Last pixel column and row inside the rectangle: x = 10 with a width of 5 gives 14, not 15.
    const int right = r.x + r.width - 1;
    const int bottom = r.y + r.height - 1;
    if (sides & wxTOP)
        dc->DrawLine(r.x, r.y, right, r.y);
    if (sides & wxBOTTOM)
        dc->DrawLine(r.x, bottom, right, bottom);
    if (sides & wxLEFT)
        dc->DrawLine(r.x, r.y, r.x, bottom);
    if (sides & wxRIGHT)
        dc->DrawLine(right, r.y, right, bottom);
}

void DrawingSupport::drawRectangle(const wxRect& rect, const wxColour& fill,
                                   const wxColour& border) {
    wxDC* dc = getDc();
    if (!dc)
        return;
    dc->SetBrush(CachedBrushList::getInstance().findOrCreateBrush(fill, wxBRUSHSTYLE_SOLID));
    dc->SetPen(CachedPenList::getInstance().findOrCreatePen(border, 1, wxPENSTYLE_SOLID));
    dc->DrawRectangle(rect);
}

void DrawingSupport::drawRectangle(const wxRect& rect, const wxColour& colour) {
    drawRectangle(rect, colour, colour);
}

void DrawingSupport::drawRoundedRectangle(const wxRect& r, const wxColour& colour, double radius,
                                          int squareSides) {
    wxDC* base = getDc();
    if (!base)
        return;
    // The pen and brush are selected on the wrapper when there is one. It must stay alive until
    // the last drawing call, as dc is only a reference to it.
    std::unique_ptr<wxGCDC> gc = antialiased(*base);
    wxDC& dc = gc ? static_cast<wxDC&>(*gc) : *base;
    dc.SetBrush(CachedBrushList::getInstance().findOrCreateBrush(colour, wxBRUSHSTYLE_SOLID));
    dc.SetPen(CachedPenList::getInstance().findOrCreatePen(colour, 1, wxPENSTYLE_SOLID));
    dc.DrawRoundedRectangle(r, radius);
    // Square corners are made by painting a strip over the rounded ones. With radius 8, wxLEFT
    // fills an 8 pixel wide strip over the full height and so covers both left corners. The limit
    // keeps the strip inside a rectangle smaller than the radius.
    const int rw = std::min(static_cast<int>(radius), r.width);
    const int rh = std::min(static_cast<int>(radius), r.height);
    if (squareSides & wxLEFT)
        dc.DrawRectangle(r.x, r.y, rw, r.height);
    if (squareSides & wxRIGHT)
        dc.DrawRectangle(r.x + r.width - rw, r.y, rw, r.height);
    if (squareSides & wxTOP)
        dc.DrawRectangle(r.x, r.y, r.width, rh);
    if (squareSides & wxBOTTOM)
        dc.DrawRectangle(r.x, r.y + r.height - rh, r.width, rh);
}

void DrawingSupport::drawRoundedRectangle(const wxRect& r, const wxColour& fill,
                                          const wxColour& border, double radius, int borderWidth) {
    wxDC* base = getDc();
    if (!base || r.width <= 0 || r.height <= 0)
        return;
    std::unique_ptr<wxGCDC> gc = antialiased(*base);
    wxDC& dc = gc ? static_cast<wxDC&>(*gc) : *base;
    // An invalid fill colour leaves the interior untouched, so only the outline is drawn; the
    // cache is asked for valid colours only.
    dc.SetBrush(fill.IsOk()
                    ? CachedBrushList::getInstance().findOrCreateBrush(fill, wxBRUSHSTYLE_SOLID)
                    : *wxTRANSPARENT_BRUSH);
    if (borderWidth > 0 && border.IsOk())
        dc.SetPen(
            CachedPenList::getInstance().findOrCreatePen(border, borderWidth, wxPENSTYLE_SOLID));
    else
        dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRoundedRectangle(r, radius);
}

void DrawingSupport::drawCircle(const wxPoint& centre, int radius, const wxColour& fill,
                                const wxColour& border) {
    wxDC* base = getDc();
    if (!base)
        return;
    std::unique_ptr<wxGCDC> gc = antialiased(*base);
    wxDC& dc = gc ? static_cast<wxDC&>(*gc) : *base;
    dc.SetBrush(CachedBrushList::getInstance().findOrCreateBrush(fill, wxBRUSHSTYLE_SOLID));
    dc.SetPen(CachedPenList::getInstance().findOrCreatePen(border, 1, wxPENSTYLE_SOLID));
    // The ellipse is given by its bounding box: centre (50, 50) and radius 10 give the corner (40,
    // 40) and a size of 20 x 20.
    dc.DrawEllipse(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius);
}

void DrawingSupport::drawCircle(const wxPoint& centre, int radius, const wxColour& colour) {
    drawCircle(centre, radius, colour, colour);
}

void DrawingSupport::drawBitmap(const wxPoint& point, const wxBitmap& bitmap,
                                const wxBitmap& preferred) {
    wxDC* dc = getDc();
    if (!dc)
        return;
    if (preferred.IsOk())
        dc->DrawBitmap(preferred, point, false);
    else if (bitmap.IsOk())
        dc->DrawBitmap(bitmap, point, false);
}

void DrawingSupport::drawBitmap(KaImageResource* image, const wxSize& size, int opacity,
                                const wxPoint& point) {
    wxDC* dc = getDc();
    if (!dc || !image)
        return;
    const wxBitmap bitmap = image->getBitmapWithAlpha(size, opacity);
    if (bitmap.IsOk())
        dc->DrawBitmap(bitmap, point, true);
}

void DrawingSupport::drawText(const wxString& text, FontName font, const wxColour& colour,
                              const wxSize& size) {
    drawText(text, font, colour, wxRect(wxPoint(0, 0), size));
}

void DrawingSupport::drawText(const wxString& text, FontName font, const wxColour& colour,
                              const wxRect& rect) {
    wxDC* dc = getDc();
    if (!dc)
        return;
    dc->SetFont(*Fonts::getFont(font));
    dc->SetTextForeground(colour);
    const wxSize extent = dc->GetTextExtent(text);
    // A text 40 wide in a rectangle at x = 10 that is 100 wide starts at 10 + 30 = 40. A text
    // larger than the rectangle gets a negative offset and sticks out on both sides, as nothing is
    // clipped here.
    dc->DrawText(text, rect.x + (rect.width - extent.x) / 2, rect.y + (rect.height - extent.y) / 2);
}

void DrawingSupport::drawText(const wxString& text, FontName font, const wxColour& colour,
                              const wxPoint& point) {
    wxDC* dc = getDc();
    if (!dc)
        return;
    dc->SetFont(*Fonts::getFont(font));
    dc->SetTextForeground(colour);
    // A width of -1 selects the unwrapped branch, so emphasis tags would appear as ordinary
    // characters. The font and colour stay selected on the context afterwards.
    drawText(text, point, -1, 1);
}

void DrawingSupport::drawText(const wxString& text, const wxPoint& point, int maxWidth,
                              int maxLines) {
    if (wxDC* dc = getDc())
        drawText(*dc, false, text, point, maxWidth, maxLines);
}

wxSize DrawingSupport::drawText(wxDC& dc, bool measureOnly, const wxString& text,
                                const wxPoint& point, int maxWidth, int maxLines) {
    // In this branch maxLines has no effect and the markup is not parsed.
    if (maxWidth < 1) {
        const wxSize extent = dc.GetTextExtent(text);
        if (!measureOnly)
            dc.DrawText(text, point);
        return extent;
    }
    const TokenInfo info = tokenizeText(dc, text, maxWidth, maxLines);
    return drawText(dc, info, measureOnly, point, wxALIGN_LEFT, wxNullColour);
}

DrawingSupport::TokenInfo DrawingSupport::tokenizeText(wxDC& dc, const wxString& markup,
                                                       int maxWidth, int maxLines) {
    wxString plain;
    std::vector<EmphasisRange> ranges;
    parseEmphasis(markup, plain, ranges);
    return layoutTokens(dc, plain, ranges, maxWidth, maxLines);
}

// The ranges must be positions in exactly this text, as parseEmphasis returns them together with
// its plain text.
DrawingSupport::TokenInfo DrawingSupport::layoutTokens(wxDC& dc, const wxString& text,
                                                       const std::vector<EmphasisRange>& ranges,
                                                       int maxWidth, int maxLines) {
    DCMetrics metrics(dc);
    return Layout(metrics, ranges, maxWidth, maxLines).run(text);
}

DrawingSupport::TokenInfo DrawingSupport::tokenizeText(TextMeasurer& measurer, FontName font,
                                                       ElementStyle style, double scale,
                                                       const wxString& markup, int maxWidth,
                                                       int maxLines) {
    wxString plain;
    std::vector<EmphasisRange> ranges;
    parseEmphasis(markup, plain, ranges);
    MeasurerMetrics metrics(measurer, font, style, scale);
    return Layout(metrics, ranges, maxWidth, maxLines).run(plain);
}

// The font, style and scale have to be those the layout was made with: stored token widths are
// combined here with newly measured ones.
wxSize DrawingSupport::measureTokens(TextMeasurer& measurer, FontName font, ElementStyle style,
                                     double scale, const TokenInfo& info) {
    MeasurerMetrics metrics(measurer, font, style, scale);
    return measureLayout(metrics, info);
}

wxSize DrawingSupport::drawText(wxDC& dc, const TokenInfo& info, bool measureOnly,
                                const wxPoint& point, wxAlignment alignment,
                                const wxColour& accent) {
    // The context must have the layout's font selected. Most widths come from the tokens, but the
    // ellipsis and the shortened first tokens are measured again here.
    const int W = info.maxWidth;
    if (info.tokens.empty() || W < 1 || info.lines.empty())
        return wxSize(0, 0);
    const int E = info.ellipsized ? ellipsisWidth(dc) : 0;
    // Measuring leaves the colours alone: on a graphics context each colour set makes its font.
    const wxColour remembered = measureOnly ? wxNullColour : dc.GetTextForeground();
    const bool useAccent = accent.IsOk();
    int y = 0;
    int widest = 0;
    for (size_t k = 0; k < info.lines.size(); ++k) {
        const TokenInfo::Line& line = info.lines[k];
        const bool ellipsisHere = info.ellipsized && k + 1 == info.lines.size();
        // The ellipsis counts towards the width, so text and ellipsis are aligned as one. With W =
        // 200 and a width of 80, a centred line starts at 60 and a right-aligned one at 120.
        const int width = line.width + (ellipsisHere ? E : 0);
        int x = 0;
        if (alignment & wxALIGN_CENTER_HORIZONTAL)
            x = (W - width) / 2;
        else if (alignment & wxALIGN_RIGHT)
            x = W - width;
        for (int j = line.firstToken; j < line.endToken; ++j) {
            const TokenInfo::Token& token = info.tokens[j];
            wxString text = token.text;
            int w = token.width;
            // The same trimming as in measureLayout; the two must change together, or a measured
            // extent no longer matches the drawn one.
            if (k > 0 && j == line.firstToken &&
                (text.StartsWith(" ", &text) || text.StartsWith("\t", &text)))
                w = textWidth(dc, text);
            if (!measureOnly) {
                dc.SetTextForeground(token.emphasized && useAccent ? accent : remembered);
                dc.DrawText(text, point.x + x, point.y + y);
            }
            x += w;
        }
        if (ellipsisHere) {
            if (!measureOnly) {
                // The ellipsis takes the normal colour even when the token before it was drawn in
                // the accent colour.
                dc.SetTextForeground(remembered);
                dc.DrawText(ELLIPSIS, point.x + x, point.y + y);
            }
            x += E;
        }
        widest = std::max(widest, x);
        y += info.lineHeight;
    }
    // The last token may have left the accent colour selected, so the caller's text colour is put
    // back.
    if (!measureOnly)
        dc.SetTextForeground(remembered);
    return wxSize(widest, y);
}

// For "a<em>bc</em>d" the plain text is "abcd" and the only range is 1 to 3. The markup must not
// be the same string as plain, which is cleared before reading starts. An opening tag inside an
// emphasized part is kept as text, because only the next closing tag is looked for.
void DrawingSupport::parseEmphasis(const wxString& markup, wxString& plain,
                                   std::vector<EmphasisRange>& ranges) {
    static const wxString OPEN = "<em>";
    static const wxString CLOSE = "</em>";
    plain.clear();
    ranges.clear();
    int offset = 0;
    size_t pos = 0;
    while (true) {
        const size_t open = markup.find(OPEN, pos);
        if (open == wxString::npos) {
            plain += markup.Mid(pos);
            return;
        }
        const wxString before = markup.Mid(pos, open - pos);
        plain += before;
        offset += static_cast<int>(before.length());
        const size_t close = markup.find(CLOSE, open + OPEN.length());
        if (close == wxString::npos) {
            // An unclosed tag stays in the text, tag included.
            plain += markup.Mid(open);
            return;
        }
        const wxString inner = markup.Mid(open + OPEN.length(), close - open - OPEN.length());
        // An empty pair of tags disappears without a range, so each recorded range covers at least
        // one character.
        if (!inner.empty()) {
            ranges.push_back({offset, offset + static_cast<int>(inner.length())});
            plain += inner;
            offset += static_cast<int>(inner.length());
        }
        pos = close + CLOSE.length();
    }
}

// The token "abcd" at offset 0 with the range 1 to 3 gives "a", "bc" and "d", with only "bc"
// emphasized. A new run starts where the flag changes, so ranges that touch merge into one run. An
// empty token gives no runs.
std::vector<std::pair<wxString, bool>>
DrawingSupport::splitTokenByEmphasis(const wxString& token, int offset,
                                     const std::vector<EmphasisRange>& ranges) {
    std::vector<std::pair<wxString, bool>> runs;
    for (size_t i = 0; i < token.length(); ++i) {
        const bool emphasized = isPositionEmphasized(offset + static_cast<int>(i), ranges);
        if (runs.empty() || runs.back().second != emphasized)
            runs.emplace_back(wxString(), emphasized);
        runs.back().first += token[i];
    }
    return runs;
}

// Looks through the ranges one by one, so they need no particular order.
bool DrawingSupport::isPositionEmphasized(int position, const std::vector<EmphasisRange>& ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [position](const EmphasisRange& r) {
        return r.start <= position && position < r.end;
    });
}

// Layout and drawing both get the width here, so for the same font the reserved and the drawn room
// are equal.
int DrawingSupport::ellipsisWidth(wxDC& dc) {
    return TextSizeCache::getInstance().getTextExtent(dc, dc.GetFont(), ELLIPSIS).x;
}

wxPoint toWxPoint(const wxPoint2DDouble& point) {
    return wxPoint(static_cast<int>(point.m_x), static_cast<int>(point.m_y));
}

// The fraction is cut off after the transformation: a shift by 0.5 takes (3, 4) to (3.5, 4.5) and
// back to (3, 4).
wxPoint transformPoint(const wxAffineMatrix2D& matrix, const wxPoint& point) {
    return toWxPoint(matrix.TransformPoint(wxPoint2DDouble(point.x, point.y)));
}

wxSize invertSize(const wxSize& size) {
    return wxSize(size.y, size.x);
}

// Only width and height change places and the corner stays: (5, 6) with 30 x 10 becomes (5, 6)
// with 10 x 30.
wxRect invertSize(const wxRect& rect) {
    return wxRect(rect.x, rect.y, rect.height, rect.width);
}
