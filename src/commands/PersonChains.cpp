// The chain helpers of PersonCommand: whole operations on persons built from the person list
// commands, the person range chains and the content deletion.
#include "commands/PersonCommand.h"

#include "commands/BulkContentDeletionCommand.h"
#include "commands/CommandChain.h"
#include "commands/MetaInfoCommand.h"
#include "commands/PassageCommand.h"
#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/SpeakerLayout.h"
#include "utils/Range.h"

#include <algorithm>
#include <vector>

namespace {

bool isPersonMetaInfoOf(const MetaInfo* metaInfo, const Person* person) {
    const auto* pmi = dynamic_cast<const PersonMetaInfo*>(metaInfo);
    return pmi && pmi->getPerson().get() == person;
}

/// The first registered person meta information of the person in its project; null when none.
std::shared_ptr<PersonMetaInfo> findPersonMetaInfo(const std::shared_ptr<Person>& person) {
    return MetaInfoRegistry::findPersonMetaInfo(person, person->getProject());
}

/// The person ranges of the document that belong to the person, in position order.
std::vector<std::shared_ptr<MetaInfoRange>> rangesOf(const std::shared_ptr<Document>& document,
                                                     const std::shared_ptr<Person>& person) {
    const Person* raw = person.get();
    return PassageRegistry::getMetaInfoRanges(document.get(), [raw](const MetaInfoRange& range) {
        return isPersonMetaInfoOf(range.getMetaInfo().get(), raw);
    });
}

} // namespace

void PersonCommand::chainDeletePerson(CommandChain& chain, const std::shared_ptr<Person>& person,
                                      const std::shared_ptr<Document>& document) {
    chain.add([person] { return createDeletePersonCommand(person); });
    chain.addToBundle([person, document](Command* head) {
        if (!person)
            return;
        const std::shared_ptr<PersonMetaInfo> metaInfo = findPersonMetaInfo(person);
        if (document)
            for (const std::shared_ptr<MetaInfoRange>& range : rangesOf(document, person))
                PassageCommand::bundleDeletePersonRange(head, range);
        if (metaInfo)
            head->executeAndBundleWith(MetaInfoCommand::createDeleteMetaInfoCmd(metaInfo));
    });
    chainDeleteUnnecessaryPersonMarkers(chain, document);
}

void PersonCommand::chainDeleteUnnecessaryPersonMarkers(CommandChain& chain,
                                                        const std::shared_ptr<Document>& document) {
    chain.addToBundle([document](Command* head) {
        if (!document)
            return;
        // A marker stays when a range opens it: starts at it, or starts at the lead of its
        // paragraph (timestamps and blanks) that the marker follows, as files of earlier
        // versions and imports have it. Every other marker goes, in one bulk deletion (one by
        // one, each would move every later passage).
        std::vector<int> opened;
        for (const std::shared_ptr<MetaInfoRange>& range :
             PassageRegistry::getMetaInfoRanges(document.get(), PassageRegistry::isPersonRange))
            if (const int marker = SpeakerLayout::openedMarker(*document, range->getStart());
                marker >= 0)
                opened.push_back(marker);
        std::sort(opened.begin(), opened.end());
        std::vector<Range> superfluous;
        for (int marker : document->getPersonCharPositions())
            if (!std::binary_search(opened.begin(), opened.end(), marker))
                superfluous.emplace_back(marker, 1);
        if (superfluous.empty())
            return;
        head->executeAndBundleWith(
            std::make_unique<BulkContentDeletionCommand>(document, std::move(superfluous)));
    });
}

void PersonCommand::chainRenamePerson(CommandChain& chain, const std::shared_ptr<Person>& person,
                                      const kastr& name) {
    if (!person)
        return;
    const std::shared_ptr<Document> document = person->getLockedParent();
    if (!document)
        return;

    std::shared_ptr<Person> existing;
    for (const std::shared_ptr<Person>& other : PersonRegistry::getPersons(document.get())) {
        if (other != person && other->getName() == name) {
            existing = other;
            break;
        }
    }
    if (existing) {
        if (findPersonMetaInfo(person)) {
            const MergeIntent always{1, 1};
            for (const std::shared_ptr<MetaInfoRange>& range : rangesOf(document, person))
                PassageCommand::chainInsertPersonRange(chain, existing, range->getDocument(),
                                                       range->getRange(), always);
        }
        chainDeletePerson(chain, person, document);
    }
    chain.add([person, name]() -> std::unique_ptr<Command> {
        if (person->getName() == name)
            return nullptr;
        return createChangePersonNameCommand(person, name);
    });
}
