#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ka::rtf::parser {

/// One entry of an RTF font table.
struct Font {
    int number = 0;
    int codepage = 0; ///< "\cpg", 0 when the entry has none
    int charset = 0;  ///< "\fcharset", 0 when the entry has none
};

/// The group-scoped part of the parser state.
struct RtfStateData {
    int unicodeCount;
    int codepage;
    int highSurrogate;
};

/// Everything of an RTF parse that is not document content: the Unicode skip count, the code
/// page of the active font, the font table, pending halves of surrogate pairs and double-byte
/// characters, and the saved group-scoped values. Turns hex escapes, Unicode escapes and raw
/// 8-bit text into UTF-8. Belongs to one parse on one thread; never throws apart from memory
/// exhaustion.
///
/// Code pages are reached through ICU converters named "windows-<code page>", opened once per
/// code page and parse. Where no converter exists (code page 0 or one ICU does not know), bytes
/// decode as windows-1252, whatever the platform's default code page.
class RtfState {
public:
    RtfState();
    ~RtfState();
    RtfState(const RtfState&) = delete;
    RtfState& operator=(const RtfState&) = delete;

    /// "uc" sets the skip count, "f" activates a font, "ansicpg" records that the document
    /// declares its code page; every other word changes nothing.
    void evalControl(const std::string& word, int param);
    int getUnicodeCount() const { return unicodeCount_; }
    int getCodepage() const { return codepage_; }
    /// Whether the document declared a code page with "ansicpg" so far.
    bool hasDeclaredCodepage() const { return declaredCodepage_; }

    void saveState();
    /// Nothing happens without a saved entry.
    void restoreState();
    /// Drops the newest saved entry without applying it (a group that did not match).
    void discardSavedState();
    std::size_t getSavedStateDepth() const { return stateStack_.size(); }

    /// The first entry of a number wins; a font without its own code page gets its charset's.
    void addFonts(std::vector<Font> fonts);
    /// An unknown number is entered with code page 0.
    void activateFont(int number);
    /// The Windows code page of a font charset; 0 for a charset without one.
    static int getCpForCharset(int charset);
    static const std::map<int, int> charsetCodepageMap;
    const std::map<int, Font>& getFonts() const { return fonts_; }

    /// One byte (0..255) in the active code page; empty while a lead byte waits for its trail.
    std::string evalHexChar(int byte);
    /// One UTF-16 code unit (a value of -32768..65535, negative ones counting from 65536); empty
    /// while a high surrogate waits for the low one, which must be the very next escape.
    /// Unpaired surrogates and values outside the range become U+FFFD.
    std::string evalUnicodeChar(int number);
    /// Ends a high surrogate that waits for its low one: true when one waited (it stands for
    /// U+FFFD then). Called before anything but a Unicode escape goes into the text.
    bool dropPendingSurrogate();

private:
    struct Converter;
    Converter* converterFor(int codepage);

    int unicodeCount_ = 1;
    int codepage_ = 1252;
    int highSurrogate_ = -1;
    std::deque<RtfStateData> stateStack_;
    int leadByte_ = 0;
    std::map<int, Font> fonts_;
    bool declaredCodepage_ = false;
    std::map<int, std::unique_ptr<Converter>> converters_;
    std::unique_ptr<Converter> fallback_;
};

} // namespace ka::rtf::parser
