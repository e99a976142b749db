/*
 * Holds a stretch of a document as a list of tokens and carries it from raw text to measured
 * lines. The constructor cuts the content into tokens, `addStyle` splits and colours them, and
 * `setContent` takes over such a list and fills in sizes, kerning and images, reusing what the
 * previous list or the last paint had. The line reader then hands out tokens up to a width.
 * Reading goes through one cursor, which `addStyle` and `setContent` set back to the start, so
 * reading and changing must not be mixed. Copies of a text share its tokens through shared
 * pointers, so a change inside a token shows in each text that holds it.
 */
#include "editorcore/StyledText.h"

#include "data/Document.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "editorcore/PersonToken.h"
#include "editorcore/TimestampToken.h"
#include "utils/Markers.h"
#include "utils/Tokenizer.h"
#include "utils/Utf16.h"

#include <algorithm>
#include <iterator>

StyledText::StyledText(const Document* document, const Range& range, EditorTextMeasurer* m,
                       bool fixed, double z)
    : measurer(m), zoom(z), fixedWidth(fixed) {
    if (document) {
        // A range reaching past the content is cut at its end, so that the tokens always
        // concatenate to the range shown.
        const int length = document->getContentLength();
        // For a content of 10 characters, a range from 8 to 15 becomes 8 to 10. An end before the
        // start is raised to the start and gives an empty text.
        const int start = std::clamp(range.getStart(), 0, length);
        const int end = std::clamp(range.getEnd(), start, length);
        const Text* text = dynamic_cast<const Text*>(document);
        Tokenizer tokenizer(document->getContent().substr(static_cast<std::size_t>(start),
                                                          static_cast<std::size_t>(end - start)));
        // The document offset of the current piece, by which the time stamps and persons are
        // looked up. It has to grow by the length in the document, not by the length of what a
        // token shows.
        int pos = start;
        while (tokenizer.hasMoreTokens()) {
            kastr piece = tokenizer.getNextToken();
            if (piece.empty())
                continue;
            const int pieceLength = static_cast<int>(piece.size());
            std::shared_ptr<StyledToken> token;
            if (text && pieceLength == 1 && piece[0] == TS_CHAR) {
                const Timestamp stored = text->getTimeStampOn(pos);
                token = std::make_shared<TimestampToken>(text->toDisplayTimestamp(stored),
                                                         stored.getMillis());
            } else if (text && pieceLength == 1 && piece[0] == PERSON_CHAR) {
                if (auto person = PersonRegistry::getPerson(document, pos))
                    token = std::make_shared<PersonToken>(std::move(person));
            }
            // Plain text ends up here, and so does a person marker for which the registry knows no
            // person: it stays an ordinary token of one character, so the offsets still add up.
            if (!token)
                token = std::make_shared<StyledToken>(std::move(piece));
            tokens.push_back(std::move(token));
            pos += pieceLength;
        }
    }
    cursor = tokens.begin();
}

// The copy gets its own list of the same tokens. An iterator belongs to one list, so the cursor is
// rebuilt from its distance to the start. The tokens kept from the last paint are not taken along.
StyledText::StyledText(const StyledText& other)
    : measurer(other.measurer), tokens(other.tokens), zoom(other.zoom),
      fixedWidth(other.fixedWidth), withImages(other.withImages) {
    cursor = std::next(tokens.cbegin(), std::distance(other.tokens.cbegin(), other.cursor));
}

StyledText& StyledText::operator=(const StyledText& other) {
    if (this == &other)
        return *this;
    measurer = other.measurer;
    tokens = other.tokens;
    zoom = other.zoom;
    fixedWidth = other.fixedWidth;
    cursor = std::next(tokens.cbegin(), std::distance(other.tokens.cbegin(), other.cursor));
    // A text put in place (a font or size change empties the blocks' texts) keeps nothing of
    // the paints before it.
    painted.clear();
    paintedByText.clear();
    fromPaint = false;
    seeded = false;
    withImages = other.withImages;
    return *this;
}

int StyledText::getLength() const {
    int length = 0;
    for (const auto& token : tokens)
        length += token->getLength();
    return length;
}

kastr StyledText::getText() const {
    kastr text;
    for (const auto& token : tokens)
        text += token->getText();
    return text;
}

void StyledText::clearCache() {
    for (const auto& token : tokens)
        token->clearCache();
    // The kept tokens hold images too, so they have to go along with those of the list. The index
    // points into them and is emptied at the same time.
    painted.clear();
    paintedByText.clear();
    seeded = false;
    // Without images the tokens are a layout's again.
    fromPaint = false;
    withImages = false;
}

std::size_t StyledText::getImageBytes() const {
    std::size_t bytes = 0;
    // Laid out since its last paint, the text shows the images of that paint's tokens.
    const TokenList& shown = fromPaint || painted.empty() ? tokens : painted;
    // Tokens of one word in one colour may share an image; neighbours are compared only, as
    // a shared image counted twice overstates, never hides, what is held.
    const TokenImage* last = nullptr;
    for (const auto& token : shown) {
        const TokenImage* image = token->getCache().get();
        if (image && image != last)
            bytes += image->getByteSize();
        last = image;
    }
    return bytes;
}

// Lets an empty text start with the painted tokens of another one, so that its first `setContent`
// finds sizes and images there. A text that already has tokens is left alone. If the other text
// was laid out after its last paint, its images are in `painted`, otherwise in its own tokens.
void StyledText::seedPaintedFrom(const StyledText& other) {
    if (!tokens.empty() || !other.measurer || this == &other)
        return;
    measurer = other.measurer;
    zoom = other.zoom;
    fixedWidth = other.fixedWidth;
    painted = other.fromPaint ? other.tokens : other.painted;
    paintedByText.clear();
    fromPaint = false;
    // Without this mark `setContent` would drop the kept tokens, as it does for a text that has no
    // tokens of its own.
    seeded = !painted.empty();
    withImages = seeded;
    cursor = tokens.begin();
}

// Looks for a kept token that can stand in for the one given. One with the same colours and a
// valid image is returned at once; failing that, the first with the same render attributes, of
// which a caller may use the size but not the image. Callers therefore compare the colours again.
const StyledToken* StyledText::findPainted(const StyledToken& token) {
    if (painted.empty())
        return nullptr;
    // The index is built on the first search and holds raw pointers into `painted`, so whoever
    // changes that list must empty the index too.
    if (paintedByText.empty())
        for (const auto& kept : painted)
            paintedByText.emplace(kept->getText(), kept.get());
    const StyledToken* found = nullptr;
    const auto [first, last] = paintedByText.equal_range(token.getText());
    for (auto it = first; it != last; ++it) {
        const StyledToken& kept = *it->second;
        if (!token.hasSameRenderAttr(kept))
            continue;
        if (token.hasSameColourAttr(kept) && kept.getCache() && kept.getCache()->isValid())
            return &kept;
        if (!found)
            found = &kept;
    }
    return found;
}

// Compares token by token, so the same text split at other places counts as different: one token
// "ab" does not equal "a" followed by "b".
bool StyledText::operator==(const StyledText& other) const {
    if (tokens.size() != other.tokens.size())
        return false;
    auto b = other.tokens.begin();
    for (auto a = tokens.begin(); a != tokens.end(); ++a, ++b)
        if (**a != **b)
            return false;
    return true;
}

// --- layers --------------------------------------------------------------------------------

int StyledText::getFreeUlLine(int start, int length) const {
    // Finds one lane that is free on all tokens the layer meets, so that its underline runs at one
    // height. Example with two tokens, lane 1 taken on the first and lane 0 on the second: lane 0
    // fails on the second, lane 1 then fails on the first, and the answer is 2. When no lane is
    // free the result is `UNDERLINE_LANES`.
    if (tokens.empty())
        return 0;
    const Range layer(start, length);
    // The first token that contains or starts at the layer's start.
    auto first = tokens.begin();
    int firstStart = 0;
    while (first != tokens.end() && firstStart + (*first)->getLength() <= start &&
           std::next(first) != tokens.end()) {
        firstStart += (*first)->getLength();
        ++first;
    }
    int lane = 0;
    // A lane raised because of one token may be taken on an earlier one, so each raise starts the
    // check again from the first token.
    bool restart = true;
    while (restart && lane < StyledToken::UNDERLINE_LANES) {
        restart = false;
        int s = firstStart;
        for (auto it = first; it != tokens.end() && s <= layer.getEnd(); ++it) {
            const StyledToken& token = **it;
            const int h = token.getLength();
            if (Range(s, h).intersects(layer) &&
                token.getUlColours()[static_cast<std::size_t>(lane)].isSet()) {
                do
                    ++lane;
                while (lane < StyledToken::UNDERLINE_LANES &&
                       token.getUlColours()[static_cast<std::size_t>(lane)].isSet());
                restart = true;
                break;
            }
            s += h;
        }
    }
    return lane;
}

// Moves a border out of a surrogate pair. With a pair at positions 1 and 2, a border at 2 becomes
// 1 for a layer's start and 3 for its end. Other positions, and those at or past the end of the
// text, come back unchanged.
int StyledText::wholeCharacterBorder(int pos, bool after) const {
    int s = 0;
    for (const auto& token : tokens) {
        const int h = token->getLength();
        if (pos < s + h)
            return Utf16::isInsidePair(token->getText(), pos - s) ? (after ? pos + 1 : pos - 1)
                                                                  : pos;
        s += h;
    }
    return pos;
}

// Tokens are split in place at the layer's borders, and those in between are coloured. With two
// tokens of 5 characters, start 3 and length 4, the lengths become 3, 2, 2 and 3, and the middle
// two get the style. A length of 0 only splits the token at the start. A split shortens the token
// itself, so layers belong on a text before it is copied, as a copy's list would not receive the
// part split off.
void StyledText::addStyle(int start, int length, int style, const clrStyle& colours) {
    length = std::max(length, 0);
    // A border between the halves of a surrogate pair would leave each half in a token of its
    // own, drawn as two broken glyphs: the layer takes in the whole character instead.
    const int from = wholeCharacterBorder(start, false);
    if (length > 0)
        length = wholeCharacterBorder(start + length, true) - from;
    start = from;
    const int end = start + length;
    // The lane is chosen once for the whole layer and before any split; chosen per token, the
    // underline could jump between heights.
    const int lane = colours.ulColour.isSet() ? getFreeUlLine(start, length) : -1;
    int s = 0;
    for (auto it = tokens.begin(); it != tokens.end() && s < std::max(end, start + 1);) {
        StyledToken& token = **it;
        const int h = token.getLength();
        if (s < start && start < s + h) {
            // Straddles the start: the right part continues the walk.
            auto right = token.splitTokenOn(start - s);
            s = start;
            it = tokens.insert(std::next(it), std::move(right));
            continue;
        }
        if (s >= start && s < end) {
            // The part behind the end is split off before the colours are set, so it keeps its old
            // look.
            if (s + h > end)
                tokens.insert(std::next(it), token.splitTokenOn(end - s));
            token.addStyleBits(style);
            if (colours.bgColour.isSet())
                token.setBgColour(colours.bgColour);
            if (colours.textColour.isSet())
                token.setTextColour(colours.textColour);
            if (colours.ulColour.isSet())
                token.addUlClr(lane, colours.ulColour);
        }
        // The length is read again because the split above may have shortened the token.
        s += token.getLength();
        ++it;
    }
    cursor = tokens.begin();
}

// --- measuring -----------------------------------------------------------------------------

void StyledText::measureToken(StyledToken& token, Iterator next, const TextFont& font,
                              TokenRenderer* renderer) {
    // The width comes before the kerning, which depends on the next token and is 0 for the last
    // one. Without a renderer the token is measured but gets no image. The measurer must be set.
    token.calcAndSetWidth(*measurer, font, fixedWidth);
    if (renderer)
        token.calcCache(*renderer, font);
    if (next == tokens.end())
        token.setKerning(0);
    else
        token.calcAndSetKerning(*measurer, **next, font, fixedWidth);
}

// Takes over the source's tokens and gives each its size, kerning and, with a renderer, its image.
// It looks first in the previous list, then among the tokens kept from the last paint, and
// measures only what neither has. As the tokens are shared, the results show in the source as
// well. Passing the text itself is allowed and goes through its own tokens again.
void StyledText::setContent(const StyledText& source, TokenRenderer* renderer) {
    // Sizes and images hold for one zoom, one measurer and one width mode. On a change of any of
    // them the old tokens are dropped, and the kept ones with them, since the seed mark goes too.
    if (zoom != source.zoom) {
        tokens.clear();
        zoom = source.zoom;
        seeded = false;
    }
    if (measurer != source.measurer || fixedWidth != source.fixedWidth) {
        tokens.clear();
        measurer = source.measurer;
        fixedWidth = source.fixedWidth;
        seeded = false;
    }
    if (!measurer) {
        cursor = tokens.begin();
        return;
    }
    if (tokens.empty() && !seeded)
        painted.clear();
    seeded = false;
    // This second list keeps the old tokens alive while `tokens` is replaced, so that they can
    // still be matched below.
    const TokenList old = tokens;
    // A layout after a paint would lose the images just drawn, so the painted tokens are set
    // aside. Further layouts leave them there until the next paint.
    if (!renderer && fromPaint)
        painted = old;
    paintedByText.clear();
    if (this != &source)
        tokens = source.tokens;
    TextFont font{0, zoom};
    int previousStyle = 0;
    // Walks the old list alongside the new one and moves on after each match, so an unchanged text
    // matches token for token without searching. If X is inserted into A B C after A, X finds no
    // match, the walk stays at B, and B and C match at once.
    auto o = old.begin();
    for (auto it = tokens.begin(); it != tokens.end(); ++it) {
        StyledToken& t = **it;
        const auto next = std::next(it);
        if (t.getStyle() != previousStyle) {
            StyledToken::setStyleToFont(font, t.getStyle());
            previousStyle = t.getStyle();
        }
        // Reached only when there are no old tokens, as the walk otherwise wraps to the start; the
        // token is then sized further down.
        if (o == old.end()) {
            o = old.begin();
        } else {
            if (!t.hasSameRenderAttr(**o)) {
                // Search forward from o to the end, then backward from o to the first.
                auto found = old.end();
                for (auto f = std::next(o); f != old.end(); ++f) {
                    if (t.hasSameRenderAttr(**f)) {
                        found = f;
                        break;
                    }
                }
                if (found == old.end()) {
                    for (auto b = o; b != old.begin();) {
                        --b;
                        if (t.hasSameRenderAttr(**b)) {
                            found = b;
                            break;
                        }
                    }
                }
                if (found != old.end())
                    o = found;
            }
            const StyledToken& match = **o;
            if (t.hasSameRenderAttr(match)) {
                t.setSize(match.getWidth(), match.getHeight());
                const bool reusable =
                    t.hasSameColourAttr(match) && match.getCache() && match.getCache()->isValid();
                if (reusable) {
                    t.setCache(match.getCache());
                } else if (renderer) {
                    // The colours are compared again because this may be a token that shares only
                    // the render attributes, and its image would show the wrong colour.
                    const StyledToken* kept = findPainted(t);
                    if (kept && kept->hasSameColourAttr(t) && kept->getCache() &&
                        kept->getCache()->isValid())
                        t.setCache(kept->getCache());
                    else
                        t.calcCache(*renderer, font);
                }
                // Kerning belongs to a pair of neighbours, so the old value is reused only if the
                // next token has the same text as the old successor.
                const auto matchNext = std::next(o);
                if (next == tokens.end())
                    t.setKerning(0);
                else if (matchNext != old.end() && (*next)->getText() == (*matchNext)->getText())
                    t.setKerning(match.getKerning());
                else
                    t.calcAndSetKerning(*measurer, **next, font, fixedWidth);
                ++o;
                if (o == old.end())
                    o = old.begin();
            }
        }
        // A width of 0 stands for a token not measured yet, which is the case for a new one
        // without a match in the old list.
        if (t.getWidth() == 0) {
            if (const StyledToken* kept = findPainted(t)) {
                t.setSize(kept->getWidth(), kept->getHeight());
                if (kept->hasSameColourAttr(t) && kept->getCache() && kept->getCache()->isValid())
                    t.setCache(kept->getCache());
                else if (renderer)
                    t.calcCache(*renderer, font);
                if (next == tokens.end())
                    t.setKerning(0);
                else
                    t.calcAndSetKerning(*measurer, **next, font, fixedWidth);
            } else {
                measureToken(t, next, font, renderer);
            }
        }
    }
    paintedByText.clear();
    // After a paint the tokens carry the images themselves, so the kept ones are given up. After a
    // layout without a renderer images may remain on either side, and both are checked.
    if (renderer) {
        painted.clear();
        fromPaint = true;
        withImages = true;
    } else {
        fromPaint = false;
        withImages = !painted.empty() ||
                     std::any_of(tokens.begin(), tokens.end(),
                                 [](const auto& token) { return token->getCache() != nullptr; });
    }
    cursor = tokens.begin();
}

// Copies sizes and images from the first token with the same render attributes; a token without a
// partner stays as it is, and kerning is not touched. Sizes from another zoom or measurer would be
// wrong here, so such a text is refused.
void StyledText::reuseContentFrom(const StyledText& other) {
    if (zoom != other.zoom || measurer != other.measurer)
        return;
    for (const auto& t : tokens) {
        for (const auto& o : other.tokens) {
            if (t->hasSameRenderAttr(*o)) {
                t->setSize(o->getWidth(), o->getHeight());
                t->setCache(o->getCache());
                break;
            }
        }
    }
    withImages = withImages || other.withImages;
}

// Brings the time stamps up to date without building the tokens anew, and returns whether at least
// one changed. `blockStart` is the document offset of the first token; a wrong one would look up
// the stamps at the wrong places.
bool StyledText::refreshTimestamps(const Text* text, int blockStart) {
    if (!text || !measurer)
        return false;
    bool changed = false;
    const TextFont font{0, zoom};
    int pos = blockStart;
    for (const auto& token : tokens) {
        if (token->hasTimeStamp()) {
            auto& ts = static_cast<TimestampToken&>(*token);
            // The notation is the costly part and only follows the time: the time is compared
            // first (as `Text::toDisplayTimestamp` shifts it), and a stamp is formatted only
            // when its time changed. A change of the configured format renders every block anew.
            const Timestamp stored = text->getTimeStampOn(pos);
            // A negative time is passed on without the shift.
            const long shown =
                stored.getMillis() < 0 ? stored.getMillis() : text->toShownTime(stored.getMillis());
            // The shown time can stay equal while the stored one moves, if the shift changes by as
            // much the other way, so both are compared.
            if (shown != ts.getTimestamp().getMillis() ||
                stored.getMillis() != ts.getMediaMillis()) {
                ts.setTimestamp(
                    *measurer,
                    TimestampToken::inConfiguredNotation(text->toDisplayTimestamp(stored)),
                    stored.getMillis(), font);
                changed = true;
            }
        }
        pos += token->getLength();
    }
    return changed;
}

// --- reading -------------------------------------------------------------------------------

std::shared_ptr<StyledToken> StyledText::getNextToken() {
    if (cursor == tokens.end())
        return nullptr;
    return *cursor++;
}

// Reads from the cursor up to and including the next token that ends a word. One word can span
// several tokens, since layers split them. Tokens left at the end without a word end form a last
// word, and at the end of the list the pair is empty.
StyledText::IteratorPair StyledText::getNextWordAsIteratorPair() {
    const auto first = cursor;
    while (cursor != tokens.end()) {
        const bool wordEnd = (*cursor)->isWordEnd();
        ++cursor;
        if (wordEnd)
            break;
    }
    return {first, cursor};
}

std::vector<std::shared_ptr<StyledToken>> StyledText::getNextWord() {
    const auto [first, end] = getNextWordAsIteratorPair();
    return {first, end};
}

namespace {

/// The largest n in [0, length) at a character boundary of text[offset, offset + length) with
/// used + width(n) <= maxWidth, found from an estimate by widening steps and halving: a few
/// measurements of slices about as long as the line, whatever the token's length.
template <class Width>
int fittingPrefix(const kastr& text, int offset, int length, const Width& width, int used,
                  int maxWidth, int unitWidth) {
    // The search keeps `lo` as a count that fits and `hi` as one that does not, and relies on the
    // width not shrinking as characters are added. Example with room for 100, a unit width of 10
    // and a true width of 9 per character: the estimate 10 fits, 11 fits, 13 does not, then 12
    // does not, so the result is 11.
    const auto fits = [&](int n) { return used + width(n) <= maxWidth; };
    int lo = 0;
    int hi = length; // does not fit: the whole slice overflows
    const int room = std::max(0, maxWidth - used);
    const int estimate =
        std::clamp(unitWidth > 0 ? room / unitWidth : 1, 1, std::max(1, length - 1));
    if (fits(estimate)) {
        lo = estimate;
        for (int step = 1; lo + step < hi; step *= 2) {
            if (!fits(lo + step)) {
                hi = lo + step;
                break;
            }
            lo += step;
        }
    } else {
        hi = estimate;
        for (int step = 1; hi - step > lo; step *= 2) {
            if (fits(hi - step)) {
                lo = hi - step;
                break;
            }
            hi -= step;
        }
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    // A cut between the halves of a surrogate pair steps back by one. This can end at 0, which
    // `cutIntoLines` handles.
    const auto at = std::size_t(offset + lo);
    if (lo > 0 && lo < length && Utf16::isHighSurrogate(text[at - 1]) &&
        Utf16::isLowSurrogate(text[at]))
        --lo;
    return lo;
}

} // namespace

// Ends a line inside a word that is too wide for it. Returns the token at which the next line
// starts and sets `width` to what this line holds. Plain tokens are cut and replaced in the list
// by their pieces; time stamps, persons and tabs stay whole.
StyledText::Iterator StyledText::cutWideWord(Iterator wordStart, Iterator wordEnd, int maxWidth,
                                             int& width) {
    int used = 0;
    for (auto it = wordStart; it != wordEnd; ++it) {
        const StyledToken& token = **it;
        // A tab reaches to the next stop, so its width depends on what stands before it: with
        // stops every 40 and 50 used, it takes 40 - 10 = 30.
        const int drawWidth = token.isTab() ? StyledToken::TAB_STOP - used % StyledToken::TAB_STOP
                                            : token.getWidth() - token.getKerning();
        if (used + drawWidth <= maxWidth) {
            used += drawWidth;
            continue;
        }
        const bool firstOnLine = it == wordStart;
        const bool plain = !token.hasTimeStamp() && !token.hasPerson() && !token.isTab();
        if (plain && token.getLength() > 1 && measurer) {
            auto pieces = cutIntoLines(token, used, maxWidth);
            // An empty first piece means that no character fits beside the earlier tokens, so this
            // line ends before the token.
            const bool nothingHere = pieces.front()->getLength() == 0;
            if (nothingHere)
                pieces.erase(pieces.begin());
            // If one piece is left after an empty one was dropped, the token fits whole on the
            // next line and need not be replaced.
            if (pieces.size() > 1) {
                // The shared token stays as it is; this text gets the pieces.
                const auto node = tokens.erase(it, it);
                *node = pieces.front();
                // The token's place in the list is overwritten, not removed, because the start of
                // the line held by `getLineAsIteratorPair` may point to it. Erasing the empty
                // range above removes nothing and only yields an iterator that can be written
                // through.
                tokens.insert(std::next(node), std::next(pieces.begin()), pieces.end());
                if (nothingHere) {
                    width = used;
                    return node;
                }
                width = used + pieces.front()->getWidth();
                return std::next(node);
            }
        }
        // A token that cannot be cut still goes on an empty line, even if it sticks out; otherwise
        // the reader would stay at the same place forever.
        if (firstOnLine) {
            width = used + drawWidth;
            return std::next(it);
        }
        width = used;
        return it;
    }
    width = used;
    return wordEnd;
}

// Example: a token of 10 characters, each 10 wide, with 70 used of 100. Three characters fill the
// line, the remaining 7 need 70 of the next one, and the result is two pieces. The first piece may
// be empty if nothing fits beside the text already there. The measurer must be set.
std::vector<std::shared_ptr<StyledToken>> StyledText::cutIntoLines(const StyledToken& token,
                                                                   int used, int maxWidth) {
    // The first piece fills the rest of this line, each further piece a whole line of the same
    // width; only the last keeps the token's kerning with its successor. Every piece but the
    // last reads as a word end, so that each following line takes one piece.
    TextFont font = getFont();
    StyledToken::setStyleToFont(font, token.getStyle());
    const kastr& text = token.getText();
    const int length = token.getLength();
    const int unitWidth = std::max(1, token.getWidth() / std::max(1, length));
    std::vector<std::shared_ptr<StyledToken>> pieces;
    int offset = 0;
    int consumed = 0; // the width of the pieces made
    while (offset < length) {
        const int left = length - offset;
        const auto sliceWidth = [&](int n) {
            if (n <= 0)
                return 0;
            if (fixedWidth)
                return n * measurer->getAverageCharWidth(font);
            return measurer->getTextExtent(text.substr(std::size_t(offset), std::size_t(n)), font)
                .width;
        };
        // The rest's width from the token's own measurement, never by measuring the rest.
        const int rest = token.getWidth() - consumed;
        int cut = left;
        if (used + rest > maxWidth) {
            cut = left > 1
                      ? fittingPrefix(text, offset, left, sliceWidth, used, maxWidth, unitWidth)
                      : 0;
            // On an empty line at least one whole character is taken, two units for a surrogate
            // pair, as the loop would not end otherwise. On a line already begun, 0 is allowed
            // once; `used` is 0 from then on.
            if (cut == 0 && (used == 0 || !pieces.empty()))
                cut = Utf16::isHighSurrogate(text[std::size_t(offset)]) && left > 1
                          ? 2
                          : 1; // at least one
        }
        auto piece =
            std::make_shared<StyledToken>(text.substr(std::size_t(offset), std::size_t(cut)));
        piece->setStyle(token.getStyle());
        piece->setBgColour(token.getBgColour());
        piece->setTextColour(token.getTextColour());
        // Each underline keeps its lane, so it runs on at the same height on the following lines.
        for (int lane = 0; lane < StyledToken::UNDERLINE_LANES; ++lane)
            if (token.getUlColours()[std::size_t(lane)].isSet())
                piece->addUlClr(lane, token.getUlColours()[std::size_t(lane)]);
        const bool last = offset + cut >= length;
        // The last piece takes what is left of the token's width instead of being measured, so the
        // widths of the pieces add up to the token's own. A negative remainder counts as 0.
        const int pieceWidth = cut == left ? std::max(0, rest) : sliceWidth(cut);
        piece->setSize(pieceWidth, token.getHeight());
        consumed += pieceWidth;
        piece->setKerning(last ? token.getKerning() : 0);
        // If a piece is itself cut again, its last part keeps the mark, so the text after it still
        // starts on a new line.
        piece->setLineCut(!last || token.isLineCut());
        pieces.push_back(std::move(piece));
        offset += cut;
        used = 0;
    }
    return pieces;
}

// Reads whole words from the cursor until the next would not fit, and leaves the cursor at the
// start of the next line. With a width of 100 and words of 60, 30 and 40, the line takes two words
// and is 90 wide. `size.height` only grows from the value passed in, while `size.width` is set.
// `cutWidth` is the width of a full line, so a first word of 90 on an indented line of 80 is not
// cut if that is 100. At the end of the tokens the pair is empty.
StyledText::IteratorPair StyledText::getLineAsIteratorPair(int maxWidth, CoreSize& size,
                                                           int cutWidth) {
    if (cutWidth < 0)
        cutWidth = maxWidth;
    const auto first = cursor;
    auto lineEnd = cursor;
    int x = 0;
    bool hasWord = false;
    while (cursor != tokens.end()) {
        const auto [wordStart, wordEnd] = getNextWordAsIteratorPair();
        const auto [w, h] = StyledToken::getDimensionOfTokens(wordStart, wordEnd, x);
        size.height = std::max(size.height, h);
        // The pieces of a cut token keep the lines they were cut for: a word ending on one
        // starts a line and ends it.
        const bool cutHere = wordStart != wordEnd && (*std::prev(wordEnd))->isLineCut();
        if (x + w > maxWidth || (hasWord && cutHere)) {
            if (hasWord) {
                cursor = wordStart;
                break;
            }
            if (x + w <= cutWidth) {
                // Wider than this (indented) line only: alone on it.
                x += w;
                lineEnd = wordEnd;
                break;
            }
            // A first word wider than a whole line is cut where the line ends, so that nothing
            // lies beyond the line's width.
            lineEnd = cutWideWord(wordStart, wordEnd, maxWidth, x);
            // Reading the word had moved the cursor behind it; it has to return to the first piece
            // left for the next line.
            cursor = lineEnd;
            break;
        }
        x += w;
        hasWord = true;
        lineEnd = wordEnd;
        if (cutHere)
            break;
    }
    size.width = x;
    return {first, lineEnd};
}

// Counts from where the cursor stands, so it has to be at the start for a position counted from
// the text's start. `getFixedWidthColumn` sees to that itself.
int StyledText::getInnerLineStartForInnerPos(int pos, int maxChars) {
    int column = 0;
    return walkFixedWidthLines(pos, maxChars, column);
}

int StyledText::getFixedWidthColumn(int pos, int maxChars) {
    resetCursor();
    int column = 0;
    walkFixedWidthLines(pos, maxChars, column);
    resetCursor();
    return column;
}

// Repeats the line breaking by counting characters. Returns the start of the line holding `pos`
// and sets its column there, both in shown characters. With 10 characters a line, words of 6 and 5
// and position 8, the second word wraps, so the line starts at 6 and the column is 2. A position
// past the end is counted from the last line's start.
int StyledText::walkFixedWidthLines(int pos, int maxChars, int& column) {
    maxChars = std::max(1, maxChars);
    int lineStart = 0;
    int fill = 0;
    while (cursor != tokens.end()) {
        const auto [first, end] = getNextWordAsIteratorPair();
        int shown = 0;
        const int real = getCharCountForTokens(first, end, shown);
        // A token can show more characters than it has in the document, so the position is moved
        // on by the difference to match the shown count.
        if (shown != real)
            pos += shown - real;
        if (fill + shown > maxChars && fill > 0) {
            lineStart += fill;
            fill = 0;
        }
        if (pos < lineStart + fill + shown) {
            // A word wider than a line fills whole lines, as the line reader cuts it.
            const int inWord = fill == 0 ? (pos - lineStart) / maxChars * maxChars : 0;
            column = pos - lineStart - inWord;
            return lineStart + inWord;
        }
        if (shown > maxChars) {
            // Subtracting 1 keeps an exactly full last line: a word of 20 at 10 a line leaves one
            // line behind it and 10 on the current one, not two lines and an empty one. A word of
            // 25 leaves two lines and 5.
            const int fullLines = (shown - 1) / maxChars;
            lineStart += fullLines * maxChars;
            fill = shown - fullLines * maxChars;
        } else {
            fill += shown;
        }
    }
    column = pos - lineStart;
    return lineStart;
}

// A position on the border of two tokens belongs to the second. One at or past the end gives the
// last token with that token's start, so a caret behind the text still finds one. With no tokens
// the result is null and `tokenStart` is left untouched.
std::shared_ptr<StyledToken> StyledText::getTokenOnCaret(int pos, int& tokenStart) const {
    if (tokens.empty())
        return nullptr;
    int s = 0;
    for (const auto& token : tokens) {
        const int h = token->getLength();
        if (pos >= s && pos < s + h) {
            tokenStart = s;
            return token;
        }
        s += h;
    }
    tokenStart = s - tokens.back()->getLength();
    return tokens.back();
}

// Returns the count in the document and sets `displayCount` to the count on screen, overwriting
// what was passed in. A person counts as at least 1, even with an empty display string.
int StyledText::getCharCountForTokens(Iterator first, Iterator end, int& displayCount) {
    int real = 0;
    displayCount = 0;
    for (auto it = first; it != end; ++it) {
        StyledToken& token = **it;
        real += token.getRealCharCount();
        if (token.hasTimeStamp())
            displayCount += static_cast<const TimestampToken&>(token).getDisplayLength();
        else if (token.hasPerson())
            displayCount += std::max(
                1,
                static_cast<int>(static_cast<const PersonToken&>(token).getDisplayString().size()));
        else
            displayCount += token.getVisibleCharCount();
    }
    return real;
}
