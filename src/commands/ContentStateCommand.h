#pragma once

#include "commands/Command.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "utils/Range.h"
#include "utils/kastr.h"

#include <memory>
#include <utility>
#include <vector>

class Document;
class Passage;
class TextReplacementMap;

/// Everything a bulk edit of a document's content sets at once.
struct ContentState {
    kastr content;
    std::vector<int> paraStarts;
    StyleList styles;
    Text::TimestampList timestamps; ///< texts only
    /// The passages whose ranges change, with their new ranges: in list order when they move
    /// towards the front (a deletion), in reverse list order when they move towards the back
    /// (an insertion), so that each is set between neighbours already in order.
    std::vector<std::pair<std::shared_ptr<Passage>, Range>> passageRanges;
};

/// Sets a content state on a document in one go (one document notice carrying the map of the
/// edit, one pair of passage notices per changed passage) and returns the command that sets
/// the state before back, with the inverse map.
class ContentStateCommand : public Command {
public:
    ContentStateCommand(const std::shared_ptr<Document>& document, ContentState state,
                        std::shared_ptr<const TextReplacementMap> map);

    std::unique_ptr<Command> doStuff() override;
    /// Cannot follow a change of its own document.
    bool followOutsideChange(const HistoryShift& shift, HistoryShift& after) override;

private:
    std::shared_ptr<Document> document_;
    ContentState state_;
    std::shared_ptr<const TextReplacementMap> map_;
};
