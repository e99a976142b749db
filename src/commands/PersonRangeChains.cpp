#include "commands/PassageCommand.h"

#include "commands/CommandChain.h"
#include "commands/MetaInfoCommand.h"
#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRangeQueries.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/SpeakerLayout.h"
#include "utils/Markers.h"

#include <algorithm>

// Person ranges mark the text a person speaks. Each starts at a speaker marker (U+F476) that
// stands at a paragraph start and reaches up to the next speaker change. The plans below are
// made from the registry when the chain is built; the commands are created when it runs.

namespace {

using PersonRangeChainsRangePtr = std::shared_ptr<MetaInfoRange>;

constexpr MergeIntent kPersonRangeChainsByPolicy{0, 0};
constexpr MergeIntent kPersonRangeChainsAlways{1, 1};

std::vector<PersonRangeChainsRangePtr> personRangeChainsPersonRanges(const Document* document) {
    return PassageRegistry::getMetaInfoRanges(document, PassageRegistry::isPersonRange);
}

std::shared_ptr<Person> personRangeChainsPersonOf(const MetaInfoRange& range) {
    const auto* meta = dynamic_cast<const PersonMetaInfo*>(range.getMetaInfo().get());
    return meta ? meta->getPerson() : nullptr;
}

} // namespace

std::vector<PassageCommand::PersonRangeOp>
PassageCommand::planInsertPersonRange(const std::shared_ptr<Person>& person,
                                      const std::shared_ptr<Document>& document, const Range& range,
                                      bool extend) {
    std::vector<PersonRangeOp> plan;
    if (!document)
        return plan;
    Range r = range;
    if (extend) {
        // The range reaches on to the next turn when no turn holds its end. Both are read near
        // the end, whatever the length of the text.
        const int e = r.getEnd();
        bool inside = false;
        for (const PersonRangeChainsRangePtr& other :
             MetaInfoRangeQueries::getMeeting(document.get(), e, e, PassageRegistry::isPersonRange))
            if (other->getStart() <= e && other->getEnd() > e)
                inside = true;
        int limit = document->getContentLength();
        if (const PersonRangeChainsRangePtr next = MetaInfoRangeQueries::getFirstFrom(
                document.get(), e, PassageRegistry::isPersonRange))
            limit = std::min(limit, next->getStart());
        if (!inside && e < limit)
            r.setLimits(r.getStart(), limit);
    }
    // Only the ranges meeting the new one matter: the registry finds them without reading
    // every range of the document.
    const std::vector<PersonRangeChainsRangePtr> ranges =
        PassageRegistry::getMetaInfoRanges(document.get(), r, PassageRegistry::isPersonRange);

    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        const PersonRangeChainsRangePtr& a = *it;
        if (personRangeChainsPersonOf(*a) == person || !a->getRange().intersects(r))
            continue;
        if (a->getStart() >= r.getStart() && a->getEnd() <= r.getEnd()) {
            plan.push_back({DELETE_RANGE, a, nullptr, nullptr, nullptr, Range()});
        } else if (a->getStart() < r.getStart() && a->getEnd() > r.getEnd()) {
            plan.push_back({MODIFY_RANGE, a, nullptr, nullptr, nullptr,
                            Range(a->getStart(), r.getStart() - a->getStart())});
            plan.push_back({NEW_RANGE, nullptr, a->getMetaInfo(), nullptr, document,
                            Range(r.getEnd(), a->getEnd() - r.getEnd())});
        } else if (a->getStart() < r.getStart()) {
            plan.push_back({MODIFY_RANGE, a, nullptr, nullptr, nullptr,
                            Range(a->getStart(), r.getStart() - a->getStart())});
        } else {
            plan.push_back({MODIFY_RANGE, a, nullptr, nullptr, nullptr,
                            Range(r.getEnd(), a->getEnd() - r.getEnd())});
        }
    }
    plan.push_back({NEW_RANGE, nullptr, nullptr, person, document, r});
    return plan;
}

void PassageCommand::chainPersonRangeOp(CommandChain& chain, const PersonRangeOp& op,
                                        std::shared_ptr<MetaInfoRange>& out, MergeIntent intent) {
    switch (op.kind) {
    case MODIFY_RANGE:
        chainModifyMetaInfoRange(chain, op.metaInfoRange, op.range, out,
                                 kPersonRangeChainsByPolicy);
        break;
    case NEW_RANGE: {
        std::shared_ptr<MetaInfo> meta = op.metaInfo;
        if (!meta && op.document && op.person) {
            const std::shared_ptr<Project> project = op.document->getProject();
            meta = MetaInfoRegistry::findPersonMetaInfo(op.person, project);
            if (!meta) {
                // Registered by a step of the chain, so that undo takes it out again.
                meta = std::make_shared<PersonMetaInfo>(op.person, project);
                chain.add([meta] { return MetaInfoCommand::createInsertMetaInfoCmd(meta); });
            }
        }
        if (meta)
            chainNewMetaInfoRange(chain, meta, op.document, op.range, out, intent);
        break;
    }
    case DELETE_RANGE: {
        const PersonRangeChainsRangePtr range = op.metaInfoRange;
        chain.add([range] { return createDeletePassageOnlyCommand(range); });
        break;
    }
    default:
        break;
    }
}

void PassageCommand::chainInsertPersonRange(CommandChain& chain,
                                            const std::shared_ptr<Person>& person,
                                            const std::shared_ptr<Document>& document,
                                            const Range& range, MergeIntent intent) {
    for (const PersonRangeOp& op : planInsertPersonRange(person, document, range, true)) {
        // The result passage must outlive the sub-chain that the step builds and runs.
        auto out = std::make_shared<PersonRangeChainsRangePtr>();
        chain.addDeferred(
            [op, intent, out](CommandChain& sub) { chainPersonRangeOp(sub, op, *out, intent); });
    }
}

void PassageCommand::executeInsertPersonRange(const std::shared_ptr<Person>& person,
                                              const std::shared_ptr<Document>& document,
                                              const Range& range, MergeIntent intent) {
    if (!person)
        return;
    const std::shared_ptr<Document> parent = person->getLockedParent();
    if (!parent)
        return;
    CommandChain chain(parent->getProject(), -1);
    chainInsertPersonRange(chain, person, document, range, intent);
    chain.execute();
}

void PassageCommand::chainDeletePersonRangeSteps(CommandChain& chain,
                                                 const std::shared_ptr<MetaInfoRange>& range) {
    if (!range)
        return;
    // The ranges ending where this one starts hold its position before, so a window query
    // finds them (a scan of every range would make deleting many ranges quadratic).
    std::vector<PersonRangeChainsRangePtr> preceding;
    const int start = range->getStart();
    if (start > 0)
        for (const auto& passage : PassageRegistry::getPassages(
                 range->getDocument().get(), Range(start - 1, 1),
                 TypeFilter<PassageType>::exact(PassageType::MetaInfoRange))) {
            auto other = std::dynamic_pointer_cast<MetaInfoRange>(passage);
            if (other && other != range && other->getEnd() == start &&
                PassageRegistry::isPersonRange(*other))
                preceding.push_back(other);
        }
    chain.add([range] { return createDeletePassageOnlyCommand(range); });
    const int end = range->getEnd();
    for (const PersonRangeChainsRangePtr& p : preceding) {
        auto out = std::make_shared<PersonRangeChainsRangePtr>();
        chain.addDeferred([p, end, out](CommandChain& sub) {
            chainModifyMetaInfoRange(sub, p, Range(p->getStart(), end - p->getStart()), *out,
                                     kPersonRangeChainsByPolicy);
        });
    }
}

void PassageCommand::chainDeletePersonRange(CommandChain& chain,
                                            const std::shared_ptr<MetaInfoRange>& range) {
    chainDeletePersonRangeSteps(chain, range);
}

void PassageCommand::bundleDeletePersonRange(Command* command,
                                             const std::shared_ptr<MetaInfoRange>& range) {
    if (!command)
        return;
    CommandChain chain(command);
    chainDeletePersonRangeSteps(chain, range);
    chain.execute();
}

void PassageCommand::executeDeletePersonRange(const std::shared_ptr<MetaInfoRange>& range) {
    if (!range || !range->getDocument())
        return;
    CommandChain chain(range->getDocument()->getProject(), -1);
    chainDeletePersonRangeSteps(chain, range);
    chain.execute();
}

// A range is in order when it starts at a speaker marker that opens its paragraph (only the
// paragraph's lead of timestamps and blanks before it; a range of an older file may start at
// that lead). One that is not (typically after a removal joined two paragraphs) gives its text
// to the range before it; when a later paragraph of its text still opens with a speaker marker,
// the person gets a range again from that marker to the old end. The search runs in the raw
// content, in document positions: the plain content writes speaker markers as names and would
// never show a marker, nor give document positions.
void PassageCommand::chainAdjustPersonRanges(CommandChain& chain,
                                             const std::shared_ptr<Document>& document,
                                             const Range& range) {
    if (!document)
        return;
    for (const PersonRangeChainsRangePtr& a : personRangeChainsPersonRanges(document.get())) {
        // Also a range whose marker the removal left behind timestamps or blanks that now
        // follow the removal point.
        const int s = a->getStart();
        if (s < range.getStart() || SpeakerLayout::leadStart(*document, s) >= range.getEnd())
            continue;
        if (SpeakerLayout::opensTurn(*document, s))
            continue;
        chain.addDeferred([a](CommandChain& sub) { chainDeletePersonRangeSteps(sub, a); });

        const int end = a->getEnd();
        int markerPos = -1;
        for (int p = s + 1; p < end; ++p)
            if (document->isPersonCharAt(p) && SpeakerLayout::opensParagraph(*document, p)) {
                markerPos = p;
                break;
            }
        if (markerPos < 0)
            continue;
        const std::shared_ptr<Person> person = personRangeChainsPersonOf(*a);
        chain.addDeferred([person, document, markerPos, end](CommandChain& sub) {
            chainInsertPersonRange(sub, person, document, Range(markerPos, end - markerPos),
                                   kPersonRangeChainsAlways);
        });
    }
}

void PassageCommand::executeAdjustPersonRanges(const std::shared_ptr<Document>& document,
                                               const Range& range) {
    if (!document)
        return;
    CommandChain chain(document->getProject(), -1);
    chainAdjustPersonRanges(chain, document, range);
    chain.execute();
}
