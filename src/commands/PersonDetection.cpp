// PersonRegistry's speaker detection that runs commands: it lives in the command layer.
#include "data/PersonRegistry.h"

#include "commands/BulkImportedPersonsCommand.h"
#include "commands/CommandChain.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "commands/PersonCommand.h"
#include "data/Document.h"
#include "data/Person.h"
#include "data/Text.h"
#include "utils/Markers.h"

#include <memory>

// Only queues steps: the labels are found now, while commands are created when the chain runs.
// Each label adds four steps that must run in this order: delete the label, insert the marker,
// settle the person, create the range. With "Ann: " at 0 and another label at 40, the later one is
// replaced first; the edit at 0 then removes five characters and adds one, so the later turn
// starts at 36 and Ann's range becomes 0 to 36.
void PersonRegistry::detectAndInsertPersons(const std::shared_ptr<Document>& document, int limit,
                                            CommandChain& chain) {
    if (!document)
        return;
    const std::vector<PersonDesignator> designators =
        detectPersonDesignators(document.get(), limit);
    if (designators.empty())
        return;
    // From the last label to the first: each replacement leaves the positions before it valid,
    // and each new range reaches up to the speaker range that follows it. A label of the same
    // speaker as the one before merges into that range; its marker is then removed last.
    for (auto it = designators.rbegin(); it != designators.rend(); ++it) {
        const PersonDesignator designator = *it;
        const int start = designator.range.getStart();
        // A slot shared by two steps of this label: the bundled step fills it and the deferred one
        // reads it, long after this loop has ended.
        auto person = std::make_shared<std::shared_ptr<Person>>();
        chain.add([document, designator]() -> std::unique_ptr<Command> {
            if (designator.range.getLength() <= 0)
                return nullptr;
            return DocumentCommand::createDeleteContentCommand(document, designator.range);
        });
        chain.add([document, start] {
            return DocumentCommand::createInsertTextCommand(document, start, PERSON_STRING, {});
        });
        // The name is looked up when the step runs, not when it is queued, so a second label "Ann"
        // finds the person that an earlier step created instead of adding a duplicate.
        chain.addToBundle([document, designator, person](Command* head) {
            for (const std::shared_ptr<Person>& p : getPersons(document.get())) {
                if (p->getName() == designator.name) {
                    *person = p;
                    return;
                }
            }
            auto* create = static_cast<PersonCommand*>(head->executeAndBundleWith(
                PersonCommand::createNewPersonCommand(designator.name, document)));
            *person = create->getPerson();
        });
        // Deferred because the person is unknown until the step before has run. The range covers
        // just the marker; chainInsertPersonRange extends it to the next turn or the end of the
        // content.
        chain.addDeferred([document, start, person](CommandChain& sub) {
            if (*person)
                PassageCommand::chainInsertPersonRange(sub, *person, document, Range(start, 1),
                                                       MergeIntent{1, 1});
        });
    }
    PersonCommand::chainDeleteUnnecessaryPersonMarkers(chain, document);
}

void PersonRegistry::detectAndInsertPersons(const std::shared_ptr<Document>& document, int limit,
                                            Command* head) {
    if (!document)
        return;
    // Given a head, the steps join that command; otherwise they form a chain of their own on the
    // document's project.
    if (head) {
        CommandChain chain(head);
        detectAndInsertPersons(document, limit, chain);
        chain.execute();
    } else {
        CommandChain chain(document->getProject(), -1);
        detectAndInsertPersons(document, limit, chain);
        chain.execute();
    }
}

void PersonRegistry::detectAndInsertPersonsForImport(const std::shared_ptr<Document>& document,
                                                     unsigned maxWords, Command* anchor) {
    if (!document)
        return;
    // Capped before the cast, since a large unsigned value would turn negative as an int:
    // 4294967295 becomes 1048576, not -1.
    const int limit = static_cast<int>(std::min<unsigned>(maxWords, 1u << 20));
    const std::shared_ptr<Text> text = std::dynamic_pointer_cast<Text>(document);
    if (!text) {
        detectAndInsertPersons(document, limit, anchor);
        return;
    }
    const std::vector<PersonDesignator> designators = detectPersonDesignators(text.get(), limit);
    if (designators.empty())
        return;
    // A null result means that the bulk command does not apply; control then falls through to the
    // step-by-step route, which detects the labels again.
    if (auto made = BulkImportedPersonsCommand::create(text, designators)) {
        Command* command = Command::execute(std::move(made));
        if (anchor)
            anchor->bundleWith(command);
        return;
    }
    detectAndInsertPersons(text, limit, anchor);
}
