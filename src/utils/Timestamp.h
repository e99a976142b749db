#pragma once

#include "utils/kastr.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// A media position in milliseconds together with the text it is shown as. The notation (the
/// timestamp format) is a text with the case-sensitive placeholders HH, H (hours, never
/// wrapped), MM, M (minutes), SS, S (seconds), mmm (milliseconds), mm (hundredths), m (tenths)
/// and f (frame at 25 fps); every other character is copied. The exact format "00:00:00,000"
/// selects the comma form of getIsoString.
///
/// Also holds the recognition of timestamps written as plain text: the pattern for a notation,
/// the conversion of a found text to milliseconds and a guess of the notation used in a text.
/// Digits are the ASCII digits and punctuation is decided by Unicode categories, never by the
/// process locale, so recognition does not change with the UI language.
class Timestamp {
public:
    /// Width and height of the display text as last measured by the drawing code; (0, 0) after
    /// default construction, (-1, -1) after construction from a value.
    struct Size {
        int width = 0;
        int height = 0;
        bool operator==(const Size&) const = default;
    };

    struct FormatValidationResult {
        bool valid = false;
        /// 0 valid; 1 empty; 2 no placeholder; 3 unsupported placeholder (see token).
        int reason = 0;
        /// For reason 3 the offending part of the format, else empty.
        wxString token;
    };

    /// Supplies the stored notation preference, or nothing while there is no preference store.
    /// Installed by the preference layer; it may be called from any thread.
    using FormatPreferenceReader = std::function<std::optional<wxString>()>;

    /// Stands for the absence of a timestamp (millis -1, size (0, 0), empty text).
    static const Timestamp NULL_TIMESTAMP;

    /// The largest time the comma form of project files can hold: 99:59:59,999.
    static constexpr int MAX_FILE_MILLIS = 99 * 3600000 + 59 * 60000 + 59 * 1000 + 999;

    Timestamp() = default;
    /// Formats the value with the configured format.
    explicit Timestamp(long millis);
    /// Copies and moves share the display text, which is never changed in place (a new format
    /// gives the timestamp a text of its own): lists of timestamps are copied, grown, sorted
    /// and passed along without an allocation per entry. A moved-from timestamp keeps its
    /// value and size and has an empty text.
    Timestamp(const Timestamp&) = default;
    Timestamp& operator=(const Timestamp&) = default;
    Timestamp(Timestamp&&) noexcept = default;
    Timestamp& operator=(Timestamp&&) noexcept = default;

    int getMillis() const { return millis; }
    Size getSize() const { return size; }
    void setSize(Size measured) { size = measured; }
    wxString getRenderString() const { return text ? *text : wxString(); }

    /// The display text becomes the value in the given format.
    void setFormat(const wxString& format);
    /// The value in the given format; does not change the object.
    wxString millisToString(const wxString& format) const;
    /// A value in the given format, as a timestamp of that value shows it.
    static wxString formatMillis(int millis, const wxString& format);
    /// A format read once, for writing many values as `formatMillis` writes them, without the
    /// pattern read again or a string built per value.
    class Notation {
    public:
        explicit Notation(const wxString& format);
        /// Appends the value's text (as UTF-16).
        void appendTo(kastr& out, int millis) const;
        /// Writes the value's text as UTF-8 from `to` on, which must have room for
        /// `maxUtf8Length()` bytes; returns the end of what was written.
        char* writeUtf8(char* to, int millis) const;
        /// The most bytes `writeUtf8` writes for any value.
        std::size_t maxUtf8Length() const { return maxUtf8_; }
        /// The value's text, as `formatMillis` returns it.
        wxString format(int millis) const;

    private:
        /// A run of one character of the pattern.
        struct Run {
            char32_t character;
            std::size_t length;
        };
        /// One step of `writeUtf8`: bytes copied from `literals_`, or one printed value.
        struct Field {
            enum Kind : std::uint8_t {
                LITERAL,
                HOURS,
                MINUTES,
                SECONDS,
                MILLIS,
                CENTIS,
                DECIS,
                FRAMES
            };
            Kind kind;
            std::uint8_t width;   ///< printed values: the least digits
            std::uint32_t offset; ///< literals: where their bytes start in `literals_`
            std::uint32_t length; ///< literals: how many bytes
        };
        /// A printed value of `shape_`: its digits go at `offset`.
        struct Slot {
            Field::Kind kind;
            std::uint8_t width;
            std::uint16_t offset;
        };
        template <class Out> void appendInto(Out& out, int millis) const;
        void addField(Field::Kind kind, int width);
        void addLiteral(char32_t character, std::size_t count);
        void layOutShape();

        bool iso_;
        std::vector<Run> runs_;
        std::vector<Field> fields_;
        std::string literals_;
        /// The text of a value whose printed values all have exactly their least digits, with
        /// zeros in the slots (padded to 16 bytes); empty when the pattern is too long for it.
        std::string shape_;
        std::size_t shapeLength_ = 0;
        std::vector<Slot> slots_;
        std::size_t maxUtf8_ = 0;
    };
    /// The value in the configured format; does not change the display text.
    kastr getKaString() const;
    /// "HH:MM:SS,mmm" with unwrapped hours (three digits from 100 h on); "00:00:00,000" for a
    /// negative value.
    kastr getIsoString() const;
    static kastr getIsoString(int millis);
    /// The comma form for project files, whose hours have two digits: a time beyond
    /// MAX_FILE_MILLIS is written as 99:59:59,999 and clipped is set (else it is cleared).
    static kastr getFileIsoString(int millis, bool& clipped);
    /// Reads the comma form "HH:MM:SS,mmm" (two or more hour digits, ASCII digits only).
    /// Empty for any other text or a value beyond the 32-bit range, so failure is told apart
    /// from 00:00:00,000.
    static std::optional<int> getIsoStringToMillis(const kastr& text);

    /// "#HH:MM:SS#".
    static wxString getDefaultFormat();
    /// "00:00:00,000": the format that selects the comma form of getIsoString.
    static wxString getIsoFormat();
    /// Whether the user may choose the format: only H, HH, M, MM, S, SS, m, mm and mmm are
    /// accepted as placeholders; any other letter (f included) makes it invalid.
    static FormatValidationResult validateFormat(const wxString& format);
    /// The user's format, or the default when there is no preference store yet or the stored
    /// format is not valid. Read on every call; thread-safe.
    static wxString getConfiguredFormat();
    /// Installs (or, with an empty function, removes) the source of the stored format.
    static void setFormatPreferenceReader(FormatPreferenceReader reader);
    /// A fixed sample value (2 h 34 min 56.700 s) in the given format.
    static kastr getPreviewString(const wxString& format);

    /// Equal value and equal display text.
    bool operator==(const Timestamp& other) const;
    bool operator!=(const Timestamp& other) const { return !(*this == other); }

    /// A diagnostic text with the value and the object's address; nothing parses it.
    kastr toString() const;

    // --- timestamps written as text -----------------------------------------------------------

    /// The regular expression (Perl syntax) that finds timestamps written in the format. Every
    /// literal that is not a letter or digit is escaped where escaping keeps it literal, so no
    /// user format can break or change the pattern.
    static kastr timeFormatToRegexStr(const kastr& format);
    /// The milliseconds of one timestamp text (as found by such a pattern): the digit runs,
    /// weighted from hours or from minutes down, then as fractions of a second. Throws
    /// boost::bad_lexical_cast when a digit run or the result does not fit an int.
    static int stringToMillis(const kastr& text);
    /// The most frequent notation of the timestamp-like texts in [begin, end); among equal
    /// counts the first in code-unit order. Empty when nothing was counted.
    static kastr findTimestampFormat(kastr::const_iterator begin, kastr::const_iterator end);

private:
    int millis = -1;
    Size size;
    std::shared_ptr<const wxString> text; ///< null for the empty text
};
