/*
 * Turns a text into numbered subtitle cues in two stages. First each word gets a start, an end,
 * its shown characters, a paragraph and a speaker; then runs of words with the same paragraph and
 * speaker are gathered and cut into cues. Word ends are worked out in media time and shifted to
 * shown time only afterwards, so the grouping and the limits work on shown times. One running
 * index is passed by reference through the grouping, which keeps the numbers free of gaps.
 */
#include "export/srt/SrtCueBuilder.h"

#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <utility>

namespace {

// Saturates instead of wrapping: a start of 2147483600 plus 300 ms becomes 2147483647 rather than
// a negative time.
int32_t clampToInt32(long long value) {
    return static_cast<int32_t>(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
}

/// The speaker at each word start, for positions asked in increasing order. The person ranges
/// are taken once: a text's speaker ranges do not overlap, so a walk along them sorted by start
/// finds each word's range in constant time instead of scanning all ranges per word. Should
/// ranges overlap, the registry's own lookup (the first range holding the position) answers.
/// A person that no longer belongs to the text counts as no speaker.
class SpeakerLookup {
public:
    // Empty ranges are dropped because the lookup tests only the last range that starts at or
    // before a position, and an empty one there would hide the real one. Once sorted by start, any
    // overlap also shows between two neighbours, so checking adjacent pairs is enough. Ranges that
    // merely touch do not count as overlapping.
    explicit SpeakerLookup(const Document* document) : document_(document) {
        for (auto& [person, range] : PersonRegistry::getPersonTextRanges(document))
            if (range.getLength() > 0)
                ranges_.emplace_back(std::move(person), range);
        std::stable_sort(ranges_.begin(), ranges_.end(), [](const auto& a, const auto& b) {
            return a.second.getStart() < b.second.getStart();
        });
        for (std::size_t i = 1; i < ranges_.size(); ++i)
            if (ranges_[i - 1].second.getEnd() > ranges_[i].second.getStart())
                overlapping_ = true;
    }

    std::shared_ptr<Person> at(int pos) {
        std::shared_ptr<Person> person;
        if (overlapping_) {
            person = PersonRegistry::getPerson(document_, pos);
        } else {
            // The cursor never moves back, hence the need for increasing positions. It ends up
            // just past the last range starting at or before the position. With ranges 0 to 5 and
            // 10 to 15, position 7 leaves it at 1, and the first range does not hold 7, so there
            // is no speaker.
            while (next_ < ranges_.size() && ranges_[next_].second.getStart() <= pos)
                ++next_;
            if (next_ > 0 && ranges_[next_ - 1].second.inRange(pos))
                person = ranges_[next_ - 1].first;
        }
        return belongs(person) ? person : nullptr;
    }

private:
    bool belongs(const std::shared_ptr<Person>& person) {
        if (!person)
            return false;
        // The answer is remembered per person, so the registry is asked once for each speaker
        // rather than once for each word.
        auto known = belongs_.find(person.get());
        if (known == belongs_.end())
            known =
                belongs_.emplace(person.get(), PersonRegistry::hasPerson(document_, person.get()))
                    .first;
        return known->second;
    }

    const Document* document_;
    std::vector<std::pair<std::shared_ptr<Person>, Range>> ranges_;
    std::size_t next_ = 0;
    bool overlapping_ = false;
    std::map<const Person*, bool> belongs_;
};

bool joinsWithoutBlank(char16_t c) {
    return c == u'!' || c == u',' || c == u'.' || c == u':' || c == u';' || c == u'?';
}

/// Appends the word to the joined text the way joinWords does.
void appendWord(kastr& joined, const kastr& word) {
    // Besides skipping the word, this guards the call of front() below, which is undefined on an
    // empty string.
    if (word.empty())
        return;
    if (!joined.empty() && !joinsWithoutBlank(word.front()))
        joined += u' ';
    joined += word;
}

/// The word's range with the parentheses right before and after it: they are not word
/// characters, yet "(laughs)" or "hm (yes)" lose their sense without them.
Range withParentheses(const kastr& content, const Range& word) {
    // In "hm (yes)" the second word covers 4 to 7 and grows to 3 to 8. Only directly adjacent
    // parentheses are taken, so in "(he laughs)" the first word gets the opening one and the last
    // word the closing one.
    int start = word.getStart();
    int end = word.getEnd();
    while (start > 0 && content[static_cast<std::size_t>(start) - 1] == u'(')
        --start;
    while (end < static_cast<int>(content.size()) && content[static_cast<std::size_t>(end)] == u')')
        ++end;
    return Range(start, end - start);
}

} // namespace

std::vector<SrtCue> SrtCueBuilder::build(const std::shared_ptr<Text>& text) const {
    return buildCues(buildWords(text));
}

std::vector<SrtCue> SrtCueBuilder::buildCues(std::vector<WordData> words) const {
    std::vector<SrtCue> cues;
    std::vector<WordData> segment;
    int32_t nextIndex = 1;
    auto flush = [&] {
        // An empty segment yields no cues, so the final flush is harmless when there were no words
        // at all.
        auto made = buildSegmentCues(segment, nextIndex);
        cues.insert(cues.end(), std::make_move_iterator(made.begin()),
                    std::make_move_iterator(made.end()));
        segment.clear();
    };
    for (auto& word : words) {
        // The comparison has to come before the word is moved into the segment. The check for an
        // empty segment protects back().
        if (!segment.empty() && (word.paragraphIndex != segment.back().paragraphIndex ||
                                 !isSameSpeaker(word.person, segment.back().person)))
            flush();
        segment.push_back(std::move(word));
    }
    // The last run has no following word to trigger its flush.
    flush();
    return cues;
}

std::vector<SrtCueBuilder::WordData>
SrtCueBuilder::buildWords(const std::shared_ptr<Text>& text) const {
    std::vector<WordData> words;
    if (!text)
        return words;
    auto times = Text::getWordTimes(text, 0, -1);
    // Without timestamps every word would be at 0: the recording's length spreads them.
    std::optional<int32_t> spreadOver;
    if (!times.empty() && text->getVisibleTimestamps().empty()) {
        if (options_.mediaLength)
            spreadOver = options_.mediaLength(*text);
        if (!spreadOver || *spreadOver <= 0)
            throw SrtWithoutTimesError(text->getTitle());
        // At least 1, as it is the divisor below. With a recording of 60000 ms and 200 characters,
        // a word starting at character 50 gets 15000 ms.
        const long long length = std::max(1, text->getContentLength());
        for (auto& time : times)
            time.millis =
                clampToInt32(static_cast<long long>(*spreadOver) * time.range.getStart() / length);
    }
    words.reserve(times.size());
    SpeakerLookup speakers(text.get());
    const kastr& content = text->getContent();
    for (const auto& time : times) {
        WordData word;
        word.startMillis = time.millis;
        // A provisional end, kept only if the next loop finds no later time.
        word.endMillis =
            clampToInt32(static_cast<long long>(time.millis) + options_.minCueDurationMillis);
        word.range = time.range;
        // Only the displayed text is widened; the stored range stays that of the bare word, and
        // the later timestamp lookup uses its start.
        const Range shown = withParentheses(content, time.range);
        word.text = content.substr(static_cast<std::size_t>(shown.getStart()),
                                   static_cast<std::size_t>(shown.getLength()));
        word.paragraphIndex = text->getParagraphIndexByCharIndex(time.range.getStart());
        word.person = speakers.at(time.range.getStart());
        words.push_back(std::move(word));
    }
    // Ends from the media times, before the offset moves them.
    for (std::size_t i = 0; i < words.size(); ++i) {
        auto& word = words[i];
        long long end = std::numeric_limits<long long>::max();
        // A next word with the same start is not taken as an end, since it would leave this word
        // without any span. If both start at 1000 and the next timestamp is at 4000, this word
        // ends at 4000.
        if (i + 1 < words.size() && words[i + 1].startMillis > word.startMillis)
            end = words[i + 1].startMillis;
        const auto timestamp = text->getNextTimestampFrom(word.range.getStart());
        if (timestamp.first >= 0 && timestamp.second.getMillis() > word.startMillis)
            end = std::min<long long>(end, timestamp.second.getMillis());
        // The last word of a spread text has no following word to end at, so it runs to the end of
        // the recording.
        if (spreadOver && i + 1 == words.size() && *spreadOver > word.startMillis)
            end = *spreadOver;
        if (end != std::numeric_limits<long long>::max())
            word.endMillis = clampToInt32(end);
    }
    for (auto& word : words) {
        word.startMillis = clampToInt32(text->toShownTime(word.startMillis));
        word.endMillis = clampToInt32(text->toShownTime(word.endMillis));
    }
    return words;
}

bool SrtCueBuilder::wouldExceedCueLimits(const std::vector<WordData>& current,
                                         const WordData& next) const {
    // An empty cue accepts any word, so a single word beyond the limits still gets a cue of its
    // own.
    if (current.empty())
        return false;
    return wouldExceed(joinWords(current), current.front().startMillis, next);
}

bool SrtCueBuilder::wouldExceed(const kastr& currentJoined, int32_t currentStart,
                                const WordData& next) const {
    // Joining on a copy counts the separating blank too: with a limit of 80, 75 characters plus a
    // word of 4 make exactly 80 and fit, while a word of 5 makes 81 and does not.
    kastr joined = currentJoined;
    appendWord(joined, next.text);
    // A negative limit is raised to 0 first; cast directly to an unsigned type it would become
    // huge and switch the check off.
    if (joined.size() > static_cast<std::size_t>(std::max(options_.maxCueChars, 0)))
        return true;
    // The later of the word's two times counts, and the wider type keeps the subtraction from
    // overflowing. For a cue starting at 1000 and a limit of 6000, an end at 7000 still fits and
    // 7001 does not.
    const long long span =
        static_cast<long long>(std::max(next.startMillis, next.endMillis)) - currentStart;
    return span > options_.maxCueDurationMillis;
}

std::vector<SrtCue> SrtCueBuilder::buildSegmentCues(const std::vector<WordData>& words,
                                                    int32_t& nextIndex) const {
    std::vector<SrtCue> cues;
    if (words.empty())
        return cues;
    // Without splitting, the whole run becomes one cue and neither limit is consulted.
    if (!options_.splitLongParagraphs) {
        cues.push_back(buildCue(words, nextIndex++));
        return cues;
    }
    // The current cue's words joined so far, kept alongside so that a check costs the length
    // of one cue rather than a new join of all its words.
    std::vector<WordData> current;
    kastr joined;
    for (const auto& word : words) {
        // The word that would break a limit is not lost: the current cue is closed without it and
        // it opens the next one. The joined text must be cleared together with the words, or the
        // check would measure the wrong cue.
        if (!current.empty() && wouldExceed(joined, current.front().startMillis, word)) {
            cues.push_back(buildCue(current, nextIndex++));
            current.clear();
            joined.clear();
        }
        current.push_back(word);
        appendWord(joined, word.text);
    }
    if (!current.empty())
        cues.push_back(buildCue(current, nextIndex++));
    return cues;
}

SrtCue SrtCueBuilder::buildCue(const std::vector<WordData>& words, int32_t index) const {
    SrtCue cue;
    cue.index = index;
    if (words.empty())
        return cue;
    cue.startMillis = words.front().startMillis;
    // A cue starting at 5000 whose last word ends at 5100 is stretched to 5300 with the default
    // minimum of 300.
    cue.endMillis = std::max(words.back().endMillis,
                             clampToInt32(static_cast<long long>(words.front().startMillis) +
                                          options_.minCueDurationMillis));
    // The first word's speaker stands for all, as a run holds one speaker. The label is added
    // after the splitting, which is why it does not count towards the character limit.
    cue.text = withPersonLabel(joinWords(words), words.front().person, options_.withPersonLabels);
    return cue;
}

kastr SrtCueBuilder::joinWords(const std::vector<WordData>& words) {
    kastr joined;
    for (const auto& word : words)
        appendWord(joined, word.text);
    return joined;
}

kastr SrtCueBuilder::withPersonLabel(const kastr& text, const std::shared_ptr<Person>& person,
                                     bool enabled) {
    if (!enabled || !person)
        return text;
    return person->getName() + u": " + text;
}

kastr SrtCueBuilder::formatTimestamp(int32_t millis) {
    const long m = std::max<long>(millis, 0);
    char buffer[32];
    // For example, 3725042 ms gives "01:02:05,042". The largest 32-bit value has 596 hours, so the
    // result fits the buffer easily.
    std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld,%03ld", m / 3600000, (m / 60000) % 60,
                  (m / 1000) % 60, m % 1000);
    return kastr(buffer, buffer + std::char_traits<char>::length(buffer));
}

bool SrtCueBuilder::isSameSpeaker(const std::shared_ptr<Person>& a,
                                  const std::shared_ptr<Person>& b) {
    // Compares identity, not names: two persons with the same name stay apart, while consecutive
    // words without a speaker stay together.
    return a == b;
}
