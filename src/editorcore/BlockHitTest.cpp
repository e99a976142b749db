// Points to positions and positions to caret rectangles: answered from the line maps of the
// last full render where they can be, otherwise by a query walk over a copy of the styled text.
#include "editorcore/Block.h"
#include "utils/Timestamp.h"

#include <algorithm>

int Block::getCaret(CorePoint p, CoreRect& rect) {
    ensureLaidOut();
    int y = p.y;
    if (y < 0 || y > size.height)
        return 0;
    const int bottom = lastRenderPos.y + lastRenderPos.height;
    if (y >= bottom)
        y = bottom - 1;
    const int space = getLineSpace();
    // At or right of a line's end, on that line: the line end (the wrap character).
    int band = 0;
    // Bands only grow downwards: once a band starts below the point, no later line matches.
    for (const auto& [key, r] : lineEnds) {
        if (y < band)
            break;
        const int lineBottom = r.y + r.height - 1 + space;
        if (y >= band && y <= lineBottom && p.x >= r.x) {
            rect = r;
            return key;
        }
        band = lineBottom;
    }
    // Left of a line's start: the line start.
    band = 0;
    const std::pair<const int, CoreRect>* last = nullptr;
    for (const auto& entry : lineStarts) {
        if (y < band)
            break;
        const CoreRect& r = entry.second;
        const int lineBottom = r.y + r.height - 1 + space;
        if (y >= band && y <= lineBottom && p.x < r.x) {
            rect = r;
            return entry.first;
        }
        band = lineBottom;
        last = &entry;
    }
    if (last && y >= band && last->second.x > p.x) {
        rect = last->second;
        return last->first;
    }
    CoreRect r{std::max(0, p.x), std::max(0, y), 0, 0};
    const int pos = renderForPosition(&r, nullptr);
    if (r.y >= lastLineTop)
        r.y = lastLineTop;
    rect = r;
    return pos;
}

void Block::setCaret(CorePoint p) {
    CoreRect rect;
    setCaret(getStart() + getCaret(p, rect), false);
}

CoreRect Block::getCaretRectOn(int pos) {
    ensureLaidOut();
    int q = std::clamp(pos - getStart(), 0, std::max(0, getLength()));
    const auto start = lineStarts.find(q);
    if (start != lineStarts.end())
        return start->second;
    CoreRect rect = NULL_RECT;
    renderForPosition(&rect, &q);
    return rect;
}

CoreRect Block::getCaretRect() {
    return hasCaret() ? getCaretRectOn(getCaretPos()) : NULL_RECT;
}

std::shared_ptr<StyledToken> Block::getTokenOnPos(const CorePoint& p, int& pos, CoreRect& rect) {
    ensureLaidOut();
    CoreRect caret;
    const int q = getCaret(p, caret);
    pos = q;
    rect = NULL_RECT;
    const auto tokenAt = [&](int at, int& start) -> std::shared_ptr<StyledToken> {
        if (at < 0)
            return nullptr;
        return styledText.getTokenOnCaret(at, start);
    };
    int s = 0;
    auto token = tokenAt(q, s);
    if (!token)
        return nullptr;
    CoreRect r = getCaretRectOn(getStart() + s);
    if (token->isTab()) {
        int nextStart = 0;
        const auto next = q + 1 < styledText.getLength() ? tokenAt(q + 1, nextStart) : nullptr;
        r.width = next && next != token ? getCaretRectOn(getStart() + nextStart).x - r.x : 0;
    } else {
        r.width = token->getWidth();
    }
    if (p.x < r.x) {
        int ps = 0;
        auto before = tokenAt(q - 1, ps);
        if (!before)
            return nullptr;
        CoreRect b = getCaretRectOn(getStart() + ps);
        b.width = before->isTab() ? r.x - b.x : before->getWidth();
        if (b.x <= p.x && p.x < b.x + b.width - 1) {
            rect = b;
            return before;
        }
        return nullptr;
    }
    if (p.x < r.x + r.width - 1) {
        rect = r;
        return token;
    }
    return nullptr;
}

Timestamp Block::getTimestampOn(CorePoint p) {
    Timestamp found;
    renderForTimestamp(p, &found);
    return found;
}

int Block::renderForPosition(CoreRect* rect, int* pos) {
    ensureLaidOut();
    // The query walks the block's own text without copying it: it changes no layout field and
    // at most cuts wide tokens as the layout did.
    return renderText(nullptr, size.width, nullptr, true, NO_POINT, NO_POINT, NULL_RECT, rect, pos,
                      nullptr);
}

int Block::renderForTimestamp(CorePoint mouse, Timestamp* timestamp) {
    ensureLaidOut();
    return render(styledText, size.width, nullptr, true, NO_POINT, mouse, NULL_RECT, nullptr,
                  nullptr, timestamp);
}

int Block::getLineHeightOn(int pos) const {
    ensureLaidOut();
    int previousTop = 0;
    for (const auto& [key, r] : lineStarts) {
        if (key > pos)
            return r.y - previousTop;
        previousTop = r.y;
    }
    return lastRenderPos.y + lastRenderPos.height - 1 - previousTop;
}

int Block::getPrevLineStart(int pos) const {
    ensureLaidOut();
    const auto it = lineStarts.lower_bound(pos);
    return it == lineStarts.begin() ? 0 : std::prev(it)->first;
}

int Block::getNextLineEnd(int pos) const {
    ensureLaidOut();
    const auto it = lineEnds.upper_bound(pos);
    return it == lineEnds.end() ? getLength() : it->first;
}

int Block::getRelativePosToLineStart(int pos) const {
    ensureLaidOut();
    const auto it = lineStarts.upper_bound(pos);
    return it == lineStarts.begin() ? pos : pos - std::prev(it)->first;
}

bool Block::isQuoteOn(CorePoint p) const {
    ensureLaidOut();
    return quoteLinkMode == LINKED_QUOTE && quoteRect != NULL_RECT && quoteRect.contains(p);
}

bool Block::isFollowUpOn(CorePoint p) const {
    ensureLaidOut();
    return followUpRect != NULL_RECT && followUpRect.contains(p);
}

bool Block::isPlayButtonOn(CorePoint p) const {
    ensureLaidOut();
    return playButtonRect != NULL_RECT && playButtonRect.contains(p);
}

bool Block::reactsToPointerAt(CorePoint p) const {
    if (isQuoteOn(p) || isPlayButtonOn(p) || isFollowUpOn(p))
        return true;
    if (dirty || lineStarts.empty())
        return true;
    if (p.y < 0 || p.y >= size.height)
        return false;
    // The tokens walked as the paint walks them, each line from its start in the line maps.
    auto line = lineStarts.begin();
    int x = 0;
    int lineTop = 0;
    int at = 0;
    for (const auto& token : styledText.getTokens()) {
        for (; line != lineStarts.end() && line->first <= at; ++line) {
            // A line starting inside a token: the text is cut otherwise than laid out.
            if (line->first < at)
                return true;
            x = line->second.x;
            lineTop = line->second.y;
        }
        const int width = token->isTab() ? StyledToken::TAB_STOP - x % StyledToken::TAB_STOP
                                         : token->getWidth() - token->getKerning();
        if ((token->hasTimeStamp() || token->hasPerson()) &&
            CoreRect{x, lineTop, width, token->getHeight()}.contains(p))
            return true;
        x += width;
        at += token->getLength();
    }
    return false;
}
