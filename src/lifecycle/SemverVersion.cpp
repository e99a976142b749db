/*
 * Reads, orders and prints version numbers. The text constructor draws pieces from a PieceReader,
 * turns the first three into numbers with readNumber and stops at the first missing piece.
 * Pre-release and build are stored as raw text and not checked on construction, so a caller that
 * needs valid ones has to ask IsWellFormed. The pre-release is split into identifiers only when
 * operator< finds equal numbers.
 */
#include "lifecycle/SemverVersion.h"

#include <climits>
#include <optional>
#include <vector>

namespace semver::v2 {

namespace {

// The pieces of a version text, read like std::getline with a delimiter: a piece ends at its
// delimiter or at the end of the text, and once the end was reached no further piece exists.
class PieceReader {
public:
    explicit PieceReader(const std::string& text) : text_(text) {}

    // An empty piece between two delimiters is returned as an empty string, but an empty rest
    // counts as no piece: "1..3" yields "1", "", "3", while "1.2." yields "1", "2" and then
    // nothing.
    std::optional<std::string> next(char delimiter) {
        if (done_)
            return std::nullopt;
        const std::size_t end = text_.find(delimiter, pos_);
        if (end == std::string::npos) {
            done_ = true;
            if (pos_ >= text_.size())
                return std::nullopt;
            return text_.substr(pos_);
        }
        std::string piece = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        return piece;
    }

private:
    // Held by reference, so the text has to outlive the reader.
    const std::string& text_;
    std::size_t pos_ = 0;
    bool done_ = false;
};

int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Lies above every base used here, so an unfitting character ends the number in readNumber.
    return 99;
}

// strtoul(text, nullptr, 0) without the process locale: leading white space, an optional sign,
// "0x" for hexadecimal and "0" for octal; saturates at ULONG_MAX; a minus sign negates (wraps).
std::uint32_t readNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < text.size() && text[i] == '0') {
        // A "0x" without a hexadecimal digit behind it is not a prefix: "0xg" takes the octal
        // branch, reads the "0" and stops at "x", giving 0.
        if (i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
            digitValue(text[i + 2]) < 16) {
            base = 16;
            i += 2;
        } else {
            base = 8;
        }
    }
    unsigned long value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i]);
        if (d >= static_cast<int>(base))
            break;
        // Tested before multiplying, as the product could already have wrapped. Once set, the flag
        // decides the result, whatever digits follow.
        if (value > (ULONG_MAX - static_cast<unsigned long>(d)) / base)
            overflow = true;
        else
            value = value * base + static_cast<unsigned long>(d);
    }
    if (overflow)
        return static_cast<std::uint32_t>(ULONG_MAX);
    // "-1" becomes ULONG_MAX, whose low 32 bits are 4294967295.
    if (negative)
        value = 0UL - value;
    return static_cast<std::uint32_t>(value);
}

// Keeps empty pieces except a last one: "a..b" gives "a", "", "b", and "a." only "a". An empty
// text gives an empty vector.
std::vector<std::string> splitDots(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = text.find('.', pos);
        if (end == std::string::npos) {
            if (pos < text.size())
                parts.push_back(text.substr(pos));
            break;
        }
        parts.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

bool isDigits(const std::string& s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Unlike splitDots it sees the empty identifier behind a trailing dot, so "rc." is refused.
// IsWellFormed asks for the zero rule for the pre-release only: "rc.01" fails there but passes as
// a build.
bool wellFormedList(const std::string& list, bool noLeadingZeros) {
    if (list.empty())
        return true;
    std::size_t pos = 0;
    while (true) {
        const std::size_t end = list.find('.', pos);
        const std::string id = list.substr(pos, end == std::string::npos ? end : end - pos);
        if (id.empty())
            return false;
        for (char c : id) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-';
            if (!ok)
                return false;
        }
        if (noLeadingZeros && isDigits(id) && id.size() > 1 && id[0] == '0')
            return false;
        if (end == std::string::npos)
            return true;
        pos = end + 1;
    }
}

// Numeric identifiers compare as numbers of any length (no overflow): first by length after
// leading zeros are dropped, then by digits.
int compareNumeric(const std::string& a, const std::string& b) {
    const std::size_t za = a.find_first_not_of('0');
    const std::size_t zb = b.find_first_not_of('0');
    // "007" against "12" compares "7" with "12" and is less by length; "0" and "00" both become
    // empty and are equal.
    const std::string na = za == std::string::npos ? "" : a.substr(za);
    const std::string nb = zb == std::string::npos ? "" : b.substr(zb);
    if (na.size() != nb.size())
        return na.size() < nb.size() ? -1 : 1;
    return na.compare(nb) < 0 ? -1 : (na == nb ? 0 : 1);
}

} // namespace

Version::Version(std::uint32_t major, std::uint32_t minor, std::uint32_t patch,
                 std::string prerelease, std::string build)
    : major_(major), minor_(minor), patch_(patch), prerelease_(std::move(prerelease)),
      build_(std::move(build)) {}

// Delegates first, so that the fields hold their defaults when a missing piece ends the reading
// early: "1.2" becomes 1.2.1. "1.2.3-rc-1+b7" yields patch 3, pre-release "rc-1" and build "b7":
// only the first "-" ends the patch, a later one belongs to the pre-release.
Version::Version(const std::string& text) : Version() {
    PieceReader reader(text);
    auto piece = reader.next('.');
    if (!piece)
        return;
    major_ = readNumber(*piece);
    if (!(piece = reader.next('.')))
        return;
    minor_ = readNumber(*piece);
    if (!(piece = reader.next('-')))
        return;
    patch_ = readNumber(*piece);
    if (!(piece = reader.next('+')))
        return;
    prerelease_ = *piece;
    if (!(piece = reader.next('\0')))
        return;
    build_ = *piece;
}

bool Version::IsWellFormed() const {
    return wellFormedList(prerelease_, true) && wellFormedList(build_, false);
}

// The first differing number decides, so 2.0.0 satisfies 1.9.5. The pre-release is not looked at:
// 1.2.0-rc satisfies 1.2.0.
bool Version::Satisfies(const Version& other) const {
    if (major_ != other.major_)
        return major_ > other.major_;
    if (minor_ != other.minor_)
        return minor_ > other.minor_;
    return patch_ >= other.patch_;
}

bool Version::Equals(const Version& other) const {
    return *this == other && build_ == other.build_;
}

// The zeros are passed explicitly because the constructor's default patch is 1. Pre-release and
// build are left empty.
Version Version::NextMajorVersion() const {
    return Version(major_ + 1, 0, 0);
}

Version Version::NextMinorVersion() const {
    return Version(major_, minor_ + 1, 0);
}

// The number rises even from a pre-release: 1.2.3-rc gives 1.2.4.
Version Version::NextPatchVersion() const {
    return Version(major_, minor_, patch_ + 1);
}

bool operator==(const Version& a, const Version& b) {
    return a.major_ == b.major_ && a.minor_ == b.minor_ && a.patch_ == b.patch_ &&
           a.prerelease_ == b.prerelease_;
}

bool operator<(const Version& a, const Version& b) {
    if (a.major_ != b.major_)
        return a.major_ < b.major_;
    if (a.minor_ != b.minor_)
        return a.minor_ < b.minor_;
    if (a.patch_ != b.patch_)
        return a.patch_ < b.patch_;
    // A version with a pre-release comes before the same numbers without one: 1.0.0-rc is less
    // than 1.0.0. With both empty, neither is less.
    if (a.prerelease_.empty() || b.prerelease_.empty())
        return !a.prerelease_.empty() && b.prerelease_.empty();
    const auto pa = splitDots(a.prerelease_);
    const auto pb = splitDots(b.prerelease_);
    for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
        const bool na = isDigits(pa[i]);
        const bool nb = isDigits(pb[i]);
        if (na && nb) {
            const int c = compareNumeric(pa[i], pb[i]);
            if (c != 0)
                return c < 0;
        } else if (na != nb) {
            // Exactly one of the two identifiers is numeric, and it ranks lower: "1" comes before
            // "alpha".
            return na;
        } else if (pa[i] != pb[i]) {
            return pa[i] < pb[i];
        }
    }
    // No shared position differed, so the shorter list comes first: "rc" before "rc.1".
    return pa.size() < pb.size();
}

std::ostream& operator<<(std::ostream& out, const Version& v) {
    out << v.major_ << '.' << v.minor_ << '.' << v.patch_;
    if (!v.prerelease_.empty())
        out << '-' << v.prerelease_;
    if (!v.build_.empty())
        out << '+' << v.build_;
    return out;
}

} // namespace semver::v2
