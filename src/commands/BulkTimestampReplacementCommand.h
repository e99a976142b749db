#pragma once

#include "commands/Command.h"
#include "data/StyleList.h"
#include "utils/Range.h"
#include "utils/Timestamp.h"
#include "utils/kastr.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Passage;
class Text;
class TextReplacementMap;

/// Replaces many written timestamps of a text by timestamp markers (U+F475) in one step: the
/// whole new state of the text (content, paragraph starts, styles, timestamps, passage ranges)
/// is computed at once through one position map, set in one go, and announced with one
/// document notification that carries the map. Undo and redo are state swaps.
class BulkTimestampReplacementCommand : public Command {
public:
    /// One written timestamp: its range in the content and the time it stands for.
    struct Replacement {
        Range range;
        int32_t millis = 0;
    };

    /// Everything the command sets on the text.
    struct State {
        kastr content;
        std::vector<int> paraStarts;
        StyleList styles;
        std::vector<std::pair<int, Timestamp>> timestamps;
        std::vector<std::pair<std::shared_ptr<Passage>, Range>> passageRanges;
    };

    /// A new, unexecuted command, or null when the replacement cannot be done in one step and
    /// the caller must take the slow path: an empty list; a list not sorted, overlapping or
    /// outside the content; a written timestamp holding U+2029, a line feed or a speaker
    /// marker; a passage that is empty, lies outside the content or (a person range) does not
    /// start at a speaker marker; a passage that would shrink to nothing; or two passages that
    /// would become mergeable.
    static std::unique_ptr<BulkTimestampReplacementCommand>
    create(const std::shared_ptr<Text>& text, const std::vector<Replacement>& replacements);

    BulkTimestampReplacementCommand(const std::shared_ptr<Text>& text, State state,
                                    std::shared_ptr<const TextReplacementMap> map);

    /// Sets the state and returns the command that sets the previous state back.
    std::unique_ptr<Command> doStuff() override;
    /// Cannot follow a change of its own document.
    bool followOutsideChange(const HistoryShift& shift, HistoryShift& after) override;

private:
    std::shared_ptr<Text> text_;
    State state_;
    std::shared_ptr<const TextReplacementMap> map_;
};
