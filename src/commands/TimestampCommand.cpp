/*
 * Carries out one edit of a text's timestamp list, chosen by an edit mode, and hands back the
 * command that undoes it. The factories fix the mode and its operands; `doStuff` changes the list
 * and builds the inverse, so that NEW and INSERT are answered by DELETE, EXPAND and NARROW by each
 * other, and CHANGE and REPLACE by their own kind with the old values. `followOutsideChange` moves
 * the stored positions along with edits made outside this command, and `absorb` joins neighbouring
 * NARROW commands.
 */
#include "commands/TimestampCommand.h"

#include "commands/DocumentCommand.h"
#include "commands/HistoryShift.h"
#include "data/Text.h"
#include "utils/Markers.h"
#include "utils/Patterns.h"

#include <utility>

TimestampCommand::TimestampCommand(const std::shared_ptr<Text>& text, const Range& range,
                                   EditMode mode)
    : text_(text), mode_(mode), range_(range) {
    setProject(text ? text->getProject() : nullptr);
}

TimestampCommand::TimestampCommand(const std::shared_ptr<Text>& text, TimestampList timestamps)
    : text_(text), mode_(EditMode::REPLACE), timestamps_(std::move(timestamps)) {
    setProject(text ? text->getProject() : nullptr);
}

TimestampCommand::TimestampCommand(const std::shared_ptr<Text>& text, int position,
                                   const Timestamp& timestamp, EditMode mode)
    : timestamp_(timestamp), text_(text), position_(position), mode_(mode) {
    setProject(text ? text->getProject() : nullptr);
}

std::unique_ptr<TimestampCommand>
TimestampCommand::createNewTimestampCommand(const std::shared_ptr<Text>& text, int position,
                                            const Timestamp& timestamp) {
    return std::unique_ptr<TimestampCommand>(
        new TimestampCommand(text, position, timestamp, EditMode::NEW));
}

std::unique_ptr<TimestampCommand>
TimestampCommand::createNewCalculatedTimestampCommand(const std::shared_ptr<Text>& text,
                                                      int position) {
    // `doStuff` does not read this empty timestamp: with `calculated_` set it works out the time
    // when it runs, from the text as it stands then, not as it stood when the command was made.
    auto command = std::make_unique<TimestampCommand>(text, position, Timestamp(), EditMode::NEW);
    command->calculated_ = true;
    return command;
}

std::unique_ptr<TimestampCommand>
TimestampCommand::createInsertTimestampCommand(const std::shared_ptr<Text>& text, int position,
                                               const Timestamp& timestamp) {
    return std::unique_ptr<TimestampCommand>(
        new TimestampCommand(text, position, timestamp, EditMode::INSERT));
}

std::unique_ptr<TimestampCommand>
TimestampCommand::createDeleteTimestampCommand(const std::shared_ptr<Text>& text, int position) {
    return std::unique_ptr<TimestampCommand>(
        new TimestampCommand(text, position, Timestamp(), EditMode::DELETE));
}

std::unique_ptr<TimestampCommand>
TimestampCommand::createModifyTimestampCommand(const std::shared_ptr<Text>& text, int position,
                                               const Timestamp& timestamp) {
    return std::unique_ptr<TimestampCommand>(
        new TimestampCommand(text, position, timestamp, EditMode::CHANGE));
}

std::unique_ptr<TimestampCommand>
TimestampCommand::createExpandCommand(const std::shared_ptr<Text>& text, const Range& range) {
    return std::unique_ptr<TimestampCommand>(new TimestampCommand(text, range, EditMode::EXPAND));
}

std::unique_ptr<TimestampCommand>
TimestampCommand::createNarrowCommand(const std::shared_ptr<Text>& text, const Range& range) {
    return std::unique_ptr<TimestampCommand>(new TimestampCommand(text, range, EditMode::NARROW));
}

std::unique_ptr<TimestampCommand>
TimestampCommand::createMergeUniqueCommand(const std::shared_ptr<Text>& text,
                                           const TimestampList& timestamps) {
    if (!text)
        return nullptr;
    const TimestampList& current = text->getTimestampsRef();
    // One pass over both sorted lists; at an equal position the given entry goes first, and
    // of consecutive entries at one position only the first stays.
    TimestampList merged;
    merged.reserve(current.size() + timestamps.size());
    std::size_t i = 0;
    std::size_t j = 0;
    auto take = [&merged](const std::pair<int, Timestamp>& entry) {
        if (merged.empty() || merged.back().first != entry.first)
            merged.push_back(entry);
    };
    // Given 5:A, 9:B and current 5:C, 7:D: A is taken first because `<=` favours the given side, C
    // is dropped as a second entry at 5, then D and B follow, which makes 5:A, 7:D, 9:B. `take`
    // looks at the last merged entry only, so both lists must be sorted for positions to stay
    // unique.
    while (i < timestamps.size() || j < current.size()) {
        if (j == current.size() ||
            (i < timestamps.size() && timestamps[i].first <= current[j].first))
            take(timestamps[i++]);
        else
            take(current[j++]);
    }
    if (merged == current)
        return nullptr;
    return std::unique_ptr<TimestampCommand>(new TimestampCommand(text, std::move(merged)));
}

bool TimestampCommand::canAbsorb(const TimestampCommand& next) const {
    // The end of a range is exclusive: start 5 with length 1 ends at 6, so a next range starting
    // at 6 fits and the joined one is start 5 with length 2. The check for a text keeps two
    // commands without one from counting as a match.
    return mode_ == EditMode::NARROW && next.mode_ == EditMode::NARROW && text_ &&
           next.text_ == text_ && next.range_.getStart() == range_.getEnd();
}

// Only the length grows, which covers both ranges solely when they touch, so `canAbsorb` must have
// agreed first.
void TimestampCommand::absorb(const TimestampCommand& next) {
    range_.setLength(range_.getLength() + next.range_.getLength());
}

// The text must not be null; `doStuff` has checked that before it calls this. A negative time from
// the text means that no timestamp stands at the position.
int TimestampCommand::calculateTime(const std::shared_ptr<Text>& text, int position) {
    const Timestamp at = text->getTimeStampOn(position);
    if (at.getMillis() >= 0)
        return at.getMillis();
    const auto [prevPos, prev] = text->getPrevTimestampFrom(position);
    int time = prev.getMillis();
    const int from = prevPos >= 0 ? prevPos : 0;
    const kastr span = text->getPlainContent(Range(from, std::max(0, position - from)));
    kamatch match;
    // With the previous timestamp at 20 and 5000 ms, and the position 30, a word between them
    // makes the text interpolate. Without a word, or when the text has no interpolated value to
    // give, the result stays 5000.
    if (boost::u32regex_search(span.cbegin(), span.cend(), match, WORD_REGEX.get())) {
        if (const auto interpolated = Text::getTimeInMillis(position, text))
            time = *interpolated;
    }
    return time;
}

std::unique_ptr<Command> TimestampCommand::doStuff() {
    if (!text_)
        return std::make_unique<EmptyCommand>(getProject());
    Text& text = *text_;
    switch (mode_) {
    case EditMode::NEW: {
        // Must come before the marker goes in, because `calculateTime` reads the content and the
        // timestamps around the position.
        const int time = calculated_ ? calculateTime(text_, position_) : timestamp_.getMillis();
        Command::execute(
            DocumentCommand::createInsertTextCommand(text_, position_, kastr(TS_STRING), {}));
        text.insertTimestamp(position_, time);
        return createDeleteTimestampCommand(text_, position_);
    }
    case EditMode::CHANGE: {
        const Timestamp before = text.getTimeStampOn(position_);
        text.changeTimestamp(position_, timestamp_);
        return createModifyTimestampCommand(text_, position_, before);
    }
    case EditMode::INSERT:
        text.insertTimestamp(position_, timestamp_.getMillis());
        return createDeleteTimestampCommand(text_, position_);
    case EditMode::DELETE:
        // Overwrites whatever the command was made with, so that the inverse puts back the value
        // the list holds at this run.
        timestamp_ = text.getTimeStampOn(position_);
        text.removeTimestamp(position_);
        return createInsertTimestampCommand(text_, position_, timestamp_);
    case EditMode::REPLACE: {
        // The inverse takes the old list before it is replaced. The text then gets a copy of
        // `timestamps_`, so the command keeps its own list for a further run and for
        // `followOutsideChange`.
        auto inverse = std::make_unique<TimestampCommand>(text_, text.getTimestamps());
        text.replaceTimestamps(TimestampList(timestamps_));
        return inverse;
    }
    case EditMode::EXPAND:
        text.moveTimestamps(range_.getStart(), range_.getLength());
        return createNarrowCommand(text_, range_);
    case EditMode::NARROW: {
        // For start 10 and length 3, the entries at 10 to 12 go first, then those behind them move
        // back by 3. Shifting first would bring an entry from 15 onto one still standing at 12.
        // Each deletion runs as its own command because the inverse returned below only shifts
        // positions and carries no times.
        for (const auto& [pos, stamp] : text.getTimestampsInRange(range_))
            Command::execute(createDeleteTimestampCommand(text_, pos));
        text.moveTimestamps(range_.getEnd(), -range_.getLength());
        return createExpandCommand(text_, range_);
    }
    default:
        return std::make_unique<EmptyCommand>(getProject());
    }
}

bool TimestampCommand::followOutsideChange(const HistoryShift& shift, HistoryShift& after) {
    // Positions in another document are not touched by the shift. A command without a text ends
    // here too.
    if (text_.get() != &shift.getDocument())
        return true;
    switch (mode_) {
    case EditMode::NEW: {
        // Writes its marker on every run.
        const int before = position_;
        if (!shift.mapPoint(position_))
            return false;
        // Passes on the position from before the mapping, with length 1 for the single marker
        // character. The other modes leave `after` alone because they do not write to the content.
        after.passInsertion(before, 1);
        return true;
    }
    case EditMode::CHANGE:
    case EditMode::INSERT:
    case EditMode::DELETE:
        return shift.mapPoint(position_);
    case EditMode::REPLACE:
        for (auto& entry : timestamps_)
            if (!shift.mapPoint(entry.first))
                return false;
        return true;
    case EditMode::EXPAND:
    case EditMode::NARROW:
        // A null range names no place in the text, so there is nothing to map and nothing that can
        // fail.
        return range_ == Range::NULL_RANGE || shift.mapRange(range_);
    default:
        return true;
    }
}
