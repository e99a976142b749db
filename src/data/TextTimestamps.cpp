// Timestamps, display times and word times of Text.
#include "data/Text.h"

#include "utils/Markers.h"

#include <algorithm>

namespace {

// Compares positions only, so the time in the probe entries of the searches below plays no part,
// and a stable sort leaves entries at one position in their old order.
bool byPosition(const Text::TimestampEntry& a, const Text::TimestampEntry& b) {
    return a.first < b.first;
}

Text::TimestampEntry noEntry() {
    return {-1, Timestamp::NULL_TIMESTAMP};
}

// With entries at 5 and 8, a shift of −4 from 8 gives 5 and 4, which the sort turns into 4 and 5.
// The binary searches of the other methods rely on this order.
void shiftFrom(Text::TimestampList& list, int pos, int delta) {
    for (auto& entry : list)
        if (entry.first >= pos)
            entry.first += delta;
    // A shift keeps the order unless entries are moved back past earlier ones; typing shifts a
    // sorted list on every keystroke, so the sort runs only when needed.
    if (!std::is_sorted(list.begin(), list.end(), byPosition))
        std::stable_sort(list.begin(), list.end(), byPosition);
}

} // namespace

void Text::notifyTimestamps(const Range& range, EditMode mode) {
    notifyChange(range, mode, DocumentProperty::TIMESTAMPS);
}

Text::TimestampList Text::getVisibleTimestamps() const {
    TimestampList result;
    for (const auto& entry : timestamps_)
        if (isTimestamp(entry.first))
            result.push_back(entry);
    return result;
}

Text::TimestampList Text::getVisibleTimestampsInRange(const Range& range) const {
    TimestampList result;
    for (const auto& entry : getTimestampsInRange(range))
        if (isTimestamp(entry.first))
            result.push_back(entry);
    return result;
}

// Both searches look for the first entry at or after a border, so the start is included and the
// end is not: for 3 to 7, entries at 3 and 6 are returned and one at 7 is left out.
Text::TimestampList Text::getTimestampsInRange(const Range& range) const {
    auto first = std::lower_bound(timestamps_.begin(), timestamps_.end(),
                                  TimestampEntry{range.getStart(), Timestamp()}, byPosition);
    auto last = std::lower_bound(first, timestamps_.end(),
                                 TimestampEntry{range.getEnd(), Timestamp()}, byPosition);
    return TimestampList(first, last);
}

// Of several entries at the position, the first in the list is returned.
Timestamp Text::getTimeStampOn(int pos) const {
    auto it = std::lower_bound(timestamps_.begin(), timestamps_.end(),
                               TimestampEntry{pos, Timestamp()}, byPosition);
    return it != timestamps_.end() && it->first == pos ? it->second : Timestamp::NULL_TIMESTAMP;
}

// The search finds the first entry at or after the position, so the one before it lies strictly
// earlier. When none does, the search ends at the beginning of the list, which has no predecessor.
Text::TimestampEntry Text::getPrevTimestampFrom(int pos) const {
    auto it = std::lower_bound(timestamps_.begin(), timestamps_.end(),
                               TimestampEntry{pos, Timestamp()}, byPosition);
    return it == timestamps_.begin() ? noEntry() : *std::prev(it);
}

// upper_bound steps over entries at the position itself: with entries at 4 and 9, asking from 4
// gives 9.
Text::TimestampEntry Text::getNextTimestampFrom(int pos) const {
    auto it = std::upper_bound(timestamps_.begin(), timestamps_.end(),
                               TimestampEntry{pos, Timestamp()}, byPosition);
    return it == timestamps_.end() ? noEntry() : *it;
}

// The bounds check lets callers pass a position that lies outside the content, such as that of a
// timestamp left behind by an edit or the −1 of a missing entry.
bool Text::isTimestamp(int pos) const {
    return pos >= 0 && pos < getContentLength() && getContent()[pos] == TS_CHAR;
}

bool Text::isPersonChar(int pos) const {
    return isPersonCharAt(pos);
}

bool Text::isWhiteSpace(int pos) const {
    return pos >= 0 && pos < getContentLength() && getContent()[pos] == u' ';
}

// The new entry goes before others at its position, so getTimeStampOn then finds the new one. The
// bulk insert places its entries after them instead.
void Text::insertTimestamp(int pos, long millis) {
    auto it = std::lower_bound(timestamps_.begin(), timestamps_.end(),
                               TimestampEntry{pos, Timestamp()}, byPosition);
    timestamps_.insert(it, TimestampEntry{pos, Timestamp(millis)});
    notifyTimestamps(Range(pos, 1), EditMode::CHANGE);
}

void Text::bulkInsertTimestamps(const TimestampList& list) {
    if (list.empty())
        return;
    int lo = list.front().first;
    int hi = list.front().first;
    if (std::is_sorted(list.begin(), list.end(), byPosition) &&
        (timestamps_.empty() || timestamps_.back().first <= list.front().first)) {
        // Every entry goes after the existing ones: one append (readers write in order).
        timestamps_.insert(timestamps_.end(), list.begin(), list.end());
        // The list is sorted here, so its ends give the span. The +1 includes the last position:
        // entries from 3 to 7 give length 5.
        notifyTimestamps(Range(lo, list.back().first - lo + 1), EditMode::CHANGE);
        return;
    }
    for (const auto& entry : list) {
        // Searching behind equal positions keeps both the existing entries first and the list's
        // own order among its equals.
        auto it = std::upper_bound(timestamps_.begin(), timestamps_.end(), entry, byPosition);
        timestamps_.insert(it, entry);
        lo = std::min(lo, entry.first);
        hi = std::max(hi, entry.first);
    }
    notifyTimestamps(Range(lo, hi - lo + 1), EditMode::CHANGE);
}

void Text::bulkInsertTimestamps(TimestampList&& list) {
    // An empty list also takes the copying path, which returns without a notice; front() and
    // back() below need at least one entry.
    if (!timestamps_.empty() || list.empty() ||
        !std::is_sorted(list.begin(), list.end(), byPosition)) {
        bulkInsertTimestamps(static_cast<const TimestampList&>(list));
        return;
    }
    timestamps_ = std::move(list);
    // The span is read from the member, as the list has been moved from.
    notifyTimestamps(
        Range(timestamps_.front().first, timestamps_.back().first - timestamps_.front().first + 1),
        EditMode::CHANGE);
}

void Text::changeTimestamp(int pos, const Timestamp& timestamp) {
    auto it = std::lower_bound(timestamps_.begin(), timestamps_.end(),
                               TimestampEntry{pos, Timestamp()}, byPosition);
    if (it == timestamps_.end() || it->first != pos)
        return;
    // Just the time changes, so the list stays sorted.
    it->second = timestamp;
    notifyTimestamps(Range(pos, 1), EditMode::CHANGE);
}

void Text::removeTimestamp(int pos) {
    auto it = std::lower_bound(timestamps_.begin(), timestamps_.end(),
                               TimestampEntry{pos, Timestamp()}, byPosition);
    if (it == timestamps_.end() || it->first != pos)
        return;
    timestamps_.erase(it);
    notifyTimestamps(Range(pos, 1), EditMode::CHANGE);
}

void Text::replaceTimestamps(const TimestampList& list) {
    TimestampList sorted = list;
    if (!std::is_sorted(sorted.begin(), sorted.end(), byPosition)) // mostly given in order
        std::stable_sort(sorted.begin(), sorted.end(), byPosition);
    // Compared after sorting, so the same entries given as 9 and 3 instead of 3 and 9 change
    // nothing and send no notice.
    if (sorted == timestamps_)
        return;
    timestamps_ = std::move(sorted);
    notifyTimestamps(Range(0, getContentLength()), EditMode::REPLACE);
}

void Text::moveTimestamps(int pos, int delta) {
    shiftFrom(timestamps_, pos, delta);
    notifyTimestamps(Range(pos, std::abs(delta)), EditMode::MOVE);
}

// After 3 characters are inserted at 10, an entry at 10 moves to 13 along with its marker, while
// one at 9 stays.
void Text::expandTimestamps(const Range& inserted) {
    if (inserted.getLength() > 0)
        shiftFrom(timestamps_, inserted.getStart(), inserted.getLength());
}

// Removing 3 characters at 5 takes out an entry at 6, leaves one at 4 and moves those at 8 and 10
// to 5 and 7. The order survives, so no sort is needed. The returned entries keep their positions
// from before the removal.
Text::TimestampList Text::narrowTimestamps(const Range& removed) {
    const int q = removed.getStart();
    const int m = removed.getLength();
    TimestampList gone;
    if (m <= 0)
        return gone;
    TimestampList kept;
    kept.reserve(timestamps_.size());
    for (auto& entry : timestamps_) {
        if (entry.first >= q && entry.first < q + m) {
            gone.push_back(entry);
            continue;
        }
        if (entry.first >= q + m)
            entry.first -= m;
        kept.push_back(entry);
    }
    timestamps_ = std::move(kept);
    return gone;
}

Timestamp Text::toDisplayTimestamp(const Timestamp& timestamp) const {
    if (timestamp.getMillis() < 0)
        return timestamp;
    return Timestamp(toShownTime(timestamp.getMillis()));
}

long Text::toDisplayTime(long millis) const {
    return millis + static_cast<long>(timeOffset_);
}

// The cut loses information: under an offset of −2000, the media time 1500 is shown as 0, and
// toMediaTime(0) gives 2000. Use toDisplayTime where the value must be turned back.
long Text::toShownTime(long millis) const {
    return std::max(0L, toDisplayTime(millis));
}

long Text::toMediaTime(long millis) const {
    return millis - static_cast<long>(timeOffset_);
}

std::vector<Text::WordTime> Text::getWordTimes(const std::shared_ptr<Text>& text, int from,
                                               int to) {
    if (!text)
        return {};
    const int end = to < 0 ? text->getContentLength() : to;
    return getWordTimes(from, end == 0 ? -1 : end, text->getContent(), text->getTimestampsRef());
}

std::vector<Text::WordTime> Text::getWordTimes(int from, int to, const kastr& content,
                                               const TimestampList& timestamps) {
    const int size = static_cast<int>(content.size());
    const int start = std::clamp(from, 0, size);
    // A negative end means the end of the content; 0 means it only together with a start of 0. Any
    // other end before the start is raised to it, which gives an empty window.
    const int end = (to <= 0 && from == 0) || to < 0 ? size : std::clamp(to, start, size);
    // Only the visible timestamps anchor the interpolation.
    TimestampList anchors;
    // Positions outside the content are sorted out before the index access, and entries with a
    // negative time are no anchors either.
    for (const auto& entry : timestamps)
        if (entry.first >= 0 && entry.first < size && content[entry.first] == TS_CHAR &&
            entry.second.getMillis() >= 0)
            anchors.push_back(entry);

    auto isWordChar = [&content](int p) { return Document::isWordChar(content, p); };
    std::vector<WordTime> result;
    size_t next = 0; // the first anchor after the current word start
    int p = start;
    // A word cut by the start of the window counts from its own start.
    while (p > 0 && p < size && isWordChar(p) && isWordChar(p - 1))
        --p;
    while (p < end) {
        if (!isWordChar(p)) {
            ++p;
            continue;
        }
        int q = p;
        // Runs to the end of the content and not of the window, so a word that begins inside the
        // window is taken whole.
        while (q < size && isWordChar(q))
            ++q;
        // Word starts only grow, so next never has to go back and the anchors are passed once.
        // Afterwards anchors[next - 1] is the last anchor at or before the word and anchors[next],
        // if there is one, lies behind it.
        while (next < anchors.size() && anchors[next].first <= p)
            ++next;
        int32_t millis = 0;
        if (next > 0) {
            const auto& before = anchors[next - 1];
            millis = before.second.getMillis();
            if (next < anchors.size()) {
                const auto& after = anchors[next];
                const long long t0 = before.second.getMillis();
                const long long t1 = after.second.getMillis();
                // If the time does not rise from one anchor to the next, the word keeps the time
                // of the earlier one.
                if (t1 > t0) {
                    const long long span = after.first - before.first;
                    // With 1000 ms at position 10 and 3000 ms at 30, a word at 15 gets 1000 + 2000
                    // * 5 / 20 = 1500. The span is at least 1, as the anchors lie on different
                    // sides of the word start. The product can exceed 32 bits, hence the wider
                    // type.
                    millis = static_cast<int32_t>(t0 + (t1 - t0) * (p - before.first) / span);
                }
            }
        }
        result.push_back(WordTime{millis, Range(p, q - p)});
        p = q;
    }
    return result;
}

// A position in a gap belongs to the word after it: with words at 0 to 4 and 6 to 9, position 4
// gives the first and 5 the second. Each call computes the times of all words anew, so a loop over
// many positions should call getWordTimes once instead.
std::optional<int32_t> Text::getTimeInMillis(int pos, const std::shared_ptr<Text>& text) {
    if (!text)
        return std::nullopt;
    for (const WordTime& word : getWordTimes(text, 0, -1))
        if (word.range.getEnd() >= pos)
            return word.millis;
    return std::nullopt;
}

bool Text::isAutomaticTranscript() const {
    const size_t stamps = getVisibleTimestamps().size();
    if (stamps == 0)
        return false;
    // Fewer than five words per stamp: the count stops at the fifth word per stamp.
    const kastr& content = getContent();
    // With 2 stamps the limit is 10: 9 words give true, while the tenth ends the loop and gives
    // false, however long the text is.
    const std::size_t limit = 5 * stamps;
    std::size_t words = 0;
    bool inWord = false;
    for (int p = 0, n = static_cast<int>(content.size()); p < n && words < limit; ++p) {
        const bool word = isWordChar(content, p);
        // Counts a word at its first character only; inWord carries the state over from the
        // character before.
        if (word && !inWord)
            ++words;
        inWord = word;
    }
    return words > 0 && words < limit;
}
