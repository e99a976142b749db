/*
 * Rewrites a stretch of a document in three passes: emphasis, headings, escapes. Each pass
 * collects positions while the text still has its old length, then deletes the markup from the
 * back. The passes share `limit`, the end of the stretch, which goes down with each deletion so
 * that the next pass stops at the right character. The emphasis pass also hands its matched pairs
 * and their delimiters from matching to styling through two members. Changes leave as commands
 * through `run`.
 */
#include "services/ai/MarkdownStyleProcessor.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/StylingCommand.h"
#include "data/Document.h"
#include "utils/Range.h"

#include <algorithm>

namespace {

bool isLineEnd(char16_t c) {
    return c == u'\n' || c == u'\u2029';
}

} // namespace

MarkdownStyleProcessor::MarkdownStyleProcessor(Runner runnerIn) : runner(std::move(runnerIn)) {}

MarkdownStyleProcessor::~MarkdownStyleProcessor() = default;

void MarkdownStyleProcessor::run(std::unique_ptr<Command> command) const {
    if (runner)
        runner(std::move(command));
    else
        Command::fireAndForget(std::move(command));
}

// Index `i` of the result is document position `start + i`. The passes check `start < limit`
// first, which keeps the length from going negative.
kastr MarkdownStyleProcessor::processedText(const Document& document, int start) const {
    return document.getContent().substr(static_cast<size_t>(start),
                                        static_cast<size_t>(limit - start));
}

bool MarkdownStyleProcessor::process(const std::shared_ptr<Document>& document, int start,
                                     int end) {
    delimitersToDelete.clear();
    emphases.clear();
    const int length = document->getContentLength();
    // With 10 characters, an `end` of -1 or 25 gives 10 and an `end` of 4 gives 4.
    limit = end < 0 || end > length ? length : end;
    // Escapes must come last: the backslash is what tells the emphasis pass that an asterisk is
    // literal. Were it removed first, `\*a\*` would turn italic instead of ending as `*a*`.
    processEmphasis(document, start);
    processHeadings(document, start);
    processEscapes(document, start);
    return true;
}

void MarkdownStyleProcessor::processEmphasis(const std::shared_ptr<Document>& document, int start) {
    if (start < 0 || start >= limit)
        return;
    std::vector<DelimiterRun> runs = findDelimiterRuns(processedText(*document, start), start);
    if (runs.empty())
        return;
    classifyFlanking(*document, runs);
    matchDelimiters(document, runs);
    // The list is passed by copy, so the member still holds the old positions needed for the
    // mapping below.
    deleteDelimitersBackwards(document, delimitersToDelete);
    // The emphasis goes on after the markup has gone, at the positions the text then has: the
    // same styles as before the deletions (style ranges shrink with deleted text), without every
    // deletion having to move all of them.
    std::vector<int> deleted; // start of each deleted asterisk, ascending
    for (const MarkdownDelimiter& delimiter : delimitersToDelete)
        for (int i = 0; i < delimiter.length; ++i)
            deleted.push_back(delimiter.position + i);
    std::sort(deleted.begin(), deleted.end());
    const auto moved = [&](int position) {
        // Subtracts the number of deleted asterisks before the position. In `a **b** c` the
        // asterisks 2, 3, 5 and 6 go; the bold text from 4 to 5 moves to 2 to 3.
        return position -
               static_cast<int>(std::lower_bound(deleted.begin(), deleted.end(), position) -
                                deleted.begin());
    };
    if (emphases.empty())
        return;
    // One styling step for the whole answer: added, not toggled (text styled already, a bold
    // word in a bold heading, stays styled), with one normalisation per style instead of one
    // over the whole document for every run.
    const Range answer(start, limit - start);
    // `limit` is already lowered here, so `answer` covers the text without its emphasis markup.
    StyleList styles = document->getStyles().clippedTo(answer);
    for (const int flag : {static_cast<int>(STYLE_BOLD), static_cast<int>(STYLE_ITALIC)}) {
        // Starts from the ranges already there, since the replacement would otherwise drop the
        // styles the text had.
        std::vector<Range> ranges = styles.getStyleRanges(flag);
        for (const Emphasis& emphasis : emphases)
            if ((emphasis.count == 2 ? STYLE_BOLD : STYLE_ITALIC) == flag)
                ranges.emplace_back(moved(emphasis.start),
                                    moved(emphasis.end) - moved(emphasis.start));
        styles.setStyleRanges(flag, std::move(ranges));
    }
    run(StylingCommand::createReplaceCommand(document, answer, styles));
}

std::vector<MarkdownStyleProcessor::DelimiterRun>
MarkdownStyleProcessor::findDelimiterRuns(const kastr& text, int offset) {
    std::vector<DelimiterRun> runs;
    size_t i = 0;
    while (i < text.size()) {
        // Only the first asterisk of a run can be escaped. In `\**` the first one is literal and
        // the second starts a run of length 1.
        if (text[i] != u'*' || isEscaped(text, i)) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] == u'*')
            ++end;
        DelimiterRun run;
        run.position = offset + static_cast<int>(i);
        run.length = static_cast<int>(end - i);
        runs.push_back(run);
        i = end;
    }
    return runs;
}

// An odd number of backslashes directly before the index escapes it: one does, two are a pair that
// leaves the asterisk as markup. The loop condition keeps the lookup from going below index 0.
bool MarkdownStyleProcessor::isEscaped(const kastr& text, std::size_t index) {
    size_t backslashes = 0;
    while (index > backslashes && text[index - backslashes - 1] == u'\\')
        ++backslashes;
    return backslashes % 2 == 1;
}

void MarkdownStyleProcessor::classifyFlanking(const Document& document,
                                              std::vector<DelimiterRun>& runs) const {
    // Needs the text before any deletion. The flags are set for the whole run and stay as they are
    // when matching uses up part of it.
    for (DelimiterRun& run : runs) {
        run.canOpen = isLeftFlanking(document, run.position, run.length);
        run.canClose = isRightFlanking(document, run.position, run.length);
    }
}

bool MarkdownStyleProcessor::isLeftFlanking(const Document& document, int position,
                                            int length) const {
    const int next = position + length;
    if (next >= limit || document.isUnicodeWhitespace(next))
        return false;
    // Punctuation after the run lets it open only behind white space, punctuation or the
    // document's start: in `a*"b"` the asterisk cannot open. The character before may lie in front
    // of the processed text.
    if (!document.isUnicodePunctuation(next) || position == 0)
        return true;
    return document.isUnicodeWhitespace(position - 1) ||
           document.isUnicodePunctuation(position - 1);
}

bool MarkdownStyleProcessor::isRightFlanking(const Document& document, int position,
                                             int length) const {
    if (position == 0 || document.isUnicodeWhitespace(position - 1))
        return false;
    // The mirror case: in `*(a)*b` the second asterisk follows punctuation and precedes a letter,
    // so it cannot close.
    if (!document.isUnicodePunctuation(position - 1))
        return true;
    const int next = position + length;
    return next >= limit || document.isUnicodeWhitespace(next) ||
           document.isUnicodePunctuation(next);
}

void MarkdownStyleProcessor::matchDelimiters(const std::shared_ptr<Document>& document,
                                             std::vector<DelimiterRun>& runs) {
    const kastr& content = document->getContent();
    // The runs that may still open, nearest last. A run that is passed over because the text up
    // to a closer spans a line end can never open for a later closer either (that text holds
    // the same line end), and neither can any run before it: they leave the stack for good, so
    // each run is looked at a bounded number of times.
    std::vector<size_t> openers;
    int lastLineEnd = -1; // the last line end before the current closer's position
    int scanned = runs.front().position;
    for (size_t c = 0; c < runs.size(); ++c) {
        DelimiterRun& closer = runs[c];
        // `scanned` only moves forward, which relies on the runs being in ascending order and
        // keeps the search for line ends to one walk over the text.
        for (; scanned < closer.position; ++scanned)
            if (isLineEnd(content[static_cast<size_t>(scanned)]))
                lastLineEnd = scanned;
        while (closer.active && closer.length > 0 && closer.canClose && !openers.empty()) {
            DelimiterRun& opener = runs[openers.back()];
            if (!opener.active || opener.length <= 0) {
                openers.pop_back();
                continue;
            }
            const int openerEnd = opener.position + opener.length;
            if (openerEnd < closer.position && lastLineEnd >= openerEnd) {
                openers.clear();
                break;
            }
            // `***x***` first pairs two and two as bold, then one and one as italic around it,
            // both covering `x`. In `**a*` only one is used and the opener stays on the stack with
            // one left.
            const int count = opener.length >= 2 && closer.length >= 2 ? 2 : 1;
            if (openerEnd < closer.position)
                emphases.push_back({openerEnd, closer.position, count});
            // The opener is used up from its right end and the closer from its left, so later
            // pairs of the same runs enclose earlier ones.
            delimitersToDelete.push_back({openerEnd - count, count});
            delimitersToDelete.push_back({closer.position, count});
            opener.length -= count;
            closer.length -= count;
            closer.position += count;
            if (opener.length == 0)
                opener.active = false;
            if (closer.length == 0)
                closer.active = false;
        }
        // A run closes what it can before its remainder may open, so it never pairs with itself.
        if (closer.active && closer.length > 0 && closer.canOpen)
            openers.push_back(c);
    }
}

void MarkdownStyleProcessor::deleteDelimitersBackwards(const std::shared_ptr<Document>& document,
                                                       std::vector<MarkdownDelimiter> delimiters) {
    // Going from the highest position down, a deletion shifts only text whose markers are already
    // gone. The runner must apply each command before returning, as the next pass reads the
    // document up to the lowered `limit`.
    std::sort(delimiters.begin(), delimiters.end(),
              [](const MarkdownDelimiter& a, const MarkdownDelimiter& b) {
                  return a.position > b.position;
              });
    for (const MarkdownDelimiter& delimiter : delimiters) {
        run(DocumentCommand::createDeleteContentCommand(
            document, Range(delimiter.position, delimiter.length)));
        limit -= delimiter.length;
    }
}

void MarkdownStyleProcessor::processHeadings(const std::shared_ptr<Document>& document, int start) {
    if (start < 0 || start >= limit)
        return;
    const kastr text = processedText(*document, start);
    const kastr& content = document->getContent();
    // When the stretch begins in the middle of a line, a number sign there is ordinary text.
    bool lineStart = start == 0 || isLineEnd(content[static_cast<size_t>(start) - 1]);
    std::vector<MarkdownDelimiter> markers;
    size_t i = 0;
    while (i < text.size()) {
        if (lineStart && text[i] == u'#') {
            size_t markerEnd = i;
            // At most six signs form the marker; a seventh belongs to the heading's text. One
            // following space goes with the marker but is not required.
            while (markerEnd < text.size() && markerEnd - i < 6 && text[markerEnd] == u'#')
                ++markerEnd;
            if (markerEnd >= text.size())
                break;
            size_t headingStart = markerEnd;
            if (text[headingStart] == u' ')
                ++headingStart;
            if (headingStart >= text.size())
                break;
            size_t headingEnd = headingStart;
            while (headingEnd < text.size() && !isLineEnd(text[headingEnd]))
                ++headingEnd;
            // A marker with nothing behind it on its line keeps its characters. For `## Hi` the
            // bold range is 3 to 5 and the marker 0 to 3 is deleted, leaving `Hi`.
            if (headingEnd > headingStart) {
                run(StylingCommand::createAddCommand(
                    document,
                    Range(start + static_cast<int>(headingStart),
                          static_cast<int>(headingEnd - headingStart)),
                    STYLE_BOLD));
                markers.push_back(
                    {start + static_cast<int>(i), static_cast<int>(headingStart - i)});
            }
            // Continue at the end of the heading's line.
            i = headingEnd;
            // `i` now stands on the line end, if there is one, and the next round sets the flag
            // again.
            lineStart = false;
            continue;
        }
        // Leading spaces and tabs keep the line start open, so an indented heading counts; its
        // indentation stays.
        const char16_t c = text[i];
        if (isLineEnd(c))
            lineStart = true;
        else if (c != u' ' && c != u'\t')
            lineStart = false;
        ++i;
    }
    // Deleted only after the loop, because `text` is a copy whose indices must keep matching the
    // document while headings are styled.
    deleteDelimitersBackwards(document, std::move(markers));
}

void MarkdownStyleProcessor::processEscapes(const std::shared_ptr<Document>& document, int start) {
    if (start < 0 || start >= limit)
        return;
    const kastr& content = document->getContent();
    std::vector<MarkdownDelimiter> backslashes;
    // A backslash in the last place is left alone, even if an asterisk follows behind `limit`.
    for (size_t i = static_cast<size_t>(start); i + 1 < static_cast<size_t>(limit); ++i)
        if (content[i] == u'\\' && content[i + 1] == u'*')
            backslashes.push_back({static_cast<int>(i), 1});
    deleteDelimitersBackwards(document, std::move(backslashes));
}
