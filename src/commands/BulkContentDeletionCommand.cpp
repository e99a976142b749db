#include "commands/BulkContentDeletionCommand.h"

#include "commands/ContentStateCommand.h"
#include "commands/HistoryShift.h"
#include "commands/PassageCommand.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfoRange.h"
#include "data/Passage.h"
#include "data/PassageEvent.h"
#include "data/PassageRegistry.h"
#include "data/SpeakerLayout.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "utils/TextReplacementMap.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

BulkContentDeletionCommand::BulkContentDeletionCommand(const std::shared_ptr<Document>& document,
                                                       std::vector<Range> ranges)
    : document_(document), ranges_(std::move(ranges)) {
    setProject(document ? document->getProject() : nullptr);
}

BulkContentDeletionCommand::BulkContentDeletionCommand(const std::shared_ptr<Document>& document,
                                                       std::vector<Range> ranges,
                                                       std::vector<kastr> replacements)
    : document_(document), ranges_(std::move(ranges)), replacements_(std::move(replacements)) {
    setProject(document ? document->getProject() : nullptr);
}

std::unique_ptr<Command> BulkContentDeletionCommand::doStuff() {
    if (!document_ || ranges_.empty())
        return std::make_unique<EmptyCommand>(getProject());
    if (!nested_.empty()) {
        // A redo: the data is as the first run found it, so the same commands make the same
        // change with the same passage objects (merges and repairs would make new ones).
        replay(nested_);
        return std::make_unique<EmptyCommand>(getProject());
    }
    const int length = document_->getContentLength();
    int previousEnd = 0;
    for (const Range& r : ranges_) {
        if (r.getStart() < previousEnd || r.getLength() <= 0 || r.getEnd() > length)
            throw std::out_of_range("bulk content deletion: stretches empty, out of order, "
                                    "overlapping or outside the content");
        previousEnd = r.getEnd();
    }
    if (!replacements_.empty() && replacements_.size() != ranges_.size())
        throw std::out_of_range("bulk content deletion: one replacement per stretch");
    const auto replacementLength = [this](std::size_t i) {
        return replacements_.empty() ? 0 : static_cast<int>(replacements_[i].size());
    };
    std::vector<TextReplacementMap::Edit> edits;
    edits.reserve(ranges_.size());
    // shift[i]: how far the stretches before stretch i move later text.
    std::vector<int> shift{0};
    shift.reserve(ranges_.size() + 1);
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
        edits.push_back({ranges_[i], replacementLength(i)});
        shift.push_back(shift.back() + replacementLength(i) - ranges_[i].getLength());
    }
    auto map = std::make_shared<const TextReplacementMap>(std::move(edits), true);
    // A position in the new content. Inside a stretch it collapses to the stretch's start; at
    // a stretch's end it goes behind the replacement when `behind` (text typed there is taken).
    const auto place = [this, &shift, &replacementLength](int p, bool behind) {
        const auto it = std::lower_bound(ranges_.begin(), ranges_.end(), p,
                                         [](const Range& d, int pos) { return d.getEnd() < pos; });
        const auto i = static_cast<std::size_t>(it - ranges_.begin());
        if (it == ranges_.end() || p <= it->getStart())
            return p + shift[i];
        const int start = it->getStart() + shift[i];
        return p == it->getEnd() && behind ? start + replacementLength(i) : start;
    };
    const auto mapped = [&place](const Range& r) {
        const int s = place(r.getStart(), true);
        return Range(s, std::max(0, place(r.getEnd(), false) - s));
    };
    const auto mappedPassage = [&place](const Passage& passage) {
        const Range& r = passage.getRange();
        const int s = place(r.getStart(), true);
        const bool appends = passage.getPolicy() == PassagePolicy::PERSON;
        return Range(s, std::max(0, place(r.getEnd(), appends) - s));
    };
    // Whether a stretch overlaps or touches r.
    const auto meets = [this](const Range& r) {
        const auto it =
            std::lower_bound(ranges_.begin(), ranges_.end(), r.getStart(),
                             [](const Range& d, int start) { return d.getEnd() < start; });
        return it != ranges_.end() && it->getStart() <= r.getEnd();
    };

    // One pass over the passages: those that lose all their text go, the others take their
    // mapped ranges; those at a stretch may meet a partner afterwards.
    ContentState state;
    std::vector<std::shared_ptr<Passage>> vanishing;
    std::vector<std::shared_ptr<Passage>> meeting;
    for (const std::shared_ptr<Passage>& passage : PassageRegistry::getPassages(document_.get())) {
        const Range& range = passage->getRange();
        const Range moved = mappedPassage(*passage);
        if (range.getLength() > 0 && moved.getLength() == 0) {
            vanishing.push_back(passage);
            continue;
        }
        if (meets(range))
            meeting.push_back(passage);
        if (moved != range)
            state.passageRanges.emplace_back(passage, moved);
    }

    const kastr& content = document_->getContent();
    state.content.reserve(content.size());
    std::size_t copied = 0;
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
        const Range& r = ranges_[i];
        state.content.append(content, copied, static_cast<std::size_t>(r.getStart()) - copied);
        if (!replacements_.empty())
            state.content += replacements_[i];
        copied = static_cast<std::size_t>(r.getEnd());
    }
    state.content.append(content, copied, kastr::npos);
    state.paraStarts = Document::computeParaStarts(state.content);
    state.styles = document_->getStyles();
    state.styles.remapRanges(mapped);
    if (const auto* text = dynamic_cast<const Text*>(document_.get())) {
        state.timestamps.reserve(text->getTimestampsRef().size());
        for (const auto& [pos, stamp] : text->getTimestampsRef()) {
            const auto it =
                std::upper_bound(ranges_.begin(), ranges_.end(), pos,
                                 [](int p, const Range& d) { return p < d.getStart(); });
            if (it != ranges_.begin() && std::prev(it)->inRange(pos))
                continue; // deleted with its text
            state.timestamps.emplace_back(place(pos, true), stamp);
        }
    }
    std::vector<int> points; // where the stretches were, in the new content
    points.reserve(ranges_.size());
    for (std::size_t i = 0; i < ranges_.size(); ++i)
        points.push_back(ranges_[i].getStart() + shift[i]);

    NestedCapture capture;
    // The passages that vanish go first, in the old positions their undo restores them at.
    for (auto it = vanishing.rbegin(); it != vanishing.rend(); ++it)
        if (PassageRegistry::isPassageRegisteredAndRelevant(it->get()))
            PassageCommand::executeDeletePassage(*it);
    Command::execute(std::make_unique<ContentStateCommand>(document_, std::move(state), map));
    for (auto it = meeting.rbegin(); it != meeting.rend(); ++it) {
        const std::shared_ptr<Passage>& passage = *it;
        if (!PassageRegistry::isPassageRegisteredAndRelevant(passage.get()))
            continue; // absorbed by a passage handled before
        if (!PassageCommand::findMergeCandidatesFor(passage).empty())
            PassageCommand::executeModifyPassage(passage, passage->getRange());
    }
    // A person range starting at a deletion point without a speaker marker that opens its
    // paragraph hands its text on, as after a single deletion.
    for (const auto& range :
         PassageRegistry::getMetaInfoRanges(document_.get(), PassageRegistry::isPersonRange)) {
        // At the point, or behind timestamps and blanks that follow it.
        const int s = range->getStart();
        const auto point =
            std::lower_bound(points.begin(), points.end(), SpeakerLayout::leadStart(*document_, s));
        if (point == points.end() || *point > s ||
            !PassageRegistry::isPassageRegisteredAndRelevant(range.get()))
            continue;
        if (SpeakerLayout::opensTurn(*document_, s))
            continue;
        PassageCommand::executeAdjustPersonRanges(document_, Range(s, 1));
    }
    nested_ = capture.take();
    return std::make_unique<EmptyCommand>(getProject());
}

bool BulkContentDeletionCommand::followOutsideChange(const HistoryShift& shift, HistoryShift&) {
    return document_.get() != &shift.getDocument();
}
