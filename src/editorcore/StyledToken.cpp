/*
 * Turns one run of text with its style and colours into the measurements and image that layout and
 * painting use. Order matters: the width is measured first, since the kerning and the image step
 * both read it. Kerning also needs the following token, because it is a property of the pair.
 * Replacing or splitting the text drops the measurements, so the token has to be measured again
 * before those steps. Copies share one image through a shared pointer instead of drawing it anew.
 */
#include "editorcore/StyledToken.h"

#include "data/StyleList.h"
#include "utils/Markers.h"
#include "utils/Tokenizer.h"

#include <algorithm>

StyledToken::StyledToken(kastr t) : text(std::move(t)) {}

StyledToken::StyledToken(const StyledToken& other)
    : text(other.text), style(other.style), bgColour(other.bgColour), textColour(other.textColour),
      ulColours(other.ulColours), cache(other.cache), width(other.width), height(other.height),
      kerning(other.kerning), lineCut(other.lineCut) {}

StyledToken& StyledToken::operator=(const StyledToken& other) {
    if (this == &other)
        return *this;
    text = other.text;
    style = other.style;
    bgColour = other.bgColour;
    textColour = other.textColour;
    ulColours = other.ulColours;
    width = other.width;
    height = other.height;
    kerning = other.kerning;
    lineCut = other.lineCut;
    cache = other.cache;
    visibleCharCount = -1;
    return *this;
}

bool StyledToken::hasSameRenderAttr(const StyledToken& other) const {
    return text == other.text && style == other.style;
}

bool StyledToken::hasSameColourAttr(const StyledToken& other) const {
    return bgColour == other.bgColour && textColour == other.textColour;
}

// Measurements, image and the line cut flag are left out, so a measured token equals an unmeasured
// one.
bool StyledToken::operator==(const StyledToken& other) const {
    return text == other.text && style == other.style && bgColour == other.bgColour &&
           textColour == other.textColour && ulColours == other.ulColours;
}

void StyledToken::resetText(kastr newText) {
    text = std::move(newText);
    width = 0;
    height = 0;
    kerning = 0;
    visibleCharCount = -1;
}

std::shared_ptr<StyledToken> StyledToken::splitTokenOn(int n) {
    const auto at = static_cast<std::size_t>(std::clamp(n, 0, getLength()));
    // The tail is copied out before resetText shortens this token. Splitting "hello" at 2 leaves
    // "he" here and returns "llo"; at 0 this token ends up empty.
    auto right = std::make_shared<StyledToken>(text.substr(at));
    right->style = style;
    right->bgColour = bgColour;
    right->textColour = textColour;
    right->ulColours = ulColours;
    // A line cut lies after the token's last character, so the flag moves to the right piece and
    // the left one no longer ends a line.
    right->lineCut = lineCut;
    lineCut = false;
    resetText(text.substr(0, at));
    return right;
}

int StyledToken::getVisibleCharCount() {
    if (visibleCharCount < 0)
        visibleCharCount = getLength();
    return visibleCharCount;
}

int StyledToken::addUlClr(int lane, const CoreColour& colour) {
    if (lane >= UNDERLINE_LANES)
        return lane;
    if (lane >= 0) {
        ulColours[static_cast<std::size_t>(lane)] = colour;
        return lane;
    }
    // With lanes 0 and 1 set, a negative lane puts the colour into lane 2 and returns 2.
    for (int i = 0; i < UNDERLINE_LANES; ++i) {
        if (!ulColours[static_cast<std::size_t>(i)].isSet()) {
            ulColours[static_cast<std::size_t>(i)] = colour;
            return i;
        }
    }
    return -1;
}

bool StyledToken::isWordEnd() const {
    return lineCut || (!text.empty() && Tokenizer::isDelimiter(text.back()));
}

bool StyledToken::isTab() const {
    return text.size() == 1 && text[0] == TAB_CHAR;
}

bool StyledToken::endsOnTab() const {
    return text.size() >= 2 && text.back() == TAB_CHAR;
}

void StyledToken::setStyleToFont(TextFont& font, int bits) {
    // Style bits that do not change glyphs are masked out; the font's other fields, such as its
    // zoom, stay as they were.
    font.style = bits & (STYLE_BOLD | STYLE_ITALIC | STYLE_UNDERLINE | STYLE_STRIKETHROUGH);
}

void StyledToken::calcAndSetWidth(EditorTextMeasurer& measurer, const TextFont& font,
                                  bool fixedWidth) {
    if (fixedWidth) {
        height = measurer.getCharHeight(font);
        width = measurer.getAverageCharWidth(font) * getVisibleCharCount();
        return;
    }
    const TextExtent extent = measurer.getTextExtent(text, font);
    width = isTab() ? -1 : extent.width;
    height = extent.height;
}

int StyledToken::getWidthOnLength(EditorTextMeasurer& measurer, int n, const TextFont& font,
                                  bool fixedWidth) {
    if (n < 0 || isTab())
        return 0;
    if (fixedWidth)
        return n * measurer.getAverageCharWidth(font);
    const auto at = static_cast<std::size_t>(std::min(n, getLength()));
    // Subtracting the rest from the full width keeps the kerning across position n in the result:
    // width 50 with a rest of 22 gives 28. The stored width must come from the same font.
    return width - measurer.getTextExtent(text.substr(at), font).width;
}

int StyledToken::getPrefixWidth(EditorTextMeasurer& measurer, int n, const TextFont& font,
                                bool fixedWidth) const {
    if (n <= 0 || isTab())
        return 0;
    if (fixedWidth)
        return n * measurer.getAverageCharWidth(font);
    const auto at = static_cast<std::size_t>(std::min(n, getLength()));
    return measurer.getTextExtent(text.substr(0, at), font).width;
}

void StyledToken::calcAndSetKerning(EditorTextMeasurer& measurer, const StyledToken& next,
                                    const TextFont& font, bool fixedWidth) {
    if (fixedWidth || isWordEnd() || hasTimeStamp() || hasPerson() || next.isTab()) {
        kerning = 0;
        return;
    }
    // The overlap is what the two texts lose when measured as one string: 30 and 20 apart but 48
    // together give 2. Both are measured in this token's font.
    kerning = width + measurer.getTextExtent(next.text, font).width -
              measurer.getTextExtent(text + next.text, font).width;
}

void StyledToken::calcCache(TokenRenderer& renderer, const TextFont& font) {
    // A speaker's label is drawn as it stands (its look follows the caret and the pointer);
    // a timestamp's image the renderer may make.
    if (text.empty() || hasPerson() || isTab() || width <= 0 || height <= 0)
        return;
    cache = renderer.render(*this, font);
}

std::pair<int, int> StyledToken::getDimensionOfTokens(TokenList::const_iterator first,
                                                      TokenList::const_iterator end, int x) {
    int sum = 0;
    int maxHeight = 0;
    for (auto it = first; it != end; ++it) {
        const StyledToken& token = **it;
        if (token.isTab() && std::next(it) == end) {
            // At x + sum = 75 the remainder is 15, so the tab adds 45 and ends at 120; exactly on
            // a stop it adds a full 60. The second modulo keeps the remainder non-negative for a
            // negative x.
            sum += TAB_STOP - ((x + sum) % TAB_STOP + TAB_STOP) % TAB_STOP;
            continue;
        }
        sum += token.width - token.kerning;
        maxHeight = std::max(maxHeight, token.height);
    }
    return {sum, maxHeight};
}

// Counts document code units, not the characters shown.
int StyledToken::getCharCountOfTokens(const TokenList& list) {
    int count = 0;
    for (const auto& token : list)
        count += token->getRealCharCount();
    return count;
}
