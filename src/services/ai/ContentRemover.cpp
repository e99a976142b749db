/*
 * Turns lists of texts and patterns into delete commands on a document. `cleanup` hands each entry
 * to `removeAll`, which searches the document once for it and builds one command per match,
 * widened by a neighbouring paragraph sign if that is switched on. Cleaning up does not use up the
 * lists, so the same object can serve several documents.
 */
#include "services/ai/ContentRemover.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "data/Document.h"
#include "data/SearchMode.h"

#include <algorithm>

namespace {

/// The search modes: the term taken literally, or as a regular expression; case ignored.
constexpr int kLiteral = 0;
constexpr int kPattern = 4;

void eraseEqual(std::vector<kastr>& list, const kastr& text) {
    list.erase(std::remove(list.begin(), list.end(), text), list.end());
}

} // namespace

ContentRemover::ContentRemover(std::vector<kastr> initial, bool adjacentLineBreaks, bool bypass)
    : contents(std::move(initial)), removeAdjacentLineBreaks(adjacentLineBreaks),
      bypassUndo(bypass) {}

void ContentRemover::addContents(const std::vector<kastr>& texts) {
    contents.insert(contents.end(), texts.begin(), texts.end());
}

void ContentRemover::removeContent(const kastr& text) {
    eraseEqual(contents, text);
}

void ContentRemover::addPatterns(const std::vector<kastr>& texts) {
    patterns.insert(patterns.end(), texts.begin(), texts.end());
}

void ContentRemover::removePattern(const kastr& pattern) {
    eraseEqual(patterns, pattern);
}

void ContentRemover::cleanup(const std::shared_ptr<Document>& document) const {
    for (const kastr& text : contents)
        removeAll(document, text, kLiteral);
    for (const kastr& pattern : patterns)
        removeAll(document, pattern, kPattern);
}

void ContentRemover::removeAll(const std::shared_ptr<Document>& document, const kastr& term,
                               int mode) const {
    if (term.empty())
        return;
    const FindResult found = document->find(term, mode);
    // The positions in `found` date from before the first deletion. With matches at 10 and 40,
    // deleting the one at 40 first leaves 10 valid; the other way round, 40 would point behind its
    // text.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        int start = it->getStart();
        int end = it->getEnd();
        if (end <= start)
            continue; // an empty match deletes nothing
        if (removeAdjacentLineBreaks) {
            // At most one sign goes, and the one before wins: a match from 10 to 15 with signs at
            // 9 and 15 deletes 9 up to 15 and keeps the sign behind it. At position 0 only the
            // sign behind can go.
            if (start > 0 && document->isParSign(start - 1))
                --start;
            else if (end < document->getContentLength() && document->isParSign(end))
                ++end;
        }
        auto command =
            DocumentCommand::createDeleteContentCommand(document, Range(start, end - start));
        if (bypassUndo)
            Command::fireAndForget(std::move(command));
        else
            Command::execute(std::move(command));
    }
}
