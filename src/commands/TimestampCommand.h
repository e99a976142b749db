#pragma once

#include "commands/Command.h"
#include "data/EditMode.h"
#include "utils/Range.h"
#include "utils/Timestamp.h"

#include <memory>
#include <utility>
#include <vector>

class Text;

/// Changes the timestamp list of a text undoably: new timestamps with their marker character,
/// copied timestamps put back, changed values, merged lists, and the shifts that keep the list
/// in step with content edits (expand after an insertion, narrow after a removal).
///
/// Only `NEW` touches the content (it inserts the marker U+F475 through a nested content
/// command); `INSERT` and `DELETE` change the list alone.
class TimestampCommand : public Command {
public:
    using TimestampList = std::vector<std::pair<int, Timestamp>>;

    /// For `EXPAND` and `NARROW`: the inserted or removed content range.
    TimestampCommand(const std::shared_ptr<Text>& text, const Range& range, EditMode mode);
    /// `REPLACE` with the complete new list, sorted by position.
    TimestampCommand(const std::shared_ptr<Text>& text, TimestampList timestamps);
    TimestampCommand(const std::shared_ptr<Text>& text, int position, const Timestamp& timestamp,
                     EditMode mode);

    /// A marker at the position and a list entry with the timestamp's time.
    static std::unique_ptr<TimestampCommand>
    createNewTimestampCommand(const std::shared_ptr<Text>& text, int position,
                              const Timestamp& timestamp);
    /// As a new timestamp, with the time taken from the text (see `calculateTime`).
    static std::unique_ptr<TimestampCommand>
    createNewCalculatedTimestampCommand(const std::shared_ptr<Text>& text, int position);
    /// A list entry only; the marker is expected to stand at the position already.
    static std::unique_ptr<TimestampCommand>
    createInsertTimestampCommand(const std::shared_ptr<Text>& text, int position,
                                 const Timestamp& timestamp);
    /// Removes the list entry at the position (not the marker).
    static std::unique_ptr<TimestampCommand>
    createDeleteTimestampCommand(const std::shared_ptr<Text>& text, int position);
    static std::unique_ptr<TimestampCommand>
    createModifyTimestampCommand(const std::shared_ptr<Text>& text, int position,
                                 const Timestamp& timestamp);
    static std::unique_ptr<TimestampCommand> createExpandCommand(const std::shared_ptr<Text>& text,
                                                                 const Range& range);
    static std::unique_ptr<TimestampCommand> createNarrowCommand(const std::shared_ptr<Text>& text,
                                                                 const Range& range);
    /// Merges the list (sorted by position) into the text's: at an equal position a given
    /// entry replaces the existing one, and of several given ones the first wins. Returns
    /// null when the merge would change nothing; the caller must check.
    static std::unique_ptr<TimestampCommand>
    createMergeUniqueCommand(const std::shared_ptr<Text>& text, const TimestampList& timestamps);

    std::unique_ptr<Command> doStuff() override;
    bool followOutsideChange(const HistoryShift& shift, HistoryShift& after) override;

    EditMode getMode() const { return mode_; }
    int getPosition() const { return position_; }
    const Timestamp& getTimestamp() const { return timestamp_; }

    /// Typing joined into one undo step: both narrow the same text's timestamps (the inverses
    /// of text insertions) and `next`'s range starts where this one's ends.
    bool canAbsorb(const TimestampCommand& next) const;
    /// This command's range then covers both.
    void absorb(const TimestampCommand& next);

    /// The time a calculated new timestamp gets at the position: the time of a timestamp that
    /// stands there, else the previous timestamp's time (-1 without one), replaced by the time
    /// the text interpolates for the position when a word lies between the two.
    static int calculateTime(const std::shared_ptr<Text>& text, int position);

private:
    Timestamp timestamp_;
    bool calculated_ = false;
    std::shared_ptr<Text> text_;
    int position_ = 0;
    EditMode mode_;
    Range range_ = Range::NULL_RANGE;
    TimestampList timestamps_;
};
