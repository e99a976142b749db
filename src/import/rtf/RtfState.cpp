/*
 * Turns hex and Unicode escapes into UTF-8 while tracking which font, and so which code page, is
 * active. The fonts taken in by addFonts give activateFont its code page, and evalHexChar uses
 * that page to pick a cached ICU converter. Double-byte characters and surrogate pairs arrive over
 * two calls, so the first half waits in a member until the second comes. saveState and
 * restoreState bracket a group, while the font table and the converters are shared by all groups.
 */
#include "import/rtf/RtfState.h"

#include "utils/Utf16.h"

#include <unicode/ucnv.h>
#include <utf8.h>

#include <array>
#include <iterator>
#include <optional>
#include <string_view>

namespace ka::rtf::parser {

namespace {

// The unchecked append does not validate, so a lone surrogate has to be replaced before it gets
// here, as evalUnicodeChar does.
std::string codePointToUtf8(unsigned cp) {
    std::string out;
    utf8::unchecked::append(cp, std::back_inserter(out));
    return out;
}

const std::string REPLACEMENT = "\xEF\xBF\xBD";

} // namespace

/// An open ICU converter with its lead-byte table and the decoded single bytes.
struct RtfState::Converter {
    // Takes ownership of cnv, which the destructor closes. A copied Converter would close it a
    // second time, so instances are held by unique_ptr.
    explicit Converter(UConverter* cnv) : cnv(cnv) {
        UErrorCode status = U_ZERO_ERROR;
        UBool starters[256] = {};
        ucnv_getStarters(cnv, starters, &status);
        // If the query fails, the table stays all false and every byte decodes on its own.
        if (U_SUCCESS(status))
            for (int i = 0; i < 256; ++i)
                leadBytes[static_cast<std::size_t>(i)] = starters[i] != 0;
    }
    ~Converter() { ucnv_close(cnv); }

    /// The bytes up to a zero byte, as UTF-8.
    std::string decode(const char* bytes, int length) {
        int n = 0;
        while (n < length && bytes[n] != 0)
            ++n;
        if (n == 0)
            return {};
        // Callers pass one or two bytes, so 16 units are ample.
        UChar buffer[16];
        UErrorCode status = U_ZERO_ERROR;
        ucnv_resetToUnicode(cnv);
        const int32_t count = ucnv_toUChars(cnv, buffer, 16, bytes, n, &status);
        if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
            return REPLACEMENT;
        const std::u16string_view units(buffer, static_cast<std::size_t>(count));
        std::string out;
        // The loop has no increment of its own: nextCodePoint advances i, by two units for a
        // surrogate pair.
        for (std::size_t i = 0; i < units.size();)
            out += codePointToUtf8(Utf16::nextCodePoint(units, i));
        return out;
    }

    /// A single byte that is no lead byte; decoded once per converter.
    const std::string& single(unsigned char byte) {
        // The optional tells "not decoded yet" from "decoded to empty text", which is the result
        // for byte 0.
        auto& slot = singles[byte];
        if (!slot) {
            const char c = static_cast<char>(byte);
            slot = decode(&c, 1);
        }
        return *slot;
    }

    UConverter* cnv;
    std::array<bool, 256> leadBytes{};
    std::array<std::optional<std::string>, 256> singles;
};

const std::map<int, int> RtfState::charsetCodepageMap = {
    {0, 1252},   {77, 10000}, {85, 10006}, {86, 10081}, {88, 10029}, {89, 10007}, {128, 932},
    {129, 949},  {134, 936},  {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255},
    {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {254, 437},  {255, 850}};

RtfState::RtfState() = default;
RtfState::~RtfState() = default;

void RtfState::evalControl(const std::string& word, int param) {
    if (word == "uc")
        unicodeCount_ = param;
    else if (word == "f")
        activateFont(param);
    else if (word == "ansicpg")
        declaredCodepage_ = true;
}

void RtfState::saveState() {
    stateStack_.push_back({unicodeCount_, codepage_, highSurrogate_});
}

// Ends the effect of a font change with its group: if 1252 was saved and a font of code page 932
// was activated since, codepage_ is 1252 again.
void RtfState::restoreState() {
    if (stateStack_.empty())
        return;
    const RtfStateData& top = stateStack_.back();
    unicodeCount_ = top.unicodeCount;
    codepage_ = top.codepage;
    highSurrogate_ = top.highSurrogate;
    stateStack_.pop_back();
}

void RtfState::discardSavedState() {
    if (!stateStack_.empty())
        stateStack_.pop_back();
}

void RtfState::addFonts(std::vector<Font> fonts) {
    for (Font& font : fonts) {
        if (fonts_.count(font.number))
            continue;
        // The entry's own code page takes precedence over the charset. Charset 128 without one
        // becomes 932; an unlisted charset leaves 0, which sends bytes to the windows-1252
        // fallback.
        if (font.codepage == 0)
            font.codepage = getCpForCharset(font.charset);
        fonts_.emplace(font.number, font);
    }
}

void RtfState::activateFont(int number) {
    auto it = fonts_.find(number);
    // This entry skips the charset lookup, so codepage_ becomes 0 although charset 0 would map to
    // 1252.
    if (it == fonts_.end())
        it = fonts_.emplace(number, Font{number, 0, 0}).first;
    codepage_ = it->second.codepage;
}

int RtfState::getCpForCharset(int charset) {
    const auto it = charsetCodepageMap.find(charset);
    return it == charsetCodepageMap.end() ? 0 : it->second;
}

// A failed open is cached as null, so ICU is asked only once per code page. The returned pointer
// stays owned by converters_.
RtfState::Converter* RtfState::converterFor(int codepage) {
    auto it = converters_.find(codepage);
    if (it == converters_.end()) {
        std::unique_ptr<Converter> converter;
        if (codepage != 0) {
            UErrorCode status = U_ZERO_ERROR;
            const std::string name = "windows-" + std::to_string(codepage);
            UConverter* cnv = ucnv_open(name.c_str(), &status);
            if (U_SUCCESS(status) && cnv)
                converter = std::make_unique<Converter>(cnv);
        }
        it = converters_.emplace(codepage, std::move(converter)).first;
    }
    return it->second.get();
}

// In code page 932 the byte 0x82 is a lead byte: it is kept in leadByte_ and the call returns
// empty text. The next call, with 0xA0, decodes both bytes together as U+3042.
std::string RtfState::evalHexChar(int byte) {
    Converter* converter = converterFor(codepage_);
    const auto b = static_cast<unsigned char>(byte);
    if (!converter) {
        // No converter for the code page: never the platform's default (UTF-8 on Linux).
        if (!fallback_) {
            UErrorCode status = U_ZERO_ERROR;
            UConverter* cnv = ucnv_open("windows-1252", &status);
            if (U_FAILURE(status) || !cnv)
                return REPLACEMENT;
            fallback_ = std::make_unique<Converter>(cnv);
        }
        // Only the path with a converter sets leadByte_, so a byte waiting here came from an
        // earlier code page. Both bytes then decode as windows-1252.
        if (leadByte_ != 0) {
            const char bytes[2] = {static_cast<char>(leadByte_), static_cast<char>(b)};
            leadByte_ = 0;
            return fallback_->decode(bytes, 2);
        }
        return fallback_->single(b);
    }
    // Tested before the lead-byte table because a trail byte can have a value that is also a lead
    // byte.
    if (leadByte_ != 0) {
        const char bytes[2] = {static_cast<char>(leadByte_), static_cast<char>(b)};
        leadByte_ = 0;
        return converter->decode(bytes, 2);
    }
    if (converter->leadBytes[b]) {
        leadByte_ = b;
        return {};
    }
    return converter->single(b);
}

bool RtfState::dropPendingSurrogate() {
    const bool pending = highSurrogate_ != -1;
    highSurrogate_ = -1;
    return pending;
}

// Example: -10179 becomes 0xD83D, a high surrogate, which is stored while empty text is returned.
// The next call, -8704, becomes 0xDE00 and completes the pair as U+1F600.
std::string RtfState::evalUnicodeChar(int number) {
    // A number out of range also ends a waiting high surrogate, which gives two replacement
    // characters in a row.
    if (number < -32768 || number > 65535)
        return (dropPendingSurrogate() ? REPLACEMENT : std::string()) + REPLACEMENT;
    const unsigned u = static_cast<unsigned>(number) & 0xFFFFu;
    std::string prefix;
    const auto unit = static_cast<char16_t>(u);
    if (highSurrogate_ != -1) {
        const auto high = static_cast<char16_t>(highSurrogate_);
        highSurrogate_ = -1;
        if (Utf16::isLowSurrogate(unit))
            return codePointToUtf8(Utf16::combine(high, unit));
        // The waiting half stays unpaired and is replaced ahead of the current unit. If that unit
        // is itself a high surrogate, it starts a new wait below.
        prefix = REPLACEMENT;
    }
    if (Utf16::isHighSurrogate(unit)) {
        highSurrogate_ = static_cast<int>(u);
        return prefix;
    }
    if (Utf16::isLowSurrogate(unit))
        return prefix + REPLACEMENT;
    return prefix + codePointToUtf8(u);
}

} // namespace ka::rtf::parser
