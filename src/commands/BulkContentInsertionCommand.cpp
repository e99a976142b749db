#include "commands/BulkContentInsertionCommand.h"

#include "commands/ContentStateCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/HistoryShift.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/Passage.h"
#include "data/PassageRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "utils/TextReplacementMap.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

using PassagePtr = std::shared_ptr<Passage>;

/// Whether the two passages would merge if they met: a coding with a coding of the same code,
/// a comment with a comment of the same kind, a range with a range of equal meta information.
bool partners(const Passage& a, const Passage& b) {
    if (&a == &b || a.getExactType() != b.getExactType())
        return false;
    if (const auto* coding = dynamic_cast<const Coding*>(&a))
        return coding->getCode() == static_cast<const Coding&>(b).getCode();
    if (dynamic_cast<const Comment*>(&a))
        return true;
    if (const auto* range = dynamic_cast<const MetaInfoRange*>(&a)) {
        const auto& info = range->getMetaInfo();
        const auto& other = static_cast<const MetaInfoRange&>(b).getMetaInfo();
        return info && other && info->getExactType() == other->getExactType() &&
               info->equals(*other);
    }
    return true; // an unknown kind: assume the worst
}

/// Whether a partner of the passage touches or overlaps it.
bool touchesPartner(const Document* document, const PassagePtr& passage) {
    const int s = passage->getStart();
    const int e = passage->getEnd();
    const int from = std::max(0, s - 1);
    for (const PassagePtr& other :
         PassageRegistry::getPassages(document, Range(from, e + 1 - from)))
        if (other != passage && other->getEnd() >= s && other->getStart() <= e &&
            partners(*passage, *other))
            return true;
    return false;
}

} // namespace

BulkContentInsertionCommand::BulkContentInsertionCommand(const std::shared_ptr<Document>& document,
                                                         std::vector<Insertion> insertions)
    : document_(document), insertions_(std::move(insertions)) {
    setProject(document ? document->getProject() : nullptr);
}

std::unique_ptr<Command> BulkContentInsertionCommand::doStuff() {
    if (!document_ || insertions_.empty())
        return std::make_unique<EmptyCommand>(getProject());
    if (!nested_.empty()) {
        // A redo: the data is as the first run found it, so the same commands make the same
        // change with the same passage objects.
        replay(nested_);
        return std::make_unique<EmptyCommand>(getProject());
    }
    const int length = document_->getContentLength();
    int previous = -1;
    for (const Insertion& insertion : insertions_) {
        if (insertion.position <= previous || insertion.position > length || insertion.text.empty())
            throw std::out_of_range("bulk content insertion: positions not ascending, outside "
                                    "the content, or an empty text");
        previous = insertion.position;
    }
    NestedCapture capture;
    if (oneByOne_)
        insertOneByOne();
    else
        insertAtOnce();
    nested_ = capture.take();
    return std::make_unique<EmptyCommand>(getProject());
}

void BulkContentInsertionCommand::insertOneByOne() {
    oneByOne_ = true;
    for (auto it = insertions_.rbegin(); it != insertions_.rend(); ++it)
        Command::execute(DocumentCommand::createInsertTextCommand(document_, it->position, it->text,
                                                                  it->paraStarts));
}

void BulkContentInsertionCommand::insertAtOnce() {
    const std::size_t n = insertions_.size();
    // before[i]: the length inserted at the positions before insertion i.
    std::vector<int> before(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        before[i + 1] = before[i] + static_cast<int>(insertions_[i].text.size());
    // The length inserted at positions before p, or at most p when `atP`.
    const auto insertedUpTo = [this, &before](int p, bool atP) {
        const auto it = atP ? std::upper_bound(insertions_.begin(), insertions_.end(), p,
                                               [](int pos, const Insertion& insertion) {
                                                   return pos < insertion.position;
                                               })
                            : std::lower_bound(insertions_.begin(), insertions_.end(), p,
                                               [](const Insertion& insertion, int pos) {
                                                   return insertion.position < pos;
                                               });
        return before[static_cast<std::size_t>(it - insertions_.begin())];
    };
    const auto insertedAt = [this](int p) {
        const auto it = std::lower_bound(
            insertions_.begin(), insertions_.end(), p,
            [](const Insertion& insertion, int pos) { return insertion.position < pos; });
        return it != insertions_.end() && it->position == p ? static_cast<int>(it->text.size()) : 0;
    };

    // Passages: one starting at or behind a position moves; one running over it takes the
    // text, a person range also at its end. Those that take text and touch a partner would go
    // through the merging chains: then everything goes one insertion at a time.
    ContentState state;
    for (const PassagePtr& passage : PassageRegistry::getPassages(document_.get())) {
        const int s = passage->getStart();
        const int e = passage->getEnd();
        const int start = s + insertedUpTo(s, true);
        int end = start;
        if (e > s) {
            end = e + insertedUpTo(e, false);
            if (passage->getPolicy() == PassagePolicy::PERSON)
                end += insertedAt(e);
        }
        const bool grows = end - start > e - s;
        if (grows && touchesPartner(document_.get(), passage)) {
            insertOneByOne();
            return;
        }
        if (start != s || end != e)
            state.passageRanges.emplace_back(passage, Range(start, end - start));
    }

    // They move towards the back: the last first (see `ContentState`).
    std::reverse(state.passageRanges.begin(), state.passageRanges.end());

    const kastr& content = document_->getContent();
    state.content.reserve(content.size() + static_cast<std::size_t>(before[n]));
    std::size_t copied = 0;
    std::vector<TextReplacementMap::Edit> edits;
    edits.reserve(n);
    for (const Insertion& insertion : insertions_) {
        const auto p = static_cast<std::size_t>(insertion.position);
        state.content.append(content, copied, p - copied);
        state.content += insertion.text;
        copied = p;
        edits.push_back({Range(insertion.position, 0), static_cast<int>(insertion.text.size())});
    }
    state.content.append(content, copied, kastr::npos);

    // Paragraph starts: those behind a position move, each insertion adds its own.
    std::vector<int> added;
    for (std::size_t i = 0; i < n; ++i)
        for (int relative : insertions_[i].paraStarts)
            added.push_back(insertions_[i].position + before[i] + relative);
    std::sort(added.begin(), added.end());
    std::vector<int> moved;
    moved.reserve(document_->getParaStarts().size());
    for (int s : document_->getParaStarts())
        moved.push_back(s + insertedUpTo(s, false));
    state.paraStarts.reserve(moved.size() + added.size());
    std::set_union(moved.begin(), moved.end(), added.begin(), added.end(),
                   std::back_inserter(state.paraStarts));
    state.paraStarts.erase(std::unique(state.paraStarts.begin(), state.paraStarts.end()),
                           state.paraStarts.end());

    // Styles: a range starting at or behind a position moves, one reaching it takes the text.
    state.styles = document_->getStyles();
    state.styles.remapRanges([&insertedUpTo](const Range& r) {
        const int start = r.getStart() + insertedUpTo(r.getStart(), true);
        const int end = r.getEnd() + insertedUpTo(r.getEnd(), true);
        return Range(start, end - start);
    });

    // Timestamps at or behind a position move (only a text's: single insertions ask the type).
    auto* text = dynamic_cast<Text*>(document_.get());
    if (text) {
        state.timestamps = text->getTimestamps();
        if (text->getDocType() == 1)
            for (auto& [pos, stamp] : state.timestamps)
                pos += insertedUpTo(pos, true);
    }

    auto map = std::make_shared<const TextReplacementMap>(std::move(edits), true);
    Command::execute(std::make_unique<ContentStateCommand>(document_, std::move(state), map));
}

bool BulkContentInsertionCommand::followOutsideChange(const HistoryShift& shift, HistoryShift&) {
    return document_.get() != &shift.getDocument();
}
