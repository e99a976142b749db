#pragma once

#include "editorcore/EditorTextMeasurer.h"
#include "utils/CoreColour.h"
#include "utils/kastr.h"

#include <array>
#include <cstddef>
#include <list>
#include <memory>
#include <utility>

/// The colour part of a style layer. An unset colour leaves that colour of the token alone.
struct clrStyle {
    CoreColour bgColour;
    CoreColour textColour;
    CoreColour ulColour;
};

/// The rendering of one token (text in its colours on a transparent background), made by the
/// editor window; the core only keeps and shares it.
class TokenImage {
public:
    virtual ~TokenImage() = default;
    virtual bool isValid() const = 0;
    /// The memory the rendering holds (0 when not known).
    virtual std::size_t getByteSize() const { return 0; }
};

class StyledToken;

/// Makes token images. Installed by the editor window; the core decides when one is made and
/// when an old one is shared.
class TokenRenderer {
public:
    virtual ~TokenRenderer() = default;
    /// The rendering of the token (width + 1 by height + 1) in the font; may return null. A
    /// timestamp's image shows its text in the configured notation and may be wider, when that
    /// text is (a fixed width gives it fewer cells).
    virtual std::shared_ptr<TokenImage> render(const StyledToken& token, const TextFont& font) = 0;
};

/// A short run of a block's text with one set of style bits, a background colour, a text
/// colour and up to ten underline colours (lanes), with its measurements: width, height, and
/// the kerning by which it overlaps its successor. A width of 0 means "not measured"; a token
/// that is exactly one tab stores width -1 (its width depends on where it stands).
class StyledToken {
public:
    static constexpr int UNDERLINE_LANES = 10;
    using UnderlineColours = std::array<CoreColour, UNDERLINE_LANES>;

    StyledToken() = default;
    explicit StyledToken(kastr text);
    /// Copies every field; the visible count starts as not yet known.
    StyledToken(const StyledToken& other);
    virtual ~StyledToken() = default;

    /// Same text and same style bits: what the measurement depends on.
    virtual bool hasSameRenderAttr(const StyledToken& other) const;
    /// Measures the token in the font: in fixed width the average character width times the
    /// visible count and the character height; otherwise the text's extent (-1 wide for a tab).
    virtual void calcAndSetWidth(EditorTextMeasurer& measurer, const TextFont& font,
                                 bool fixedWidth);
    virtual bool hasTimeStamp() const { return false; }
    virtual bool hasPerson() const { return false; }
    /// Same text, style bits, background, text colour and underline colours.
    virtual bool operator==(const StyledToken& other) const;
    virtual bool operator!=(const StyledToken& other) const { return !(*this == other); }
    /// Copies text, style, colours, measurements and image; the visible count becomes unknown.
    virtual StyledToken& operator=(const StyledToken& other);

    const kastr& getText() const { return text; }
    int getLength() const { return static_cast<int>(text.size()); }
    /// Replaces the text; the measurements are dropped.
    void resetText(kastr newText);
    /// Cuts the token at n: returns a new token with the text from n on and the same style bits
    /// and colours; this one keeps the first n code units (unmeasured). n is clamped to the
    /// text.
    std::shared_ptr<StyledToken> splitTokenOn(int n);

    int getVisibleCharCount();
    int getRealCharCount() const { return getLength(); }

    int getStyle() const { return style; }
    void addStyleBits(int bits) { style |= bits; }
    void setStyle(int bits) { style = bits; }
    const CoreColour& getBgColour() const { return bgColour; }
    const CoreColour& getTextColour() const { return textColour; }
    void setBgColour(const CoreColour& c) { bgColour = c; }
    void setTextColour(const CoreColour& c) { textColour = c; }
    const UnderlineColours& getUlColours() const { return ulColours; }
    /// Lane above 9: nothing, returns the lane. Lane 0..9: sets it, returns it. A negative
    /// lane: sets the first free lane and returns it, -1 when all ten are taken.
    int addUlClr(int lane, const CoreColour& colour);

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getKerning() const { return kerning; }
    void setSize(int w, int h) {
        width = w;
        height = h;
    }
    void setKerning(int k) { kerning = k; }
    const std::shared_ptr<TokenImage>& getCache() const { return cache; }
    void setCache(std::shared_ptr<TokenImage> image) { cache = std::move(image); }
    void clearCache() { cache.reset(); }

    /// The last code unit is one of the tokenizer's delimiters, or a line was cut after the
    /// token.
    bool isWordEnd() const;
    /// A piece of a token too wide for a line ends where its line ends.
    void setLineCut(bool value) { lineCut = value; }
    bool isLineCut() const { return lineCut; }
    /// The text is exactly one tab.
    bool isTab() const;
    /// At least two code units ending with a tab.
    bool endsOnTab() const;
    /// Same background and text colour.
    bool hasSameColourAttr(const StyledToken& other) const;

    /// The font takes the glyph-changing bits of the style (bold, italic, underlined,
    /// strikethrough).
    static void setStyleToFont(TextFont& font, int style);

    /// The drawn width of the first n code units: 0 for negative n or a tab token.
    int getWidthOnLength(EditorTextMeasurer& measurer, int n, const TextFont& font,
                         bool fixedWidth);
    /// The width of the first n code units measured on their own: what a line holds when the
    /// token is cut after them. 0 for n <= 0 or a tab token.
    int getPrefixWidth(EditorTextMeasurer& measurer, int n, const TextFont& font,
                       bool fixedWidth) const;
    /// The overlap with the next token when drawn side by side: 0 after a word end, for marker
    /// tokens, before a tab token and in fixed width; else measured in the font.
    void calcAndSetKerning(EditorTextMeasurer& measurer, const StyledToken& next,
                           const TextFont& font, bool fixedWidth);
    /// Has the renderer draw the token, unless it is empty, a speaker's label, a tab or
    /// unmeasured.
    void calcCache(TokenRenderer& renderer, const TextFont& font);

    using TokenList = std::list<std::shared_ptr<StyledToken>>;
    /// Width (sum of width minus kerning) and height (largest) of [first, end) starting at x;
    /// a tab token at the end of the span reaches to the next tab stop (every 60 pixels).
    static std::pair<int, int> getDimensionOfTokens(TokenList::const_iterator first,
                                                    TokenList::const_iterator end, int x);
    static int getCharCountOfTokens(const TokenList& list);

    static constexpr int TAB_STOP = 60;

protected:
    kastr text;
    int style = 0;
    CoreColour bgColour;
    CoreColour textColour;
    UnderlineColours ulColours{};
    std::shared_ptr<TokenImage> cache;
    int width = 0;
    int height = 0;
    int kerning = 0;
    int visibleCharCount = -1;
    bool lineCut = false;
};
