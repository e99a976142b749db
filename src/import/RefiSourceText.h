#pragma once

#include "utils/kastr.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// How the positions of an exchange file count its plain texts. The standard speaks of code
/// points; producers also count UTF-16 units, and a CR LF line end as one or as two.
struct RefiReading {
    bool codePoints = false; ///< code points instead of UTF-16 units
    bool crlfAsOne = false;  ///< a CR LF pair counts as one position

    bool operator==(const RefiReading&) const = default;
    /// The readings in the order in which they win ties: UTF-16 units first (what this program
    /// writes), CR LF as two first.
    static const std::vector<RefiReading>& all();
};

/// One source's plain text as the exchange file gives it (byte order mark removed) and what it
/// becomes in a document: every CR LF, CR and LF one paragraph sign, the text cleaned as all
/// text from outside (`cleanIncomingText`). Maps the positions that a
/// file counts under a reading to positions of that content.
///
/// Positions are kept as the places where the counts diverge only (each surrogate pair, each
/// CR LF pair), mapped by binary search: their memory grows with those places, not with the
/// text. The text itself is handed over once (`takeContent`); the positions stay.
class RefiSourceText {
public:
    explicit RefiSourceText(kastr raw);

    /// The text as the file gives it; empty once the content was taken.
    const kastr& raw() const { return raw_; }
    /// Length of the text as the file gives it, in UTF-16 units.
    int rawSize() const { return rawSize_; }
    /// Turns the text into the document content in place and hands it over; `raw` is empty
    /// afterwards, the position mapping stays. With `spare`, content that does not fill its
    /// buffer is handed over in a string of its own length and the buffer goes to `spare`, to
    /// be decoded into again: a source's string then takes only its length for the project's
    /// life, and no freed buffer is left as a hole among the texts that stay.
    kastr takeContent(kastr* spare = nullptr);

    /// The index in the raw text of a position counted under the reading; empty when the
    /// position lies beyond the end of the text (the end itself is a position).
    std::optional<int> rawIndex(long long position, const RefiReading& reading) const;
    /// The content position of a raw index; an index between CR and LF goes after the sign.
    int contentIndex(int rawIndex) const;
    /// Whether a raw index lies between two words (or at an end of the text); false inside a
    /// surrogate pair or a CR LF pair. Needs the raw text.
    bool isWordBorder(int rawIndex) const;
    /// Whether a raw index splits a surrogate pair or a CR LF pair. Needs the raw text.
    bool splitsPair(int rawIndex) const;
    /// Bytes held for the position mapping.
    std::size_t positionBytes() const;
    /// Whether counting code points instead of UTF-16 units moves any position of this text
    /// (it holds a surrogate pair), and whether counting CR LF as one does (it holds one).
    bool hasSurrogatePairs() const { return !surrogates_.empty(); }
    bool hasCrlfPairs() const { return !crlfs_.empty(); }

    /// A decoded source text and how it was read.
    struct Decoded {
        kastr text;
        /// Invalid UTF-8 sequences each replaced by U+FFFD.
        std::size_t replaced = 0;
        /// Read as windows-1252 because it is mostly invalid UTF-8.
        bool windows1252 = false;
    };
    /// The source text decoded: UTF-16 with a byte order mark; UTF-8 (with or without a mark)
    /// with U+FFFD for each invalid sequence (the maximal invalid subpart, as the Unicode
    /// standard recommends); windows-1252 for text without a mark of which more than half of
    /// the bytes above 0x7F lie in invalid UTF-8 sequences. The text is written into `buffer`,
    /// which a caller may have reserved before the bytes were read (so the text that stays is
    /// allocated before the bytes that go).
    static Decoded decode(std::string_view bytes, kastr buffer = {});

private:
    kastr raw_;
    int rawSize_ = 0;
    std::vector<int> surrogates_; ///< raw indices of the high half of each surrogate pair
    std::vector<int> crlfs_;      ///< raw indices of the CR of each CR LF pair
    std::vector<int> dropped_;    ///< raw indices of the units that cleaning drops
};

/// Chooses the one reading of a file from its selections, a source at a time: the reading
/// under which most selection names equal the quoted text; without such matches the one that
/// puts most selection ends on borders between words (a split surrogate or CR LF pair counts
/// against it); ties go to the earlier reading of `RefiReading::all`.
class RefiReadingVote {
public:
    /// Counts one selection of a source whose raw text is still there.
    void add(const RefiSourceText& source, long long start, long long end, const kastr& name);
    RefiReading choose() const;

private:
    std::array<long long, 4> quotes_{};
    std::array<long long, 4> borders_{};
};
