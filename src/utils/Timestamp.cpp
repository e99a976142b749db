#include "utils/Timestamp.h"

#include "utils/Converter.h"
#include "utils/Utf16.h"

#include <boost/lexical_cast.hpp>
#include <boost/regex/icu.hpp>

#include <unicode/uchar.h>
#include <utf8.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>
#include <typeinfo>

const Timestamp Timestamp::NULL_TIMESTAMP;

namespace {

constexpr int PREVIEW_MILLIS = 9296700;
const wxString ISO_FORMAT = "00:00:00,000";

bool isDigit(kachar c) {
    return c >= u'0' && c <= u'9';
}

// Punctuation for the recognition patterns: the Unicode punctuation categories plus the ASCII
// symbols a C library counts as punctuation. U+2011 (non-breaking hyphen) is one of them.
#define KA_PUNCT u"[[:punct:]$+<=>^`|~\u2011]"
#define KA_DIGIT u"[0-9]"

struct RecognitionPatterns {
    boost::u32regex tsRegex1;
    boost::u32regex tsRegex2;
    boost::u32regex tsRegex3;
    boost::u32regex sameSeparatorThreeTupleRegex;
    boost::u32regex search;
    boost::u32regex threeGroups;
    boost::u32regex sameSeparator;
    boost::u32regex twoGroups;
    boost::u32regex wrappedTwoGroups;

    static boost::u32regex make(const char16_t* pattern) {
        return boost::make_u32regex(reinterpret_cast<const UChar*>(pattern));
    }

    RecognitionPatterns()
        : tsRegex1(make(
              KA_PUNCT u"?(" KA_DIGIT u"{1,2}" KA_PUNCT u"){2}" KA_DIGIT u"{1,3}" KA_PUNCT u"?")),
          tsRegex2(make(KA_PUNCT u"?" KA_DIGIT u"{1,2}"
                                 u"(" KA_PUNCT u")" KA_DIGIT u"{1,2}"
                                 u"\\"
                                 u"1" KA_DIGIT u"{1,"
                                 u"3"
                                 u"}" KA_PUNCT u"?")),
          tsRegex3(make(
              KA_PUNCT u"?(" KA_DIGIT u"{1,2}" KA_PUNCT u")" KA_DIGIT u"{1,2}?" KA_PUNCT u"?")),
          sameSeparatorThreeTupleRegex(make(KA_PUNCT u"?"
                                                     u"(" KA_DIGIT u"{1,2})"
                                                     u"(" KA_PUNCT u")"
                                                     u"(" KA_DIGIT u"{1,2})"
                                                     u"\\2"
                                                     u"(" KA_DIGIT u"{1,3}"
                                                     u")" KA_PUNCT u"?")),
          search(make(u"(" KA_PUNCT u"?"
                      u")" KA_DIGIT u"{1,2}"
                      u"(" KA_PUNCT u")"
                      u"(" KA_DIGIT u"{1,2}\\2){0,"
                      u"1"
                      u"}" KA_DIGIT u"{1,2}"
                      u"(" KA_PUNCT KA_DIGIT u"{1,3})?\\1")),
          threeGroups(make(
              KA_PUNCT u"?(" KA_DIGIT u"{1,2}" KA_PUNCT u"){2}" KA_DIGIT u"{1,3}" KA_PUNCT u"?")),
          sameSeparator(make(KA_PUNCT u"?" KA_DIGIT u"{1,2}"
                                      u"(" KA_PUNCT u")" KA_DIGIT u"{1,2}"
                                      u"\\"
                                      u"1" KA_DIGIT u"{1,"
                                      u"3"
                                      u"}" KA_PUNCT u"?")),
          twoGroups(make(KA_PUNCT u"?" KA_DIGIT u"{1,2}" KA_PUNCT KA_DIGIT u"{1,3}" KA_PUNCT u"?")),
          wrappedTwoGroups(
              make(u"(" KA_PUNCT u")(" KA_DIGIT u"{1,2}" KA_PUNCT u")" KA_DIGIT u"{1,2}\\1")) {}
};

#undef KA_PUNCT
#undef KA_DIGIT

const RecognitionPatterns& patterns() {
    static const RecognitionPatterns compiled;
    return compiled;
}

// Boost's UTF-16 iterators throw on an unpaired surrogate. Replacing each one by U+FFFD keeps
// every position and gives the patterns valid text to work on; U+FFFD is neither a digit nor
// punctuation, so the recognition result is the same.
kastr withPairedSurrogates(kastr::const_iterator begin, kastr::const_iterator end) {
    kastr text(begin, end);
    for (size_t i = 0; i < text.size(); ++i) {
        const kachar c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            text[i] = u'\uFFFD';
        }
    }
    return text;
}

bool matches(const kastr& text, const boost::u32regex& re) {
    return boost::u32regex_match(text.begin(), text.end(), re);
}

[[noreturn]] void throwDoesNotFitInt() {
    throw boost::bad_lexical_cast(typeid(kastr), typeid(int));
}

// Strict decimal conversion of a run of ASCII digits to int; throws like boost::lexical_cast
// when the value does not fit.
int digitsToInt(kastr::const_iterator first, kastr::const_iterator last) {
    long long value = 0;
    for (auto it = first; it != last; ++it) {
        value = value * 10 + (*it - u'0');
        if (value > std::numeric_limits<int>::max())
            throwDoesNotFitInt();
    }
    return static_cast<int>(value);
}

std::mutex& readerMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<const Timestamp::FormatPreferenceReader>& readerSlot() {
    static std::shared_ptr<const Timestamp::FormatPreferenceReader> slot;
    return slot;
}

/// Appends the value as printf's "%0<width>ld" writes it: at least width characters, zeros
/// padded after a minus sign (ASCII digits and '-' only).
template <class Out> void appendPrinted(Out& out, long value, int width) {
    using Unit = typename Out::value_type;
    if (value >= 0 && value < 1000 && width <= 3) {
        // The usual case (minutes, seconds, milliseconds) without a division loop.
        const int v = static_cast<int>(value);
        const int digits = std::max(v >= 100 ? 3 : v >= 10 ? 2 : 1, width);
        const Unit units[3] = {static_cast<Unit>('0' + v / 100),
                               static_cast<Unit>('0' + v / 10 % 10),
                               static_cast<Unit>('0' + v % 10)};
        out.append(units + 3 - digits, units + 3);
        return;
    }
    Unit units[32];
    Unit* const end = units + sizeof units / sizeof units[0];
    Unit* first = end;
    unsigned long magnitude =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        *--first = static_cast<Unit>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    for (int pad = width - static_cast<int>(end - first) - (value < 0 ? 1 : 0); pad > 0; --pad)
        *--first = Unit('0');
    if (value < 0)
        *--first = Unit('-');
    out.append(first, end);
}

/// Where `Timestamp::Notation::writeUtf8` writes: a cursor into room the caller made.
struct Utf8Cursor {
    using value_type = char;
    char* at;
    void append(const char* first, const char* last) {
        while (first != last)
            *at++ = *first++;
    }
    Utf8Cursor& operator+=(char c) {
        *at++ = c;
        return *this;
    }
};

/// Writes a character of a pattern as UTF-8 the way its UTF-16 form is written out: U+FFFD
/// for a value beyond U+10FFFF, nothing for a surrogate code point (a lone half).
char* appendUtf8(char* to, char32_t c) {
    if (c >= 0xD800 && c <= 0xDFFF)
        return to;
    return utf8::unchecked::append(c > 0x10FFFF ? char32_t(0xFFFD) : c, to);
}

/// "00" to "99", two bytes each.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233"
    "34353637383940414243444546474849505152535455565758596061626364656667"
    "6869707172737475767778798081828384858687888990919293949596979899";

/// The most characters `appendPrinted` writes: a sign and the digits of any long.
constexpr std::size_t kMaxPrinted = 21;

/// Appends the comma form "HH:MM:SS,mmm" (see getIsoString).
template <class Out> void appendIso(Out& out, int value) {
    using Unit = typename Out::value_type;
    if (value < 0)
        value = 0;
    appendPrinted(out, value / 3600000, 2);
    out += Unit(':');
    appendPrinted(out, (value / 60000) % 60, 2);
    out += Unit(':');
    appendPrinted(out, (value / 1000) % 60, 2);
    out += Unit(',');
    appendPrinted(out, value % 1000, 3);
}

} // namespace

Timestamp::Timestamp(long value) : millis(static_cast<int>(value)), size{-1, -1} {
    setFormat(getConfiguredFormat());
}

void Timestamp::setFormat(const wxString& format) {
    wxString formatted = millisToString(format);
    if (formatted.empty()) {
        text.reset();
        return;
    }
    // Timestamps made one after another mostly show one text (every word of a second in a
    // format of seconds), so the last text made on this thread is shared when it is equal: a
    // long transcript's word times cost no text each. The texts are never changed in place.
    thread_local std::shared_ptr<const wxString> last;
    if (last && *last == formatted) {
        text = last;
        return;
    }
    auto shared = std::make_shared<wxString>();
    shared->swap(formatted);
    text = std::move(shared);
    last = text;
}

wxString Timestamp::millisToString(const wxString& format) const {
    return formatMillis(millis, format);
}

wxString Timestamp::formatMillis(int value, const wxString& format) {
    return Notation(format).format(value);
}

// The pattern is read once into runs of one character each. Each run of a placeholder letter
// is taken in its longest placeholders first (a run of five H is HH, HH, H), which is what
// replacing every longer placeholder before the shorter ones does, since the printed values
// hold only digits and '-' and so never form a placeholder themselves. Timestamps are formatted
// by the thousand when a transcript is copied or exported: this spares the string rebuilt per
// placeholder and the pattern read per value.
Timestamp::Notation::Notation(const wxString& format) : iso_(format == ISO_FORMAT) {
    if (iso_) {
        maxUtf8_ = 4 * kMaxPrinted + 3;
        addField(Field::HOURS, 2);
        addLiteral(U':', 1);
        addField(Field::MINUTES, 2);
        addLiteral(U':', 1);
        addField(Field::SECONDS, 2);
        addLiteral(U',', 1);
        addField(Field::MILLIS, 3);
        layOutShape();
        return;
    }
    const std::wstring pattern = format.ToStdWstring();
    runs_.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size();) {
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == pattern[i])
            ++run;
        const auto character = static_cast<char32_t>(pattern[i]);
        runs_.push_back({character, run});
        // Printed values per placeholder run as `appendInto` writes them, four bytes per
        // copied character.
        switch (character) {
        case U'H':
        case U'M':
        case U'S': {
            maxUtf8_ += (run / 2 + run % 2) * kMaxPrinted;
            const Field::Kind kind = character == U'H'   ? Field::HOURS
                                     : character == U'M' ? Field::MINUTES
                                                         : Field::SECONDS;
            for (std::size_t k = 0; k < run / 2; ++k)
                addField(kind, 2);
            if (run % 2)
                addField(kind, 1);
            break;
        }
        case U'm':
            maxUtf8_ += (run / 3 + (run % 3 != 0 ? 1 : 0)) * kMaxPrinted;
            for (std::size_t k = 0; k < run / 3; ++k)
                addField(Field::MILLIS, 3);
            if (run % 3 == 2)
                addField(Field::CENTIS, 2);
            else if (run % 3 == 1)
                addField(Field::DECIS, 1);
            break;
        case U'f':
            maxUtf8_ += run * kMaxPrinted;
            for (std::size_t k = 0; k < run; ++k)
                addField(Field::FRAMES, 1);
            break;
        default:
            maxUtf8_ += run * 4;
            addLiteral(character, run);
        }
        i += run;
    }
    layOutShape();
}

void Timestamp::Notation::layOutShape() {
    std::string shape;
    std::vector<Slot> slots;
    for (const Field& field : fields_) {
        if (field.kind == Field::LITERAL) {
            shape.append(literals_, field.offset, field.length);
        } else {
            slots.push_back({field.kind, field.width, static_cast<std::uint16_t>(shape.size())});
            shape.append(field.width, '0');
        }
    }
    // Written with one 16-byte copy: the shape must fit, and so must the copy into the room
    // the caller makes.
    if (shape.size() > 16 || maxUtf8_ < 16)
        return;
    shapeLength_ = shape.size();
    shape.resize(16, '\0');
    shape_ = std::move(shape);
    slots_ = std::move(slots);
}

void Timestamp::Notation::addField(Field::Kind kind, int width) {
    fields_.push_back({kind, static_cast<std::uint8_t>(width), 0, 0});
}

void Timestamp::Notation::addLiteral(char32_t character, std::size_t count) {
    const std::size_t offset = literals_.size();
    char bytes[4];
    const auto length = static_cast<std::size_t>(appendUtf8(bytes, character) - bytes);
    for (std::size_t k = 0; k < count; ++k)
        literals_.append(bytes, length);
    // Next to a literal of the same kind, one copy writes both.
    if (!fields_.empty() && fields_.back().kind == Field::LITERAL)
        fields_.back().length += static_cast<std::uint32_t>(literals_.size() - offset);
    else
        fields_.push_back({Field::LITERAL, 0, static_cast<std::uint32_t>(offset),
                           static_cast<std::uint32_t>(literals_.size() - offset)});
}

template <class Out> void Timestamp::Notation::appendInto(Out& out, int value) const {
    const long v = value;
    const long ms = v % 1000;
    for (const Run& r : runs_) {
        switch (r.character) {
        case U'H':
        case U'M':
        case U'S': {
            const long unit = r.character == U'H'   ? v / 3600000
                              : r.character == U'M' ? (v / 60000) % 60
                                                    : (v / 1000) % 60;
            for (std::size_t k = 0; k < r.length / 2; ++k)
                appendPrinted(out, unit, 2);
            if (r.length % 2)
                appendPrinted(out, unit, 1);
            break;
        }
        case U'm':
            for (std::size_t k = 0; k < r.length / 3; ++k)
                appendPrinted(out, ms, 3);
            if (r.length % 3 == 2)
                appendPrinted(out, ms / 10, 2);
            else if (r.length % 3 == 1)
                appendPrinted(out, ms / 100, 1);
            break;
        case U'f':
            for (std::size_t k = 0; k < r.length; ++k)
                appendPrinted(out, ms / 40, 1);
            break;
        default:
            for (std::size_t k = 0; k < r.length; ++k) {
                if constexpr (std::is_same_v<Out, std::u16string>)
                    Utf16::append(out, r.character);
                else if constexpr (std::is_same_v<Out, Utf8Cursor>)
                    out.at = appendUtf8(out.at, r.character);
                else
                    out += static_cast<typename Out::value_type>(r.character);
            }
            break;
        }
    }
}

void Timestamp::Notation::appendTo(kastr& out, int millis) const {
    if (iso_)
        appendIso(out, millis);
    else
        appendInto(out, millis);
}

// Timestamps are written by the thousand into exports: the pattern's steps are laid out once,
// literals as their bytes, and the usual values of up to three digits go without a loop.
char* Timestamp::Notation::writeUtf8(char* to, int millis) const {
    if (iso_ && millis < 0)
        millis = 0;
    const long v = millis;
    const long ms = v % 1000;
    // Every value a field may print, by kind: a lookup instead of a branch per field.
    const long values[] = {0,  v / 3600000, (v / 60000) % 60, (v / 1000) % 60,
                           ms, ms / 10,     ms / 100,         ms / 40};
    // The usual case: every value has exactly its least digits, so the text is the shape with
    // the digits put in.
    if (!shape_.empty()) {
        static constexpr long kLimit[] = {1, 10, 100, 1000};
        bool fits = true;
        for (const Slot& slot : slots_) {
            const long value = values[slot.kind];
            fits &= (value >= 0) & (value < kLimit[slot.width]);
        }
        if (fits) {
            std::memcpy(to, shape_.data(), 16);
            for (const Slot& slot : slots_) {
                const long value = values[slot.kind];
                char* const at = to + slot.offset;
                if (slot.width == 2) {
                    std::memcpy(at, kDigitPairs + 2 * value, 2);
                } else if (slot.width == 1) {
                    *at = static_cast<char>('0' + value);
                } else {
                    *at = static_cast<char>('0' + value / 100);
                    std::memcpy(at + 1, kDigitPairs + 2 * (value % 100), 2);
                }
            }
            return to + shapeLength_;
        }
    }
    for (const Field& field : fields_) {
        if (field.kind == Field::LITERAL) {
            // Literals are a byte or two: a loop, not a call.
            for (std::uint32_t k = 0; k < field.length; ++k)
                *to++ = literals_[field.offset + k];
            continue;
        }
        const long value = values[field.kind];
        if (value >= 0 && value < 100 && field.width == 2) {
            std::memcpy(to, kDigitPairs + 2 * value, 2);
            to += 2;
        } else {
            Utf8Cursor out{to};
            appendPrinted(out, value, field.width);
            to = out.at;
        }
    }
    return to;
}

wxString Timestamp::Notation::format(int millis) const {
    if (iso_)
        return Converter::kastr2wxstr(getIsoString(millis));
    std::wstring out;
    out.reserve(runs_.size() * 2 + 8);
    appendInto(out, millis);
    return wxString(out);
}

kastr Timestamp::getKaString() const {
    return Converter::wxstr2kastr(millisToString(getConfiguredFormat()));
}

kastr Timestamp::getIsoString() const {
    return getIsoString(millis);
}

kastr Timestamp::getIsoString(int value) {
    kastr out;
    out.reserve(12);
    appendIso(out, value);
    return out;
}

kastr Timestamp::getFileIsoString(int value, bool& clipped) {
    clipped = value > MAX_FILE_MILLIS;
    return getIsoString(clipped ? MAX_FILE_MILLIS : value);
}

std::optional<int> Timestamp::getIsoStringToMillis(const kastr& text) {
    // H...H:MM:SS,mmm with at least two hour digits.
    if (text.size() < 12)
        return std::nullopt;
    const size_t hourDigits = text.size() - 10;
    auto digitsAt = [&](size_t from, size_t count, long long& out) {
        out = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (!isDigit(text[i]))
                return false;
            out = out * 10 + (text[i] - u'0');
            if (out > std::numeric_limits<int>::max())
                return false;
        }
        return true;
    };
    long long h, m, s, ms;
    if (text[hourDigits] != u':' || text[hourDigits + 3] != u':' || text[hourDigits + 6] != u',')
        return std::nullopt;
    if (!digitsAt(0, hourDigits, h) || !digitsAt(hourDigits + 1, 2, m) ||
        !digitsAt(hourDigits + 4, 2, s) || !digitsAt(hourDigits + 7, 3, ms))
        return std::nullopt;
    const long long value = ((h * 60 + m) * 60 + s) * 1000 + ms;
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

wxString Timestamp::getDefaultFormat() {
    return "#HH:MM:SS#";
}

Timestamp::FormatValidationResult Timestamp::validateFormat(const wxString& format) {
    wxString trimmed = format;
    trimmed.Trim(true).Trim(false);
    if (trimmed.empty())
        return {false, 1, wxString()};

    bool placeholder = false;
    const size_t n = format.length();
    for (size_t i = 0; i < n;) {
        const wxUniChar c = format[i];
        if (c == 'H' || c == 'M' || c == 'S' || c == 'm') {
            size_t j = i;
            while (j < n && format[j] == c)
                ++j;
            const size_t run = j - i;
            if (run > (c == 'm' ? 3u : 2u))
                return {false, 3, format.Mid(i, run)};
            placeholder = true;
            i = j;
            continue;
        }
        if (u_isalpha(static_cast<UChar32>(c.GetValue())))
            return {false, 3, wxString(c)};
        ++i;
    }
    if (!placeholder)
        return {false, 2, wxString()};
    return {true, 0, wxString()};
}

wxString Timestamp::getIsoFormat() {
    return ISO_FORMAT;
}

wxString Timestamp::getConfiguredFormat() {
    std::shared_ptr<const FormatPreferenceReader> reader;
    {
        std::lock_guard lock(readerMutex());
        reader = readerSlot();
    }
    if (reader && *reader) {
        const std::optional<wxString> stored = (*reader)();
        if (stored && validateFormat(*stored).valid)
            return *stored;
    }
    return getDefaultFormat();
}

void Timestamp::setFormatPreferenceReader(FormatPreferenceReader reader) {
    auto slot = reader ? std::make_shared<const FormatPreferenceReader>(std::move(reader))
                       : std::shared_ptr<const FormatPreferenceReader>();
    std::lock_guard lock(readerMutex());
    readerSlot() = std::move(slot);
}

kastr Timestamp::getPreviewString(const wxString& format) {
    return Converter::wxstr2kastr(formatMillis(PREVIEW_MILLIS, format));
}

bool Timestamp::operator==(const Timestamp& other) const {
    if (millis != other.millis)
        return false;
    if (text == other.text)
        return true;
    if (!text || !other.text)
        return false; // an empty text is held as null
    return *text == *other.text;
}

kastr Timestamp::toString() const {
    std::ostringstream out;
    out << "Timestamp[millis=" << millis << "] @" << static_cast<const void*>(this);
    const std::string s = out.str();
    return kastr(s.begin(), s.end()) + u" " + Converter::wxstr2kastr(getRenderString());
}

kastr Timestamp::timeFormatToRegexStr(const kastr& input) {
    // An unpaired surrogate would make the pattern fail to compile.
    const kastr format = withPairedSurrogates(input.begin(), input.end());
    kastr escaped;
    escaped.reserve(format.size() * 2);
    for (kachar c : format) {
        // ASCII letters and digits stay as they are: a backslash before them would make a new
        // token (\d, \1). Boost gives \< \> \` \' a meaning of their own; unescaped they are
        // plain literals. Characters beyond ASCII are never metacharacters.
        const bool asciiAlnum =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        const bool keepsMeaningWhenEscaped = c != u'<' && c != u'>' && c != u'`' && c != u'\'';
        if (c > 0x20 && c < 0x7F && !asciiAlnum && keepsMeaningWhenEscaped)
            escaped += u'\\';
        escaped += c;
    }
    struct Placeholder {
        const char16_t* token;
        const char16_t* pattern;
    };
    static const Placeholder placeholders[] = {
        {u"HH", u"[0-9]{2}"},  {u"H", u"[0-9]{1,2}"},  {u"MM", u"[0-5][0-9]"},
        {u"M", u"[0-9]{1,2}"}, {u"SS", u"[0-5][0-9]"}, {u"S", u"[0-9]{1,2}"},
        {u"mmm", u"[0-9]{3}"}, {u"mm", u"[0-9]{2}"},   {u"m", u"[0-9]{1,3}"},
    };
    for (const Placeholder& p : placeholders) {
        const kastr token = p.token;
        const kastr pattern = p.pattern;
        kastr out;
        out.reserve(escaped.size() + 16);
        size_t pos = 0;
        for (size_t hit; (hit = escaped.find(token, pos)) != kastr::npos; pos = hit + token.size())
            out.append(escaped, pos, hit - pos).append(pattern);
        out.append(escaped, pos, kastr::npos);
        escaped = std::move(out);
    }
    return escaped;
}

int Timestamp::stringToMillis(const kastr& input) {
    const RecognitionPatterns& re = patterns();
    const kastr text = withPairedSurrogates(input.begin(), input.end());
    long long unit;
    boost::match_results<kastr::const_iterator> m;
    if (boost::u32regex_match(text.begin(), text.end(), m, re.sameSeparatorThreeTupleRegex) &&
        digitsToInt(m[4].first, m[4].second) > 59) {
        unit = 60000;
    } else if (matches(text, re.tsRegex1)) {
        unit = matches(text, re.tsRegex2) ? 3600000 : 60000;
    } else {
        unit = matches(text, re.tsRegex3) ? 60000 : 3600000;
    }

    long long sum = 0;
    for (auto it = text.begin(); it != text.end();) {
        if (!isDigit(*it)) {
            ++it;
            continue;
        }
        auto runEnd = it;
        while (runEnd != text.end() && isDigit(*runEnd))
            ++runEnd;
        long long run = digitsToInt(it, runEnd);
        const auto digits = runEnd - it;
        if (unit <= 999) {
            // A fraction of a second: one, two or three digits weigh 100, 10 or 1. A longer
            // run counts by its first three digits.
            static const int weight[] = {1000, 100, 10, 1};
            if (digits <= 3) {
                unit = weight[digits];
            } else {
                unit = 1;
                for (auto d = digits; d > 3; --d)
                    run /= 10;
            }
        }
        sum += run * unit;
        if (sum > std::numeric_limits<int>::max())
            throwDoesNotFitInt();
        unit /= 60;
        it = runEnd;
    }
    return static_cast<int>(sum);
}

kastr Timestamp::findTimestampFormat(kastr::const_iterator first, kastr::const_iterator last) {
    const RecognitionPatterns& re = patterns();
    const kastr text = withPairedSurrogates(first, last);
    const auto begin = text.begin();
    const auto end = text.end();
    std::map<kastr, int> counts;
    boost::match_results<kastr::const_iterator> m;
    for (auto pos = begin; pos != end && boost::u32regex_search(pos, end, m, re.search);
         pos = m[0].second) {
        const kastr t(m[0].first, m[0].second);
        kastr letters;
        if (matches(t, re.threeGroups)) {
            letters = matches(t, re.sameSeparator) ? u"HMS" : u"MS";
        } else if (matches(t, re.twoGroups)) {
            if (!matches(t, re.wrappedTwoGroups))
                continue;
            letters = u"MS";
        } else {
            letters = u"HMS";
        }
        kastr format;
        size_t letter = 0;
        for (size_t i = 0; i < t.size(); ++i) {
            if (!isDigit(t[i])) {
                format += t[i];
            } else if (letter < letters.size()) {
                const kachar l = letters[letter++];
                format += l;
                if (i + 1 < t.size() && isDigit(t[i + 1])) {
                    format += l;
                    ++i;
                }
            } else {
                format += u'm';
            }
        }
        ++counts[format];
    }
    kastr best;
    int bestCount = 0;
    for (const auto& [format, count] : counts) {
        if (count > bestCount) {
            best = format;
            bestCount = count;
        }
    }
    return best;
}
