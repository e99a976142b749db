#pragma once

#include "commands/Command.h"
#include "data/PersonRegistry.h"
#include "data/StyleList.h"
#include "utils/Range.h"
#include "utils/TextReplacementMap.h"
#include "utils/kastr.h"

#include <memory>
#include <utility>
#include <vector>

class MetaInfoRange;
class Person;
class PersonMetaInfo;
class Text;

/// Converts the speaker labels of a freshly imported, still bare text in one step: each label
/// becomes a speaker marker (or disappears when the same speaker continues), persons are added
/// by name and person ranges cover each speaker's paragraphs. Content, paragraph starts and
/// styles are replaced at once and one document change notice carries the position map of all
/// edits; undo and redo are one step each, and a redo brings back the same range objects.
class BulkImportedPersonsCommand : public Command {
public:
    /// Content, paragraph starts and styles of a text.
    struct State {
        kastr content;
        std::vector<int> paraStarts;
        StyleList styles;
    };

    /// Where a turn that another speaker's follows ends: behind the paragraph sign that closes
    /// its last paragraph (the shape of imported texts), or before it (the shape of the
    /// program's own turns, which an exchange file's speakers are given back in).
    enum class TurnEnd { WithParagraphSign, BeforeParagraphSign };

    /// The command for the designators (in text order, not overlapping), or null when the text
    /// does not qualify: it is missing, has timestamps or passages of any kind, already holds a
    /// speaker or timestamp marker, the list is empty or out of order, or a label contains a
    /// paragraph separator or a line feed. The caller then takes the general path.
    static std::unique_ptr<BulkImportedPersonsCommand>
    create(const std::shared_ptr<Text>& text,
           const std::vector<PersonRegistry::PersonDesignator>& designators,
           TurnEnd turnEnd = TurnEnd::WithParagraphSign);
    /// The edits the command applies, one per designator: the label replaced by one marker, or
    /// by nothing when its name equals the previous designator's exactly.
    static std::vector<TextReplacementMap::Edit>
    plannedEdits(const std::vector<PersonRegistry::PersonDesignator>& designators);

    BulkImportedPersonsCommand(const std::shared_ptr<Text>& text, State&& state,
                               std::shared_ptr<const TextReplacementMap> map);

    std::unique_ptr<Command> doStuff() override;
    /// Cannot follow a change of its own document.
    bool followOutsideChange(const HistoryShift& shift, HistoryShift& after) override;

    const std::vector<std::shared_ptr<Person>>& getNewPersons() const { return newPersons_; }
    const std::vector<std::shared_ptr<MetaInfoRange>>& getCreatedRanges() const {
        return createdRanges_;
    }
    const std::shared_ptr<const TextReplacementMap>& getMap() const { return map_; }

private:
    std::unique_ptr<Command> doForward();
    std::unique_ptr<Command> doUndoForm();
    /// Exchanges the text's content, paragraph starts and styles with the kept version.
    void install();

    std::shared_ptr<Text> text_;
    /// The version of the text that is not the current one: the converted text while the
    /// command is undone, the text before it while it is done. The command and its inverse
    /// share it and each exchanges it with the text, so no run copies the whole text.
    std::shared_ptr<State> state_;
    std::shared_ptr<const TextReplacementMap> map_;
    std::vector<std::shared_ptr<Person>> newPersons_;
    std::vector<std::pair<std::shared_ptr<Person>, Range>> personRanges_;
    std::vector<std::shared_ptr<MetaInfoRange>> createdRanges_;
    /// The person meta information made for persons that had none, registered by each run.
    std::vector<std::shared_ptr<PersonMetaInfo>> newMetaInfos_;
    bool undoForm_ = false;
};
