// The block's layout, painting and query walks: one line loop serves them all, so that the
// lines drawn, the line maps recorded and the positions found always agree.
#include "data/Document.h"
#include "data/StyleList.h"
#include "editorcore/Block.h"
#include "editorcore/BlockPainter.h"
#include "editorcore/EditorColours.h"
#include "editorcore/PersonToken.h"
#include "editorcore/QuotePolicy.h"
#include "editorcore/TimestampToken.h"
#include "utils/Markers.h"
#include "utils/Timestamp.h"
#include "utils/Utf16.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace corecolours;

namespace {

// Halves go away from zero, whatever rounding mode is set: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double v) {
    return static_cast<int>(std::lround(v));
}

/// The code units of the character that ends text[0, n).
int lastCharLength(const kastr& text, int n) {
    if (n >= 2 && Utf16::isLowSurrogate(text[std::size_t(n - 1)]) &&
        Utf16::isHighSurrogate(text[std::size_t(n - 2)]))
        return 2;
    return n > 0 ? 1 : 0;
}

/// The code units of the character that starts text[n, ...).
int nextCharLength(const kastr& text, int n) {
    const int length = static_cast<int>(text.size());
    if (n + 1 < length && Utf16::isHighSurrogate(text[std::size_t(n)]) &&
        Utf16::isLowSurrogate(text[std::size_t(n + 1)]))
        return 2;
    return n < length ? 1 : 0;
}

// A trailing surrogate pair is joined first, because the property belongs to whole code points. An
// empty prefix answers false, which also ends the loop in renderText that steps back over such
// characters.
bool endsOnIgnorable(const kastr& text, int n) {
    const int k = lastCharLength(text, n);
    if (k == 0)
        return false;
    UChar32 c = text[std::size_t(n - 1)];
    if (k == 2)
        c = Utf16::combine(text[std::size_t(n - 2)], text[std::size_t(n - 1)]);
    return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

/// A label broken into lines of a width at blanks (a word wider than the width stays alone),
/// at most maxLines; the rest is left out.
struct WrappedLabel {
    std::vector<kastr> lines;
    int width = 0;
    int height = 0;
};

WrappedLabel wrapLabel(const kastr& label, int width, EditorTextMeasurer& measurer,
                       const TextFont& font, int maxLines) {
    WrappedLabel out;
    // Most labels fit on one line: measured once, as the word by word wrap below would leave
    // them (a longer text is never narrower), instead of once per word. Each label names its
    // own place, so none of these measures is found in a cache.
    if (!label.empty() && maxLines > 0) {
        const int whole = measurer.getTextExtent(label, font).width;
        if (whole <= width) {
            out.width = whole;
            out.lines.push_back(label);
            out.height = measurer.getCharHeight(font);
            return out;
        }
    }
    kastr line;
    std::size_t i = 0;
    // The line is measured before it is moved away; the clear() then gives the moved-from string a
    // defined, empty content for the next words.
    const auto flush = [&] {
        out.width = std::max(out.width, measurer.getTextExtent(line, font).width);
        out.lines.push_back(std::move(line));
        line.clear();
    };
    while (i < label.size() && static_cast<int>(out.lines.size()) < maxLines) {
        std::size_t j = i;
        while (j < label.size() && label[j] != u' ')
            ++j;
        while (j < label.size() && label[j] == u' ')
            ++j;
        const kastr word = label.substr(i, j - i);
        // A word keeps its trailing blanks, and they count in the width. At one unit per character
        // and width 10, "aaaa bbbb cccc" fills the first line with "aaaa bbbb " (10); adding
        // "cccc" would make 14, so it starts the second line.
        if (!line.empty() && measurer.getTextExtent(line + word, font).width > width)
            flush();
        // The flush above may just have filled the last permitted line; the word is then dropped
        // and the loop ends with an empty line.
        if (static_cast<int>(out.lines.size()) < maxLines)
            line += word;
        i = j;
    }
    if (!line.empty() && static_cast<int>(out.lines.size()) < maxLines)
        flush();
    out.height = static_cast<int>(out.lines.size()) * measurer.getCharHeight(font);
    return out;
}

} // namespace

/// The state of one render: its mode, the surface and the running figures.
struct Block::RenderPass {
    explicit RenderPass(EditorTextMeasurer& m) : measurer(m) {}
    EditorTextMeasurer& measurer;
    BlockPainter* painter = nullptr; // null when silent
    CorePoint pos;
    CorePoint mouse;
    CoreRect clip;
    // Set when neither a clip nor a position output is given: the line maps and the stored figures
    // are rewritten by this pass.
    bool full = false;
    bool refresh = false; // quote and follow-up rectangles are stored
    double zoom = 1.0;
    int renderWidth = 0;
    // The running bottom edge, counted from the block's top. Lines, quote and follow-up are each
    // placed at its current value and then add their own height, so the order of the steps is the
    // order from top to bottom.
    int height = 0;
    bool quoteOutside = false;
    bool outsidePaddingAdded = false;
    bool areasLaidOut = false;

    CorePoint at(int x, int y) const { return {pos.x + x, pos.y + y}; }
};

// --- styled text and fixed width ---------------------------------------------------------------

StyledText Block::createStyledText(double zoom, int width) {
    if (noDocument)
        return StyledText();
    // getZoomForWidth fills this with the pixels that the fixed columns leave over, and renderText
    // takes them off the width again. Without a fixed column count it has to be 0, or a remainder
    // from earlier would narrow the lines.
    restWidth = 0;
    if (maxCharsPerLine > 0) {
        if (width < 0)
            width = size.width;
        zoom = getZoomForWidth(width, restWidth);
    }
    const Document* document = getDocument().get();
    StyledText text(document, getRange(), measurer, monospaced, zoom);
    const StyleList styles = document->getStylingsInRange(getRange());
    // The stylings come in document positions, while the text starts at 0 with the block's first
    // character, hence the shift by the block's start.
    const int s = getStart();
    for (int flag : StyleList::styleTypes) {
        const clrStyle colours =
            flag == STYLE_EMPHASIS ? clrStyle{{}, AI_WORD_CLR, {}} : clrStyle{};
        for (const Range& r : styles.getStyleRanges(flag))
            text.addStyle(r.getStart() - s, r.getLength(), flag, colours);
    }
    return text;
}

// Tries zooms in steps of 0.1 from 1.0, upwards while the cells stay narrower than width,
// otherwise downwards until they fit. With 80 cells that measure 10, 11 and 12 each at zooms 1.0,
// 1.1 and 1.2, a width of 900 gives 1.1 and rest 20, as 880 fits and 960 does not.
double Block::getZoomForWidth(int width, int& rest, EditorTextMeasurer& measurer,
                              const TextFont& font, int cells) {
    const auto cellsAt = [&](double zoom) {
        TextFont f = font;
        f.zoom = zoom;
        return cells * measurer.getAverageCharWidth(f);
    };
    const int c0 = cellsAt(1.0);
    const bool growing = c0 < width;
    const double step = growing ? 0.1 : -0.1;
    double zoom = 1.0;
    double previous = 1.0;
    int measured = c0;
    for (;;) {
        // Growing looks ahead, so the last zoom that fitted is kept; shrinking looks at the width
        // just measured, so the first that fits is kept. If the lower limit ends the search first,
        // measured is still above width and rest becomes negative, which makes renderText use
        // lines wider than the width given.
        if (growing ? (cellsAt(zoom) >= width || zoom > 2.5) : (measured <= width || zoom < 0.5))
            break;
        measured = cellsAt(zoom);
        previous = zoom;
        zoom += step;
    }
    rest = width - measured;
    return previous;
}

double Block::getZoomForWidth(int width, int& rest) {
    if (!measurer) {
        rest = 0;
        return 1.0;
    }
    return getZoomForWidth(width, rest, *measurer, TextFont{}, maxCharsPerLine);
}

// Finds the column at which the block's first line starts when the block begins in the middle of a
// paragraph's line, by laying out the text in front of it in fixed width.
void Block::updateIndent() {
    if (maxCharsPerLine <= 0 || noDocument || !measurer)
        return;
    const Document& document = *getDocument();
    const kastr& content = document.getContent();
    const int length = static_cast<int>(content.size());
    int p = std::clamp(getStart(), 0, length);
    // Leading paragraph marks and line feeds belong to the line before, so the indent is taken for
    // the first character after them.
    while (p < std::min(getEnd(), length) &&
           (content[std::size_t(p)] == PAR_CHAR || content[std::size_t(p)] == u'\n'))
        ++p;
    int lineStart = document.getParaStartForPosition(p);
    // The early return needs a block that has no indent stored. One left from an earlier position
    // of the block is computed anew below instead of being kept.
    if (p == lineStart && indentChars < 1)
        return;
    // A line feed inside the paragraph ends a line too.
    for (int q = p - 1; q >= lineStart; --q) {
        if (content[std::size_t(q)] == u'\n') {
            lineStart = q + 1;
            break;
        }
    }
    StyledText before(&document, Range(lineStart, p - lineStart), measurer, true, 1.0);
    // The remainder keeps the indent within one line: with 80 columns, column 85 gives 5, and a
    // full line of 80 gives 0, a start at the left edge.
    indentChars = before.getFixedWidthColumn(p - lineStart, maxCharsPerLine) % maxCharsPerLine;
}

// The room below a line's characters, one strip of markHeight per underlining lane, and one strip
// even without lanes. With markHeight 2, three lanes give 6 and none gives 2.
int Block::getLineSpace() const {
    return std::max(markHeight * maxUnderlinings, markHeight);
}

// Up to two of the lanes beyond the third are left out of the sum, and the line space already
// below the text is taken off. With markHeight 2 and memoBottomPadding 5, five lanes give 3 * 2 +
// 5 - 10 = 1, two lanes give 4 + 5 - 4 = 5; a negative result becomes 0.
int Block::getSpaceBeforeMemoSurface() const {
    const int lanes = maxUnderlinings - std::min(std::max(maxUnderlinings - 3, 0), 2);
    return std::max(0, lanes * markHeight + memoBottomPadding - getLineSpace());
}

// --- render ------------------------------------------------------------------------------------

void Block::prepareTokenImages(const StyledText& text) {
    // The text is replaced here without running the line loop, so the line maps stay as they are.
    // They describe a finished layout only when the block is neither dirty nor estimated.
    if (dirty || estimated || !tokenRenderer || !text.getMeasurer())
        return;
    styledText.setContent(text, tokenRenderer);
}

// A silent render without clip or outputs, which renderText takes as a full layout: it replaces
// the block's text, line maps and size.
int Block::render(StyledText text, int width) {
    return render(std::move(text), width, nullptr, true, NO_POINT, NO_POINT, NULL_RECT, nullptr,
                  nullptr, nullptr);
}

// With a clip this paints from the stored layout; with NULL_RECT as the clip it counts as a full
// render too and records the layout while painting.
int Block::draw(StyledText text, int width, BlockPainter& painter, CorePoint pos, CorePoint mouse,
                CoreRect clip) {
    return render(std::move(text), width, &painter, false, pos, mouse, clip, nullptr, nullptr,
                  nullptr);
}

int Block::render(StyledText text, int width, BlockPainter* painter, bool silent, CorePoint pos,
                  CorePoint mouse, CoreRect clip, CoreRect* rectOut, int* posOut,
                  Timestamp* timestampOut) {
    return renderText(&text, width, painter, silent, pos, mouse, clip, rectOut, posOut,
                      timestampOut);
}

// Returns the token at which a query may start and sets count and top to match it. On each way
// back to the first token both are left alone, so the caller has to pass them in as 0.
StyledText::Iterator Block::queryStart(StyledText& walk, const CoreRect* rectOut, const int* posOut,
                                       bool caretQuery, int& count, int& top) const {
    // The line maps are those of the text walked while no change came in since the full
    // render; a line start that is no token boundary of the text (a paint's text cut
    // differently) makes the walk start at the top.
    const auto& tokens = walk.getTokens();
    if (dirty || lineStarts.empty())
        return tokens.begin();
    auto line = lineStarts.end();
    if (caretQuery) {
        // The line must start strictly before the position, because the walk answers with the
        // first token whose end reaches it. With lines starting at 0, 10 and 20, position 20
        // starts the walk at 10 and can be answered at that line's end.
        const auto above = lineStarts.lower_bound(*posOut);
        if (above != lineStarts.begin())
            line = std::prev(above);
    } else {
        for (auto it = lineStarts.begin(); it != lineStarts.end() && it->second.y <= rectOut->y;
             ++it)
            line = it;
    }
    if (line == lineStarts.end() || line->first == 0)
        return tokens.begin();
    int at = 0;
    for (auto it = tokens.begin(); it != tokens.end(); ++it) {
        if (at == line->first) {
            count = at;
            top = line->second.y;
            return it;
        }
        at += (*it)->getLength();
        // The line start was passed without being met: with tokens of 5 and 10 characters and a
        // line start at 12, the sum goes from 5 to 15, and the walk falls back to the top.
        if (at > line->first)
            break;
    }
    return tokens.begin();
}

int Block::renderText(StyledText* given, int width, BlockPainter* painter, bool silent,
                      CorePoint pos, CorePoint mouse, CoreRect clip, CoreRect* rectOut, int* posOut,
                      Timestamp* timestampOut) {
    const bool noClip = clip == NULL_RECT;
    // The arguments choose the mode. A position together with a NULL_RECT rectangle asks for the
    // caret's place; a rectangle with x and y of 0 or more is itself the point whose position is
    // wanted. Both write their answer into *rectOut.
    const bool caretQuery = posOut && *posOut >= 0 && rectOut && *rectOut == NULL_RECT;
    const bool positionQuery = !caretQuery && rectOut && rectOut->x >= 0 && rectOut->y >= 0;
    const bool timestampQuery = timestampOut && !rectOut && !posOut && noClip;
    // A timestamp query passes neither a rectangle nor a position, so it is a full render as well
    // and lays the block out while it searches.
    const bool full = !rectOut && !posOut && noClip;
    const bool query = caretQuery || positionQuery;
    // A paint or a query needs the lines of a full render; a full render replaces the estimate.
    if (estimated && !full)
        ensureLaidOut();
    if (full) {
        estimated = false;
        // Cleared up front because the quote layout can return without writing them. A quote that
        // is no longer shown would otherwise go on answering isQuoteOn and isPlayButtonOn.
        quoteRect = NULL_RECT;
        playButtonRect = NULL_RECT;
        followUpRect = NULL_RECT;
        dirty = false;
    }
    if (width < 1)
        return 0;
    // The queries walk the text given, or without one the block's own; layout and paint keep
    // the text given as the block's text, so that the tokens cut at line ends stay cut for the
    // queries that follow.
    StyledText& walk = query && given ? *given : styledText;
    // The measurer of the text handed in comes first, then the block's own. Without either nothing
    // can be measured, and the render ends before it replaces any text.
    EditorTextMeasurer* m = (given ? given : &styledText)->getMeasurer();
    if (!m)
        m = measurer;
    if (!m)
        return 0;
    if (!query && given) {
        const bool paints = !silent && painter;
        styledText.setContent(*given, paints ? tokenRenderer : nullptr);
    }

    RenderPass pass(*m);
    pass.painter = silent ? nullptr : painter;
    pass.pos = pos;
    pass.mouse = mouse;
    pass.clip = clip;
    pass.full = full;
    // quoteRefresh lets a clipped paint store the quote and follow-up rectangles as well, without
    // a full render.
    pass.refresh = full || quoteRefresh;
    pass.zoom = walk.getZoom();
    // Without the remainder of the fixed columns, so that a line breaks after the intended number
    // of cells and not a little later.
    pass.renderWidth = width - restWidth;
    if (full)
        position = pos;

    const TextFont baseFont{0, pass.zoom};
    const int initialCharHeight = m->getCharHeight(baseFont);
    int charHeight = initialCharHeight;
    const int firstIndent = indentChars > 0 ? indentChars * m->getAverageCharWidth(baseFont) : 0;
    if (full) {
        lineStarts.clear();
        lineEnds.clear();
        // This entry exists even for a text without tokens. For the first line, the try_emplace in
        // the loop finds key 0 taken and leaves this rectangle, with the plain font's height, in
        // place.
        lineStarts.emplace(0, CoreRect{firstIndent, 0, 0, initialCharHeight});
    }
    const bool fixed = walk.isFixedWidth();
    const bool speakersReact = pass.painter && pass.painter->isTranscriptionMode() && !noDocument &&
                               getDocument()->allowsUserTextEditing();
    const int relativeCaret = getRelativeCaretPos();

    int count = 0;
    int x = 0;
    int lineTop = 0;
    bool answered = false;
    walk.resetCursor();
    // queryStart sets count and pass.height to the figures of the line it picks, so the loop goes
    // on as if the lines above had been walked.
    if (query && !given) {
        // A query starts at the line it asks about.
        walk.setCursor(queryStart(walk, rectOut, posOut, caretQuery, count, pass.height));
    }
    // Only the block's real first line is indented. A query that starts further down has a count
    // above 0 and begins at the left edge.
    bool firstLine = count == 0;
    while (walk.hasMoreTokens() && !answered) {
        lineTop = pass.height;
        const int lineIndent = firstLine ? firstIndent : 0;
        firstLine = false;
        x = lineIndent;
        CoreSize lineSize;
        const auto [first, end] =
            walk.getLineAsIteratorPair(pass.renderWidth - lineIndent, lineSize, pass.renderWidth);
        const bool lastLine = !walk.hasMoreTokens();
        // A tab adds no height: a line holding only tabs is still a line of the font.
        lineSize.height = std::max(lineSize.height, initialCharHeight);
        const int lineHeight = getLineSpace() + lineSize.height;
        pass.height = std::max(pass.height, lineTop + lineHeight);
        if (!noClip && !query) {
            // A line reaching into the clip from above is drawn: its lower part is repainted.
            if (lineTop + lineHeight + pos.y <= clip.y) {
                // Characters of skipped lines are still counted, because count is later compared
                // with the caret's position to highlight a speaker.
                for (auto it = first; it != end; ++it)
                    count += (*it)->getLength();
                continue;
            }
            if (lineTop + pos.y >= clip.y + clip.height)
                break;
        }
        for (auto it = first; it != end && !answered; ++it) {
            StyledToken& token = **it;
            // A tab reaches to the next multiple of TAB_STOP: were that 40, a tab at x = 50 would
            // be 30 wide, and one at 80 a full 40. reactsToPointerAt repeats this formula, so a
            // change here has to be made there too.
            const int drawWidth = token.isTab() ? StyledToken::TAB_STOP - x % StyledToken::TAB_STOP
                                                : token.getWidth() - token.getKerning();
            TextFont font = baseFont;
            StyledToken::setStyleToFont(font, token.getStyle());
            charHeight = m->getCharHeight(font);
            const int length = token.getLength();

            if (full && std::next(it) == end) {
                // A wrapped line is keyed one character earlier than the last line, because the
                // position after its last character is already the start of the next line. Ten
                // characters from 0 give the key 9 when another line follows and 10 when none
                // does; with a surrogate pair at the wrap the key is 8.
                const int after = std::max(0, count + length);
                if (lastLine) {
                    lineEnds[after] = CoreRect{lineIndent + lineSize.width, lineTop, 0, charHeight};
                } else {
                    // The line wraps at its last character: the caret stands in front of it.
                    const int last = lastCharLength(token.getText(), length);
                    const int lastWidth =
                        token.isTab() ? drawWidth
                                      : token.getWidth() -
                                            token.getWidthOnLength(*m, length - last, font, fixed);
                    lineEnds[std::max(0, after - last)] =
                        CoreRect{lineIndent + lineSize.width - lastWidth, lineTop, 0, charHeight};
                }
            }
            if (full && it == first)
                lineStarts.try_emplace(count, CoreRect{x, lineTop, 0, lineSize.height});

            const CoreRect tokenRect{x, lineTop, drawWidth, token.getHeight()};
            // The mouse is given relative to the block, but the clip is in the painter's
            // coordinates, so pos is added for the clip test and left out of tokenRect.
            const bool drawn =
                pass.painter &&
                (noClip ||
                 CoreRect{pos.x + x, pos.y + lineTop, drawWidth, token.getHeight()}.intersects(
                     clip));
            if (drawn) {
                if (token.getBgColour().isSet())
                    pass.painter->fillRect({pos.x + x, pos.y + lineTop, drawWidth, lineSize.height},
                                           token.getBgColour());
                const auto& lanes = token.getUlColours();
                const int shownLanes = std::min(maxUnderlinings, StyledToken::UNDERLINE_LANES);
                // The lanes lie in the line space below the characters: with a line height of 20
                // and markHeight 2, lane 0 starts 20 below the line's top and lane 1 starts at 22.
                for (int i = 0; i < shownLanes; ++i) {
                    if (lanes[std::size_t(i)].isSet())
                        pass.painter->fillRect({pos.x + x,
                                                pos.y + lineTop + lineSize.height + i * markHeight,
                                                drawWidth, markHeight},
                                               lanes[std::size_t(i)]);
                }
            }

            int advance = drawWidth;
            // Each point belongs to one line: its band reaches to the next line's top (the
            // last line of the last full render takes every lower point).
            if (positionQuery && rectOut->y >= lineTop &&
                (rectOut->y < lineTop + lineHeight || lineTop == lastLineTop)) {
                const int rx = rectOut->x;
                if (x + drawWidth > rx) {
                    answered = true;
                    int n = 0;     // code units kept in front of the point
                    int w = 0;     // their width
                    int nextN = 0; // one character more
                    int nextW = drawWidth;
                    // Stamps and tabs cannot be entered, so the point's half decides. For a stamp
                    // at x = 100 and 40 wide, 120 stays in front and 121 goes behind it. For a
                    // person token n stays 0, which puts the caret in front of the name.
                    if (token.hasTimeStamp() || token.isTab()) {
                        if (x + drawWidth / 2 < rx) {
                            n = length;
                            w = drawWidth;
                        }
                        nextN = length;
                    } else if (!token.hasPerson()) {
                        // The last boundary left of the point, by halving over the measured
                        // prefixes; never after a default-ignorable character (it would hide
                        // the caret between joined characters) nor inside a surrogate pair.
                        const kastr& t = token.getText();
                        int lo = 0;
                        int hi = length;
                        // lo is a prefix that ends at or left of the point, hi one that ends right
                        // of it. With four characters of width 10 from x = 0 and the point at 27,
                        // mid 2 raises lo to 2 and mid 3 lowers hi to 3, so lo ends as 2.
                        while (hi - lo > 1) {
                            const int mid = lo + (hi - lo) / 2;
                            (x + token.getWidthOnLength(*m, mid, font, fixed) <= rx ? lo : hi) =
                                mid;
                        }
                        n = lo -
                            (lo > 0 && lo < length && Utf16::isHighSurrogate(t[std::size_t(lo - 1)])
                                 ? 1
                                 : 0);
                        while (n > 0 && endsOnIgnorable(t, n))
                            n -= lastCharLength(t, n);
                        w = token.getWidthOnLength(*m, n, font, fixed);
                        nextN = n + nextCharLength(t, n);
                        nextW = nextN >= length ? drawWidth
                                                : token.getWidthOnLength(*m, nextN, font, fixed);
                        // The nearer boundary wins, and a tie stays on the left. In the case of 27
                        // between 20 and 30, the distances are 7 and 3, so the caret goes behind
                        // the third character.
                        if (std::abs(rx - (x + nextW)) < std::abs(rx - (x + w))) {
                            n = nextN;
                            w = nextW;
                        }
                    }
                    count += n;
                    x += w;
                    *rectOut = CoreRect{x, lineTop, 0, charHeight};
                    break;
                }
            }
            // The first token whose end reaches the position answers, so a position on the border
            // of two tokens gets the right edge of the earlier one. getCaretRectOn takes line
            // starts from the map before it asks here, which keeps them off the end of the line
            // above.
            if (caretQuery && count + token.getRealCharCount() >= *posOut) {
                answered = true;
                const bool plain = !token.hasTimeStamp() && !token.hasPerson() && !token.isTab();
                advance =
                    plain ? token.getWidthOnLength(*m, *posOut - count, font, fixed) : drawWidth;
                *rectOut = CoreRect{x + advance, lineTop, 0, charHeight};
            }
            if (timestampQuery && token.hasTimeStamp() && tokenRect.contains(mouse))
                *timestampOut =
                    Timestamp(static_cast<const TimestampToken&>(token).getMediaMillis());

            if (drawn) {
                const CorePoint at = pass.at(x, lineTop);
                if (token.hasTimeStamp()) {
                    // Hovered, the stamp shows on its background, drawn as it stands.
                    const bool hovered = tokenRect.contains(mouse);
                    if (!hovered && token.getCache() && token.getCache()->isValid())
                        pass.painter->drawTokenImage(*token.getCache(), at);
                    else
                        pass.painter->drawTimestamp(static_cast<const TimestampToken&>(token), at,
                                                    font, hovered);
                } else if (token.hasPerson()) {
                    // A speaker is highlighted under the mouse or when the caret stands directly
                    // in front of the name, provided that the user may edit the text.
                    const bool highlighted =
                        speakersReact && (tokenRect.contains(mouse) || relativeCaret == count);
                    pass.painter->drawPerson(static_cast<const PersonToken&>(token), at, font,
                                             highlighted);
                } else if (!token.isTab()) {
                    if (token.getCache() && token.getCache()->isValid())
                        pass.painter->drawTokenImage(*token.getCache(), at);
                    else
                        pass.painter->drawText(token.getText(), at, font,
                                               token.getTextColour().isSet() ? token.getTextColour()
                                                                             : EDITOR_TXT_CLR);
                }
            }
            x += advance;
            count += length;
        }
    }
    // Queries leave here, before anything is stored. For a position query, count is the position
    // found, relative to the block's start.
    if (query)
        return count;

    if (full) {
        // Keeps where the text ended: x behind the last token, and the last line's top and height.
        // getCaret uses y + height as the bottom of the text and pulls lower points up to it.
        lastRenderPos = CoreRect{x, lineTop, lastRenderPos.width, pass.height - lineTop};
        // Has to be reset before layoutQuoteAndFollowUp, which stores the height again when the
        // quote lies outside.
        quoteHeightOutsideSurface = 0;
        spaceBelowSurface = 0;
    }
    const bool showsMemo = isMemoDocumentBlock(this);
    Block* next = nextBlock;
    if (pass.height < initialCharHeight) {
        int h = initialCharHeight;
        if (showsMemo)
            h += getLineSpace();
        // An empty block followed by one of the same document takes half the height, rounded down:
        // 17 becomes 8.
        if (isEmpty() && next && next->getDocument() == getDocument())
            h /= 2;
        pass.height = h;
        if (full)
            lastRenderPos.height = h;
    }

    bool memoSeparation = false;
    // Style bit 4 drops the gaps to the next block, except for the block of a memo document.
    if (next && !((style & 4) && !showsMemo)) {
        const bool sameDocument = next->getDocument() == getDocument();
        if (showsMemo && isMemoDocumentBlock(next) && !sameDocument) {
            memoSeparation = true;
        } else if (sameDocument) {
            // Between paragraphs the gap depends on both sides: 10 between two blocks with text, 2
            // from an empty one to one with text, and none in front of an empty one.
            if (next->getParNum() != getParNum()) {
                if (isEmpty() && !next->isEmpty())
                    pass.height += 2;
                else if (!isEmpty() && !next->isEmpty())
                    pass.height += 10;
            }
        } else if (!isEmpty() && !showsMemo && next->getDocType() == 1) {
            pass.height += 10;
        }
    }
    // Despite its name this is the top of the last text line. It becomes lastLineTop when neither
    // quote nor follow-up is laid out.
    const int textBottom = lineTop;

    layoutQuoteAndFollowUp(pass);

    // A quote outside has already added memoDocumentSpace below itself, so the separation is not
    // added a second time. In the same way, outsidePaddingAdded keeps the bottom padding from
    // counting twice.
    if (memoSeparation && !pass.quoteOutside) {
        pass.height += memoDocumentSpace;
    } else if (showsMemo && !getNextBlockForSameDoc() && !pass.outsidePaddingAdded) {
        if (full)
            spaceBelowSurface = 2 * markHeight;
        pass.height += 2 * markHeight + memoBottomPadding;
    }
    if (next && isMemoDocumentBlock(next) && !showsMemo)
        pass.height += getSpaceBeforeMemoSurface();
    if (full) {
        // With a quote or follow-up below the text this is the block's whole height. No line's top
        // equals it then, so in a position query the last line's band ends with the line instead
        // of taking every lower point.
        lastLineTop = pass.areasLaidOut ? pass.height : textBottom;
        setSizeListed(CoreSize{width, pass.height});
    }
    return count;
}

// Places what follows the text, each part at pass.height. A quote outside comes below the
// follow-up, a quote inside above it; without a quote the follow-up may stand alone.
void Block::layoutQuoteAndFollowUp(RenderPass& pass) {
    if (pass.refresh)
        followUpRect = NULL_RECT;
    if (!quotePolicy)
        return;
    QuotePolicy& policy = *quotePolicy;
    if (!policy.shouldShowQuote(*this)) {
        if (policy.shouldShowFollowUp(*this))
            layoutFollowUp(pass);
        return;
    }
    pass.areasLaidOut = true;
    pass.quoteOutside = policy.getQuotePlacement(*this) == QuotePolicy::OUTSIDE;
    if (pass.quoteOutside && policy.shouldShowFollowUp(*this))
        layoutFollowUp(pass);
    // The padding has to go in before quoteTop is computed, so that it separates the text from the
    // quote. The flag tells renderText that it is done.
    if (pass.quoteOutside && isMemoDocumentBlock(this) && !getNextBlockForSameDoc()) {
        pass.height += memoBottomPadding;
        pass.outsidePaddingAdded = true;
    }
    EditorTextMeasurer& m = pass.measurer;
    const kastr label = policy.generateLabel(*this);
    const TextFont quoteFont{0, pass.zoom, QUOTE_FACE};
    const bool linked = quoteLinkMode == LINKED_QUOTE;
    const CoreColour colour =
        linked && quoteRect.contains(pass.mouse) ? QUOTE_SRC_SELECTED_CLR : QUOTE_SRC_CLR;
    const QuoteMargins margins = policy.getQuoteStyles(*this).getScaledMargins(quoteScale);
    const int cw = m.getAverageCharWidth(quoteFont);
    const int ch = m.getCharHeight(quoteFont);
    const int gap = std::max(1, roundHalfAway(0.5 * cw));
    const int pin = std::max(roundHalfAway(0.9 * ch), roundHalfAway(0.5 * (cw + ch)));
    // Whether there is a play button depends on the document of the group's leader; a block
    // without a group is its own leader. hasNoDocument is asked before getDocument is used.
    const Block* leader = groupLeader ? groupLeader : this;
    const bool playable =
        (style & 8) && !leader->hasNoDocument() && leader->getDocument()->allowsPlayback();
    const int playSize = playable ? roundHalfAway(0.8 * ch) : 0;
    const int lead = playSize + (playable ? cw : 0);
    // With a character of 7 by 16, the gap is 4, the pin 14 and the play button 13, so lead is 20.
    // A renderWidth of 300 and a right margin of 10 then leave 300 - 20 - 18 - 10 = 252 for the
    // label.
    int labelWidth = pass.renderWidth - lead - (pin + gap) - margins.right;
    if (labelWidth < 1)
        labelWidth = pass.renderWidth;
    // A narrow block still gives the label 12 average characters or 4 character heights, whichever
    // is more (84 for 7 by 16), even if that reaches beyond renderWidth.
    labelWidth = std::max(labelWidth, std::max(12 * cw, 4 * ch));
    const WrappedLabel wrapped = wrapLabel(label, labelWidth, m, quoteFont, 20);

    const int quoteTop = pass.height + margins.top;
    const int quoteWidth = pin + gap + wrapped.width;
    // A label of one line is set to the right, a longer one starts at the left. With lead 20, pin
    // and gap 18, a label of 100 and a margin of 10, a width of 300 gives offset 152 and a quote
    // from 172 to 290.
    const int offset = wrapped.lines.size() == 1
                           ? std::max(0, pass.renderWidth - (lead + quoteWidth) - margins.right)
                           : 0;
    const int quoteLeft = offset + lead;
    const CoreRect newQuote{quoteLeft, quoteTop, quoteWidth,
                            markHeight + quoteSpace + 3 + wrapped.height};
    const int labelTop = quoteTop + markHeight;
    CoreRect newPlay = NULL_RECT;
    if (playable) {
        const int raise = std::max(1, roundHalfAway(0.08 * ch));
        newPlay = CoreRect{offset, labelTop + (wrapped.height - playSize) / 2 - raise, playSize,
                           playSize};
    }
    if (pass.painter) {
        const int lineHeight = m.getCharHeight(quoteFont);
        for (std::size_t i = 0; i < wrapped.lines.size(); ++i)
            pass.painter->drawText(wrapped.lines[i],
                                   pass.at(quoteLeft, labelTop + int(i) * lineHeight), quoteFont,
                                   colour);
        if (playable) {
            const bool dark = newPlay.contains(pass.mouse);
            const BlockImage image = isGroupPlaying()
                                         ? (dark ? BlockImage::STOP_DARK : BlockImage::STOP_GREY)
                                         : (dark ? BlockImage::PLAY_DARK : BlockImage::PLAY_GREY);
            pass.painter->drawImage(image, {pass.pos.x + newPlay.x, pass.pos.y + newPlay.y,
                                            newPlay.width, newPlay.height});
        }
        // The pin is drawn just while a linked quote is hovered, but quoteWidth holds its room at
        // other times too, so that the label does not move when the mouse enters.
        if (linked && newQuote.contains(pass.mouse)) {
            const int lower = std::max(1, roundHalfAway(0.03 * ch));
            const CorePoint at = pass.at(quoteLeft + wrapped.width + gap,
                                         labelTop + (wrapped.height - pin) / 2 + lower);
            pass.painter->drawImage(BlockImage::PIN, {at.x, at.y, pin, pin});
        }
    }
    // The same sum as the height of newQuote with the margins around it; the two have to change
    // together, or the parts below would overlap the quote or leave a gap.
    const int quoteHeight =
        margins.top + markHeight + quoteSpace + 3 + wrapped.height + margins.bottom;
    pass.height += quoteHeight;
    if (pass.quoteOutside)
        pass.height += memoDocumentSpace;
    // isQuoteOn and isPlayButtonOn answer from these rectangles. Clearing quoteRefresh makes a
    // requested refresh count for one pass.
    if (pass.refresh) {
        quoteRect = newQuote;
        playButtonRect = newPlay;
        quoteRefresh = false;
    }
    if (pass.full && pass.quoteOutside)
        quoteHeightOutsideSurface = quoteHeight + memoDocumentSpace;
    if (!pass.quoteOutside && policy.shouldShowFollowUp(*this))
        layoutFollowUp(pass);
}

// Draws a separating line with a link below it, and a lead-in text in front of the link where
// there is room. The caller has already checked that quotePolicy is set, which is used here
// without a test.
void Block::layoutFollowUp(RenderPass& pass) {
    pass.areasLaidOut = true;
    EditorTextMeasurer& m = pass.measurer;
    const TextFont font{0, pass.zoom, QUOTE_FACE};
    const int cw = m.getAverageCharWidth(font);
    const int half = std::max(1, roundHalfAway(0.5 * m.getCharHeight(font)));
    const kastr link = quotePolicy->generateFollowUpLink(*this);
    const kastr leadIn = quotePolicy->generateFollowUpText(*this);
    const TextExtent linkExtent = m.getTextExtent(link, font);
    const int linkWidth = std::min(linkExtent.width, pass.renderWidth);
    const int room = pass.renderWidth - linkWidth - std::max(1, cw);
    int linkX = 0;
    bool showLeadIn = false;
    // The lead-in needs room for 12 average characters; otherwise the link moves to the left edge.
    // With width 300, a character of 7 and a link of 80, room is 213: a lead-in of 150 puts the
    // link at 157, and one of 260 is counted as 213, so that the link starts at 220 and ends at
    // 300.
    if (room >= 12 * cw) {
        showLeadIn = true;
        linkX = std::max(1, cw) + std::min(m.getTextExtent(leadIn, font).width, room);
    }
    // The line has half a character height above and below it: with a height of 16 it lies 8 below
    // the text so far, and the link starts at 16. The final addition to pass.height uses the same
    // two halves.
    const int textTop = pass.height + 2 * half;
    const CoreRect rect{linkX, textTop, linkWidth, linkExtent.height};
    if (pass.painter) {
        pass.painter->drawLine(pass.at(0, pass.height + half),
                               pass.at(pass.renderWidth, pass.height + half),
                               AI_IMPULS_FOLLOW_UP_LINE_CLR);
        if (showLeadIn)
            pass.painter->drawText(leadIn, pass.at(0, textTop), font, QUOTE_SRC_CLR);
        pass.painter->drawText(link, pass.at(linkX, textTop), font,
                               rect.contains(pass.mouse) ? AI_IMPULS_FOLLOW_UP_LINK_HOVER_CLR
                                                         : AI_WORD_CLR);
    }
    if (pass.refresh)
        followUpRect = rect;
    pass.height += 2 * half + linkExtent.height;
}
