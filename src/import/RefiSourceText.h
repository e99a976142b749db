#pragma once

#include "utils/kastr.h"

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
/// becomes in a document: every CR LF, CR and LF one paragraph sign. Maps the positions that a
/// file counts under a reading to positions of that content.
class RefiSourceText {
public:
    explicit RefiSourceText(kastr raw);

    const kastr& raw() const { return raw_; }
    /// The document content and its paragraph starts.
    const kastr& content() const { return content_; }
    const std::vector<int>& paraStarts() const { return paraStarts_; }

    /// The index in `raw` of a position counted under the reading; empty when the position lies
    /// beyond the end of the text (the end itself is a position).
    std::optional<int> rawIndex(long long position, const RefiReading& reading) const;
    /// The content position of a raw index; an index between CR and LF goes after the sign.
    int contentIndex(int rawIndex) const;
    /// Whether a raw index lies between two words (or at an end of the text); false inside a
    /// surrogate pair or a CR LF pair.
    bool isWordBorder(int rawIndex) const;
    /// Whether a raw index splits a surrogate pair or a CR LF pair.
    bool splitsPair(int rawIndex) const;

    /// The source text decoded: UTF-8 (with or without byte order mark), UTF-16 with a byte
    /// order mark, and text without a mark that is not valid UTF-8 as windows-1252.
    static kastr decode(std::string_view bytes);

private:
    const std::vector<int>& countedStarts(const RefiReading& reading) const;

    kastr raw_;
    kastr content_;
    std::vector<int> paraStarts_;
    std::vector<int> crlfLineFeeds_; ///< raw indices of the LF of each CR LF pair
    mutable std::vector<std::vector<int>> starts_{4};
    mutable std::vector<bool> built_ = std::vector<bool>(4, false);
};

/// A selection as the file gives it, for choosing the reading.
struct RefiSelectionSample {
    const RefiSourceText* source = nullptr;
    long long start = 0;
    long long end = 0;
    kastr name; ///< the selection's "name", which some producers fill with the quoted text
};

/// The one reading of a file: the one under which most selection names equal the quoted text;
/// without such matches the one that puts most selection ends on borders between words (a
/// split surrogate or CR LF pair counts against it); ties go to the earlier reading of
/// `RefiReading::all`.
RefiReading chooseRefiReading(const std::vector<RefiSelectionSample>& samples);
