/*
 * Computes the complete state of a text after its written timestamps have become markers, and sets
 * it in one go. create() does all the checking and mapping and gives up with null at the first
 * obstacle, leaving text and passages untouched. Running the command first records the current
 * state as an inverse command of the same class, then sets the prepared one and sends the notices.
 * Since a run yields its own opposite, undo and redo take the same path through doStuff().
 */
#include "commands/BulkTimestampReplacementCommand.h"

#include "commands/HistoryShift.h"
#include "data/Coding.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/Passage.h"
#include "data/PassageEvent.h"
#include "data/PassageRegistry.h"
#include "data/Text.h"
#include "utils/Markers.h"
#include "utils/TextReplacementMap.h"

#include <algorithm>
#include <iterator>

namespace {

/// Whether the registry would merge the two passages if they touched: of one kind and, for
/// codings, of one code, for meta-information ranges (speakers), of one meta information.
bool wouldMerge(const Passage& a, const Passage& b) {
    // The general test comes first; the kinds below only narrow it. Codings need the identical
    // code object, ranges need equal meta information of the same exact type, and a range without
    // any never merges.
    if (!a.mergeable(&b))
        return false;
    if (const auto* coding = dynamic_cast<const Coding*>(&a)) {
        const auto* other = dynamic_cast<const Coding*>(&b);
        return other && coding->getCode() == other->getCode();
    }
    if (const auto* range = dynamic_cast<const MetaInfoRange*>(&a)) {
        const auto* other = dynamic_cast<const MetaInfoRange*>(&b);
        if (!other)
            return false;
        const auto& info = range->getMetaInfo();
        const auto& otherInfo = other->getMetaInfo();
        return info && otherInfo && info->getExactType() == otherInfo->getExactType() &&
               info->equals(*otherInfo);
    }
    return true;
}

} // namespace

std::unique_ptr<BulkTimestampReplacementCommand>
BulkTimestampReplacementCommand::create(const std::shared_ptr<Text>& text,
                                        const std::vector<Replacement>& replacements) {
    if (!text || replacements.empty())
        return nullptr;
    const kastr& content = text->getContent();
    const int length = text->getContentLength();

    std::vector<TextReplacementMap::Edit> edits;
    edits.reserve(replacements.size());
    int previousEnd = 0;
    // Touching ranges pass, as a start may equal the previous end, but an empty range is refused.
    for (const Replacement& r : replacements) {
        // The only caller passes sorted, separate ranges inside the content; anything else
        // is refused rather than guessed at.
        if (r.range.getStart() < previousEnd || r.range.getLength() <= 0 ||
            r.range.getEnd() > length)
            return nullptr;
        previousEnd = r.range.getEnd();
        const auto first = content.begin() + r.range.getStart();
        const auto last = content.begin() + r.range.getEnd();
        // Paragraph starts are carried over one for one and speaker ranges begin at their marker,
        // so none of these characters may vanish into a timestamp marker.
        if (std::any_of(first, last, [](kachar c) {
                return c == PAR_CHAR || c == NEW_LIGN_CHAR || c == PERSON_CHAR;
            }))
            return nullptr;
        edits.push_back({r.range, 1});
    }
    auto map = std::make_shared<const TextReplacementMap>(std::move(edits), true);

    const auto& stretches = map->getEdits();
    // Whether a position lies on a replaced stretch (its first unit included, its end not),
    // and whether it is the end of one; binary searches over the sorted stretches.
    const auto stretchAtOrBefore = [&stretches](int position) {
        // upper_bound finds the first stretch starting behind the position, so its predecessor is
        // the last one starting at or before it. end() stands for none.
        auto it = std::upper_bound(
            stretches.begin(), stretches.end(), position,
            [](int p, const TextReplacementMap::Edit& e) { return p < e.range.getStart(); });
        return it == stretches.begin() ? stretches.end() : std::prev(it);
    };
    const auto startsInStretch = [&](int position) {
        const auto it = stretchAtOrBefore(position);
        return it != stretches.end() && position < it->range.getEnd();
    };
    // Looks from position - 1 because another stretch may begin right at the position. With
    // stretches 3 to 8 and 8 to 13, a lookup at 8 would find the second, while one at 7 finds the
    // first, whose end is 8.
    const auto endsStretch = [&](int position) {
        const auto it = stretchAtOrBefore(position - 1);
        return it != stretches.end() && position == it->range.getEnd();
    };

    State state;
    std::vector<std::shared_ptr<Passage>> clones;
    for (const std::shared_ptr<Passage>& passage : PassageRegistry::getPassages(text.get())) {
        const Range& range = passage->getRange();
        if (range.getStart() < 0 || range.getLength() <= 0 || range.getEnd() > length)
            return nullptr;
        bool endAfter = false;
        if (const auto* meta = dynamic_cast<const MetaInfoRange*>(passage.get());
            meta && meta->isPersonRange()) {
            if (!text->isPersonCharAt(range.getStart()))
                return nullptr;
            // A turn takes the written timestamp at its end, unless that timestamp opens the
            // next paragraph: what stands before a marker belongs to its own paragraph.
            const int paragraph = text->getParagraphIndexByCharIndex(range.getEnd());
            // The first two tests also shield getParaRange() from an index that does not exist.
            endAfter = range.getEnd() >= length || paragraph < 0 ||
                       text->getParaRange(paragraph).getStart() != range.getEnd();
        }
        // Positions as if the stretches were cut out without a marker. A passage made up of
        // nothing but written timestamps has no length left here and stops the whole replacement.
        const int s1 = map->mapDeletedPosition(range.getStart());
        const int e1 = map->mapDeletedPosition(range.getEnd());
        if (s1 >= e1)
            return nullptr;
        // A passage that starts on a written timestamp starts on its marker; one that starts
        // right after it, after the marker. One that ends with a whole written timestamp ends
        // after its marker.
        const int j = map->mapPosition(range.getStart(), !startsInStretch(range.getStart()));
        const int k = map->mapPosition(range.getEnd(), endAfter || endsStretch(range.getEnd()));
        if (j >= k)
            return nullptr;
        // Passages that keep their range are not recorded, so they are neither set nor announced
        // when the command runs.
        const Range mapped(j, k - j);
        if (mapped != range)
            state.passageRanges.emplace_back(passage, mapped);
        // The check for contact works on clones, which leaves the real passages unchanged if
        // create() still gives up.
        std::shared_ptr<Passage> clone = passage->clone();
        clone->setRange(Range(s1, e1 - s1));
        clones.push_back(std::move(clone));
    }
    // Two passages that only a written timestamp keeps apart would touch afterwards.
    std::sort(clones.begin(), clones.end(), Passage::compare);
    // With a stretch from 3 to 8, codings at 0 to 3 and 8 to 12 become 0 to 3 and 3 to 7 and count
    // as touching, although a marker will stand between them. The early break relies on the sort
    // by start.
    for (std::size_t i = 0; i < clones.size(); ++i) {
        for (std::size_t j = i + 1; j < clones.size(); ++j) {
            if (clones[j]->getStart() > clones[i]->getEnd())
                break;
            if (wouldMerge(*clones[i], *clones[j]))
                return nullptr;
        }
    }

    const auto& mapEdits = map->getEdits();
    // Enough room without growing: each stretch holds at least one unit and gives way to a single
    // marker.
    state.content.reserve(content.size());
    std::vector<std::pair<int, Timestamp>> added;
    added.reserve(mapEdits.size());
    std::size_t copied = 0;
    // replacements[i] supplies the time for mapEdits[i], so the map has to keep one edit per
    // replacement in the same order.
    for (std::size_t i = 0; i < mapEdits.size(); ++i) {
        const Range& range = mapEdits[i].range;
        state.content.append(content, copied, static_cast<std::size_t>(range.getStart()) - copied);
        // The size before appending is the marker's index. For stretches 3 to 8 and 12 to 17 the
        // markers land at 3 and, after one marker and four copied units, at 8.
        added.emplace_back(static_cast<int>(state.content.size()),
                           Timestamp(static_cast<long>(replacements[i].millis)));
        state.content += TS_STRING;
        copied = static_cast<std::size_t>(range.getEnd());
    }
    state.content.append(content, copied, kastr::npos);

    // A paragraph opening with a written timestamp starts at the marker afterwards, not behind it.
    for (int start : text->getParaStarts())
        state.paraStarts.push_back(map->mapPosition(start, false));

    state.styles = text->getStyles();
    state.styles.remapRanges([&map](const Range& r) {
        Range out;
        out.setStart(map->mapPosition(r.getStart(), true));
        // Both ends are mapped to the same side, so a style range whose ends meet becomes empty;
        // the lower bound keeps its length from turning negative.
        out.setLength(std::max(0, map->mapPosition(r.getEnd(), true) - out.getStart()));
        return out;
    });

    // Old timestamps outside the replaced stretches keep their time; new ones go first at an
    // equal position. Both lists are sorted: one merge pass.
    std::vector<std::pair<int, Timestamp>> kept;
    kept.reserve(text->getTimestampsRef().size());
    std::size_t edit = 0;
    for (const auto& [pos, stamp] : text->getTimestampsRef()) {
        // `edit` only moves forward, as stamps and stretches both ascend. With a stretch from 3 to
        // 8, a stamp at 5 is dropped in favour of the new one, while a stamp at 8 is kept and
        // moves to 4.
        while (edit < mapEdits.size() && mapEdits[edit].range.getEnd() <= pos)
            ++edit;
        if (edit < mapEdits.size() && mapEdits[edit].range.inRange(pos))
            continue;
        kept.emplace_back(map->mapPosition(pos, true), stamp);
    }
    state.timestamps.reserve(kept.size() + added.size());
    // std::merge takes from its first input on a tie, so the order of the arguments is what puts
    // new stamps ahead.
    std::merge(added.begin(), added.end(), kept.begin(), kept.end(),
               std::back_inserter(state.timestamps),
               [](const auto& a, const auto& b) { return a.first < b.first; });

    return std::unique_ptr<BulkTimestampReplacementCommand>(
        new BulkTimestampReplacementCommand(text, std::move(state), std::move(map)));
}

BulkTimestampReplacementCommand::BulkTimestampReplacementCommand(
    const std::shared_ptr<Text>& text, State state, std::shared_ptr<const TextReplacementMap> map)
    : text_(text), state_(std::move(state)), map_(std::move(map)) {
    setProject(text ? text->getProject() : nullptr);
}

// Needs a text, which create() ensures. Everything is copied before the first setter runs, passage
// ranges included, because the inverse must hold the values from before this run.
std::unique_ptr<Command> BulkTimestampReplacementCommand::doStuff() {
    Text& text = *text_;
    State previous;
    previous.content = text.getContent();
    previous.paraStarts = text.getParaStarts();
    previous.styles = text.getStyles();
    previous.timestamps = text.getTimestamps();
    previous.passageRanges.reserve(state_.passageRanges.size());
    for (const auto& [passage, range] : state_.passageRanges)
        previous.passageRanges.emplace_back(passage, passage->getRange());
    auto inverse = std::make_unique<BulkTimestampReplacementCommand>(
        text_, std::move(previous), std::make_shared<const TextReplacementMap>(map_->inverse()));

    // Announced while text and passages still hold their old values.
    for (const auto& [passage, range] : state_.passageRanges)
        PassageRegistry::beforeUpdateNotification(PassageEvent(passage, EditMode::CHANGE, 1));
    text.setContent(state_.content, state_.paraStarts);
    text.getStyles() = state_.styles;
    text.getTimestampsRef() = state_.timestamps;
    for (const auto& [passage, range] : state_.passageRanges)
        passage->setRange(range);
    // The flag silences only the document notice; passage notices go out regardless. They follow
    // last, so that observers meet new content and new ranges together.
    if (text.isInfoOnUpdate())
        DocumentRegistry::updateNotification(DocumentChangeEvent(&text, map_));
    for (const auto& [passage, range] : state_.passageRanges)
        PassageRegistry::updateNotification(PassageEvent(passage, EditMode::CHANGE, 1));
    return inverse;
}

// The state holds full content and absolute positions, so another edit of this text would be
// overwritten by setting it; other documents have no bearing on it.
bool BulkTimestampReplacementCommand::followOutsideChange(const HistoryShift& shift,
                                                          HistoryShift&) {
    return text_.get() != &shift.getDocument();
}
