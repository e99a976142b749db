#pragma once

#include "editorcore/EditorTextMeasurer.h"
#include "editorcore/Geometry.h"
#include "editorcore/StyledToken.h"
#include "utils/Range.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class Document;
class Text;

/// A block's text as an ordered list of styled tokens. The token texts, concatenated, are the
/// document range the styled text was built from, so a token's inner position (relative to the
/// block start) is the sum of the lengths before it. Style layers are painted on with
/// `addStyle`; `setContent` takes over a freshly built text while reusing the measurements and
/// images of this one; the line readers break the tokens into inner lines.
///
/// Tokens are shared between copies of a styled text; a token is changed only while the text
/// being built owns it. The measurer stands for the block's font: it is not owned and must
/// outlive the text. GUI thread.
class StyledText {
public:
    using TokenList = StyledToken::TokenList;
    using Iterator = TokenList::const_iterator;
    using IteratorPair = std::pair<Iterator, Iterator>;

    StyledText() = default;
    /// Tokenizes the document's content over the range (cut at the content's end). In a `Text`
    /// a timestamp marker becomes a timestamp token of the display timestamp stored at its
    /// position and a speaker marker covered by a speaker range a person token; every other
    /// token, and every token of another kind of document, is plain.
    StyledText(const Document* document, const Range& range, EditorTextMeasurer* measurer,
               bool fixedWidth, double zoom);
    StyledText(const StyledText& other);
    StyledText& operator=(const StyledText& other);

    /// Paints a layer onto the inner range [start, start + length): tokens are split at its
    /// bounds (a bound between the halves of a surrogate pair moves outwards, so that the
    /// character stays in one token and the layer covers it whole), the style bits are or'ed in,
    /// set colours replace the tokens' colours, and a set underline colour goes into the lowest
    /// lane free over the whole range (none when all ten are taken). A length of 0 paints nothing.
    void addStyle(int start, int length, int style, const clrStyle& colours);
    /// The lowest underline lane that is free in every token meeting the range; 10 when none
    /// is; 0 for an empty text.
    int getFreeUlLine(int start, int length) const;

    /// Takes over the tokens of the source, reusing the measurements and images of this text's
    /// tokens where text and style match (and the colours, for an image); measures the rest,
    /// and with a renderer (a paint) draws the missing images. The tokens of the last paint
    /// stay at hand through the layouts after it, so that the next paint finds the pieces its
    /// layers cut and their images again: after an edit only the changed tokens are measured
    /// and drawn anew. Another zoom, measurer or fixed-width flag drops what this text held
    /// first.
    void setContent(const StyledText& source, TokenRenderer* renderer = nullptr);
    /// Every token takes width, height and image from the first token of the other text with
    /// the same render attributes, when zoom and measurer are the same.
    void reuseContentFrom(const StyledText& other);
    /// Replaces the timestamp of every timestamp token whose display timestamp in the text
    /// changed, and measures it. blockStart is the document position of the first token.
    /// Whether a token changed.
    bool refreshTimestamps(const Text* text, int blockStart);

    double getZoom() const { return zoom; }
    EditorTextMeasurer* getMeasurer() const { return measurer; }
    bool isFixedWidth() const { return fixedWidth; }
    /// The base font at the text's zoom.
    TextFont getFont() const { return TextFont{0, zoom}; }
    bool empty() const { return tokens.empty(); }
    int getLength() const;
    kastr getText() const;
    void clearCache();
    /// The tokens come from a paint (their images made) and no layout replaced them since.
    bool isPainted() const { return fromPaint; }
    /// The memory of the distinct token images the text shows: those of its tokens, or, laid
    /// out since its last paint, those of that paint's tokens.
    std::size_t getImageBytes() const;
    /// Tokens or the last paint's tokens may hold images (false only when none does): what
    /// `clearCache` would free.
    bool holdsImages() const { return withImages; }
    /// An empty text (a block split off another) takes the other's painted tokens, at its zoom
    /// and measurer, as the ones its first measuring and paint reuse: the moved words keep their
    /// sizes and images. Nothing when this text has tokens.
    void seedPaintedFrom(const StyledText& other);
    const TokenList& getTokens() const { return tokens; }
    /// Same number of tokens and none unequal by the tokens' own comparison (marker tokens
    /// compare by marker, style and colours).
    bool operator==(const StyledText& other) const;

    // --- sequential reading -----------------------------------------------------------------
    void resetCursor() { cursor = tokens.begin(); }
    Iterator getCursor() const { return cursor; }
    void setCursor(Iterator it) { cursor = it; }
    bool hasMoreTokens() const { return cursor != tokens.end(); }
    /// The token at the cursor, which advances; null at the end.
    std::shared_ptr<StyledToken> getNextToken();
    /// From the cursor up to and including the first word end (or to the end); the cursor moves
    /// past it.
    IteratorPair getNextWordAsIteratorPair();
    std::vector<std::shared_ptr<StyledToken>> getNextWord();
    /// The next inner line from the cursor: whole words while they fit the width. A first word
    /// wider than cutWidth (-1: the line's width) is cut at the last character boundary that
    /// fits the line (at least one character stays; markers and tabs are never cut): its token
    /// is replaced in this text by measured pieces, one a line, which keep their lines in later
    /// readings. A first word wider than the line but not than cutWidth stays alone on it.
    /// size receives the line's width and the largest height met, including that of a word put
    /// back.
    IteratorPair getLineAsIteratorPair(int maxWidth, CoreSize& size, int cutWidth = -1);
    /// In fixed width: the inner start (in display positions) of the line of maxChars cells
    /// that holds the inner position, reading words from the cursor; marker tokens shift the
    /// position by the difference of shown and document characters.
    /// A word wider than a line starts a line of its own and fills whole lines, as the line
    /// reader cuts it.
    int getInnerLineStartForInnerPos(int pos, int maxChars);
    /// In fixed width: the cell of the inner position in its line of maxChars cells, counted
    /// from the text's start by the same rule (maxChars when a full line ends there).
    int getFixedWidthColumn(int pos, int maxChars);

    /// The token whose span holds the inner position, its inner start in tokenStart; at or
    /// past the end and for a negative position the last token. Null for an empty text, which
    /// leaves tokenStart untouched.
    std::shared_ptr<StyledToken> getTokenOnCaret(int pos, int& tokenStart) const;
    /// The document characters of [first, end); displayCount receives the characters they
    /// show (a timestamp its shown text, 12 when empty; a person label at least 1).
    static int getCharCountForTokens(Iterator first, Iterator end, int& displayCount);

private:
    /// The inner position, or where it lies between the halves of a surrogate pair the pair's
    /// start (after: its end).
    int wholeCharacterBorder(int pos, bool after) const;
    /// Cuts the word [wordStart, wordEnd) at the line's width; returns where the next line
    /// starts, width the width kept on the line.
    int walkFixedWidthLines(int pos, int maxChars, int& column);
    Iterator cutWideWord(Iterator wordStart, Iterator wordEnd, int maxWidth, int& width);
    /// The token cut into pieces that fit: the first behind used pixels, the others alone on a
    /// line of maxWidth. The first piece may be empty when nothing fits behind used.
    std::vector<std::shared_ptr<StyledToken>> cutIntoLines(const StyledToken& token, int used,
                                                           int maxWidth);
    void measureToken(StyledToken& token, Iterator next, const TextFont& font,
                      TokenRenderer* renderer);

    /// A token of the last paint's with the token's text and style, one with its colours and a
    /// valid image first; null when none.
    const StyledToken* findPainted(const StyledToken& token);

    EditorTextMeasurer* measurer = nullptr;
    TokenList tokens;
    /// The tokens of the last paint, while layouts replaced them (not copied with the text).
    TokenList painted;
    /// The painted tokens by text, built when first asked during a `setContent`.
    std::unordered_multimap<std::u16string_view, const StyledToken*> paintedByText;
    /// The tokens come from a paint.
    bool fromPaint = false;
    /// `painted` was given by `seedPaintedFrom` to a text still empty.
    bool seeded = false;
    Iterator cursor = tokens.end();
    double zoom = 1.0;
    bool fixedWidth = false;
    /// Some token of `tokens` or `painted` may hold an image.
    bool withImages = false;
};
