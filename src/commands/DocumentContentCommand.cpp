// The content operations of `DocumentCommand`: inserting and removing text and replacing
// written timestamps.
#include "commands/DocumentCommand.h"

#include "commands/BulkTimestampReplacementCommand.h"
#include "commands/HistoryShift.h"
#include "commands/PassageCommand.h"
#include "commands/StylingCommand.h"
#include "commands/TimestampCommand.h"
#include "data/Document.h"
#include "data/Text.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/Patterns.h"
#include "utils/PrefIds.h"
#include "utils/Timestamp.h"
#include "utils/TimestampFormatDetector.h"

#include <boost/lexical_cast.hpp>
#include <wx/defs.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// Takes the project from the document before handing the command on. Without a document the
// command is still built, with no project set here; the failure comes only when it runs, as the
// `std::invalid_argument` of `doInsertContent` or `doRemoveContent`.
std::unique_ptr<DocumentCommand> withProject(std::unique_ptr<DocumentCommand> command,
                                             const std::shared_ptr<Document>& document) {
    if (document)
        command->setProject(document->getProject());
    return command;
}

std::string describe(const Range& range, int length) {
    return "range (" + std::to_string(range.getStart()) + ", " + std::to_string(range.getLength()) +
           ") outside content of length " + std::to_string(length);
}

} // namespace

std::unique_ptr<DocumentCommand>
DocumentCommand::createInsertTextCommand(const std::shared_ptr<Document>& document, int position,
                                         const kastr& text, const std::vector<int>& paraStarts) {
    return withProject(std::unique_ptr<DocumentCommand>(
                           new DocumentCommand(document, position, text, paraStarts, false)),
                       document);
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createInsertPlainTextCommand(const std::shared_ptr<Document>& document,
                                              int position, const kastr& text,
                                              const std::vector<int>& paraStarts) {
    return withProject(std::unique_ptr<DocumentCommand>(
                           new DocumentCommand(document, position, text, paraStarts, true)),
                       document);
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createInsertLineBreakCommand(const std::shared_ptr<Document>& document,
                                              int position) {
    // Paragraph starts count from the beginning of the inserted text, not of the document: 1 means
    // that the new paragraph begins right behind the first inserted character. A command with a
    // paragraph start is refused by `canAbsorb`, so a line break stays a step of its own.
    return createInsertTextCommand(document, position, kastr(PAR_SIGN), {1});
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createInsertPlainLineBreakCommand(const std::shared_ptr<Document>& document,
                                                   int position) {
    return createInsertPlainTextCommand(document, position, kastr(PAR_SIGN), {1});
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createWhiteSpaceCommand(const std::shared_ptr<Document>& document, int position) {
    // No paragraph starts, which lets `canAbsorb` join the space with text inserted directly
    // before or after it.
    return createInsertTextCommand(document, position, kastr(WHITESPACE_CHAR_STRING), {});
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createPlainWhiteSpaceCommand(const std::shared_ptr<Document>& document,
                                              int position) {
    return createInsertPlainTextCommand(document, position, kastr(WHITESPACE_CHAR_STRING), {});
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createDeleteContentCommand(const std::shared_ptr<Document>& document,
                                            Range range) {
    // Only a negative start is corrected here. A negative length passes through unchanged, and
    // `doRemoveContent` rejects it.
    if (range.getStart() < 0 && range.getLength() >= 0)
        range.setStart(0);
    return withProject(std::unique_ptr<DocumentCommand>(new DocumentCommand(document, range)),
                       document);
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createFindAndReplaceTimestampsCommand(const std::shared_ptr<Document>& document,
                                                       const Range& range) {
    return withProject(
        std::unique_ptr<DocumentCommand>(new DocumentCommand(document, range, REPLACE_TIMESTAMPS)),
        document);
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createReplaceTimestampsCommand(const std::shared_ptr<Document>& document,
                                                const Range& range, const kastr& format) {
    return withProject(std::unique_ptr<DocumentCommand>(
                           new DocumentCommand(document, range, REPLACE_TIMESTAMPS, format)),
                       document);
}

// Gives null for no document as well as for a document of another type. The callers use that to
// skip the timestamp commands, which need a `Text`.
std::shared_ptr<Text> DocumentCommand::asText() const {
    if (!document_ || document_->getDocType() != 1)
        return nullptr;
    return std::dynamic_pointer_cast<Text>(document_);
}

// Inserts the text first and then lets styling, passages and timestamps follow, so the commands
// for the dependents meet a document that already holds the new text. An insert at the very end,
// with the position equal to the length, is allowed.
std::unique_ptr<Command> DocumentCommand::doInsertContent() {
    if (!document_)
        throw std::invalid_argument("insert into no document");
    const int length = document_->getContentLength();
    // Checked before anything changes: a refused insert leaves no trace.
    if (position_ < 0 || position_ > length)
        throw std::out_of_range("insert at " + std::to_string(position_) +
                                " outside content of length " + std::to_string(length));

    // The place the text will occupy once it is in: inserting 3 characters at 5 gives (5, 3). The
    // same range serves the inverse, which removes it, and the dependents, which grow by it.
    const Range inserted(position_, static_cast<int>(text_.size()));
    auto inverse = createDeleteContentCommand(document_, inserted);
    // The inverse takes out the text alone. The dependents are changed by the commands executed
    // below, separately from this one, so the inverse must not narrow them as well. The cleared
    // flag is also what allows two such inverses to merge in `canAbsorb`.
    inverse->adjustDependents_ = false;

    document_->insertTextWithParStarts(position_, text_, paraStarts_);

    // Styling is the only dependent that distinguishes the two kinds of insert: plain text becomes
    // an unstyled stretch, other text extends the styling that is there. Passages and timestamps
    // expand in the same way for both.
    if (adjustDependents_) {
        if (plain_)
            Command::execute(StylingCommand::createInsertUnstyledCommand(document_, inserted));
        else
            Command::execute(StylingCommand::createExpandCommand(document_, inserted));
        Command::execute(PassageCommand::createExpandCommand(document_, inserted));
        if (const std::shared_ptr<Text> text = asText())
            Command::execute(TimestampCommand::createExpandCommand(text, inserted));
    }
    return inverse;
}

// Tells whether `next` continues this command without a gap, so that both can become one. An
// insert of 2 characters at 10 can absorb an insert at 12, but not one at 10 or 13. Deletions
// merge only when neither touches dependents, as with the inverses of inserts: (10, 2) absorbs
// (12, 1). Both ranges are therefore read in the content as it stands with both pieces still
// present.
bool DocumentCommand::canAbsorb(const DocumentCommand& next) const {
    if (!document_ || next.document_ != document_ || next.mode_ != mode_ ||
        range_ == Range::NULL_RANGE || next.range_ == Range::NULL_RANGE)
        return false;
    if (mode_ == EditMode::INSERT)
        return adjustDependents_ && next.adjustDependents_ && plain_ == next.plain_ &&
               paraStarts_.empty() && next.paraStarts_.empty() &&
               next.position_ == position_ + static_cast<int>(text_.size());
    if (mode_ == EditMode::DELETE)
        return !adjustDependents_ && !next.adjustDependents_ && removalNested_.empty() &&
               next.removalNested_.empty() && next.range_.getStart() == range_.getEnd();
    return false;
}

// Relies on `canAbsorb` having agreed and checks nothing itself. For an insert the range is
// rebuilt from the joined text, since it has to keep matching position and text size.
void DocumentCommand::absorb(const DocumentCommand& next) {
    if (mode_ == EditMode::INSERT) {
        text_ += next.text_;
        range_ = Range(position_, static_cast<int>(text_.size()));
    } else {
        // The start stays, because `next` begins where this range ends: (10, 2) and (12, 1) become
        // (10, 3).
        range_.setLength(range_.getLength() + next.range_.getLength());
    }
}

// Moves the stored positions of this command to where a change made outside the history has put
// them, and tells `after` about the command's own insertion or removal. A result of false means
// that the command cannot follow the change. A change in another document leaves it as it is.
bool DocumentCommand::followOutsideChange(const HistoryShift& shift, HistoryShift& after) {
    if (document_.get() != &shift.getDocument())
        return true;
    // Listing, removing or moving the document as a whole keeps no position of its content.
    const bool wholeDocument = range_ == Range::NULL_RANGE;
    switch (mode_) {
    case EditMode::INSERT: {
        if (wholeDocument)
            return true;
        // `mapPoint` changes `position_` in place, while `after` needs the position from before.
        // If the shift moves 20 to 23 and the text has 4 characters, the range becomes (23, 4) and
        // `passInsertion` receives 20 and 4.
        const int before = position_;
        if (!shift.mapPoint(position_))
            return false;
        range_ = Range(position_, static_cast<int>(text_.size()));
        after.passInsertion(before, static_cast<int>(text_.size()));
        return true;
    }
    case EditMode::DELETE: {
        if (wholeDocument)
            return true;
        // Kept for the same reason as the old position of an insert: `mapRange` overwrites
        // `range_`, and `passRemoval` takes the range in its earlier coordinates.
        const Range before = range_;
        if (!shift.mapRange(range_))
            return false;
        // What a redo runs again for the dependents works where they stand before they follow
        // the removal.
        if (!followAll(removalNested_, shift, after))
            return false;
        after.passRemoval(before);
        return true;
    }
    case EditMode::REPLACE:
        // Replaces written timestamps wherever it finds them: no edit the change could pass.
        return false;
    default:
        return true;
    }
}

// Reads the text and paragraph starts that are about to go, so it must be called while they are
// still in the document. The dependents stay out of the inverse, as with the inverse of an insert.
std::unique_ptr<DocumentCommand> DocumentCommand::createUndoRemoveContentCommand() const {
    const int s = range_.getStart();
    std::vector<int> starts = document_->getParaStartsInRange(range_);
    // From document positions to offsets in the removed text, the form an insert command expects.
    // For a range starting at 40, paragraph starts at 45 and 52 become 5 and 12.
    for (int& start : starts)
        start -= s;
    auto inverse = createInsertTextCommand(document_, s, document_->getSubcontent(range_), starts);
    inverse->adjustDependents_ = false;
    return inverse;
}

// Removes the range and narrows the dependents by it, either by running new commands on the first
// run or by replaying the recorded ones on a redo.
std::unique_ptr<Command> DocumentCommand::doRemoveContent() {
    if (!document_)
        throw std::invalid_argument("remove from no document");
    // The length check below subtracts instead of adding start and length, so a huge length cannot
    // overflow. In a content of length 100 the range (90, 10) passes and (90, 11) is refused.
    const int length = document_->getContentLength();
    // Checked before anything changes. The document would clamp a range reaching past the end;
    // removing less than asked while the dependents narrow by the full range would corrupt
    // every position after it.
    if (range_.getStart() < 0 || range_.getLength() < 0 || range_.getStart() > length ||
        range_.getLength() > length - range_.getStart())
        throw std::out_of_range("remove " + describe(range_, length));

    // Has to come before the removal: afterwards the document no longer has the text to put back.
    auto inverse = createUndoRemoveContentCommand();
    document_->removeContent(range_);

    if (adjustDependents_ && !removalNested_.empty()) {
        // A redo: the dependents are as the first run found them, so the same commands make
        // the same change with the same passage objects. Run afresh, a merge of the person
        // ranges would make new ones, and the later commands of the undo step (the marker
        // clean-up's deletion, say) would change the first run's objects, no longer there.
        replay(removalNested_);
    } else if (adjustDependents_) {
        // Collects the commands executed from here on, so that a redo can replay exactly these. It
        // must exist before the first of them runs.
        NestedCapture capture;
        Command::execute(StylingCommand::createNarrowCommand(document_, range_));
        Command::execute(PassageCommand::createNarrowCommand(document_, range_));
        PassageCommand::executeAdjustPersonRanges(document_, range_);
        if (const std::shared_ptr<Text> text = asText())
            Command::execute(TimestampCommand::createNarrowCommand(text, range_));
        removalNested_ = capture.take();
    }
    return inverse;
}

// --- written timestamps
// ----------------------------------------------------------------------------

namespace {

bool containsStructure(const kastr& written) {
    return written.find(PAR_CHAR) != kastr::npos || written.find(PERSON_CHAR) != kastr::npos;
}

} // namespace

// Works in two phases: it first collects all stamps that fit the format, then changes the text. An
// empty `format` means that the format is detected and the user asked; a given one is used without
// a question.
void DocumentCommand::doFindAndReplaceTimeStamps(const std::shared_ptr<Text>& text,
                                                 const Range& range, kastr format) {
    // The text is read in place, without a copy: it changes only after the search, by the
    // commands executed below. The span is taken again after the question.
    const auto span = [&text, &range](int& from, int& to) {
        const int length = text->getContentLength();
        from = 0;
        to = length;
        // The null range stands for the whole content. Any other range is cut to it: with a length
        // of 100, (90, 30) gives 90 to 100, and a start of 150 gives an empty span at 100.
        if (range != Range::NULL_RANGE) {
            from = std::clamp(range.getStart(), 0, length);
            to = std::clamp(range.getEnd(), from, length);
        }
    };
    int from = 0;
    int to = 0;
    if (format.empty()) {
        span(from, to);
        const kastr& detectIn = text->getContent();
        const TimestampFormatDetector::Result detected =
            TimestampFormatDetector().detect(detectIn.cbegin() + from, detectIn.cbegin() + to);
        if (!detected.found || detected.format.empty())
            return;
        format = detected.format;
        bool answer = false;
        // A context remembers the answer for each format, a no as well as a yes, so runs that
        // share it ask only once per format. Without a context the question comes up in each run
        // that detects a format.
        if (details().timestampContext) {
            const auto known = details().timestampContext->find(format);
            if (known != details().timestampContext->end()) {
                answer = known->second;
            } else {
                answer = askForReplace(format);
                (*details().timestampContext)[format] = answer;
            }
        } else {
            answer = askForReplace(format);
        }
        if (!answer)
            return;
        // A redo replaces again without detecting or asking.
        details().timestampFormat = format;
    }
    span(from, to);
    const kastr& content = text->getContent();
    // These iterators point into the live content. They hold only as long as the text is
    // unchanged, so no command may be executed before the search loop has ended.
    const auto spanBegin = content.cbegin() + from;
    const auto spanEnd = content.cbegin() + to;

    const kastr pattern = Timestamp::timeFormatToRegexStr(format);
    boost::u32regex re;
    try {
        // Boost's Unicode regex takes UTF-16 as ICU's `UChar`. The pattern already consists of
        // 16-bit units, so they are passed in place without conversion.
        re = boost::make_u32regex(reinterpret_cast<const UChar*>(pattern.data()),
                                  reinterpret_cast<const UChar*>(pattern.data() + pattern.size()),
                                  boost::regex_constants::perl | boost::regex_constants::icase);
    } catch (const std::exception&) {
        return; // the pattern is built with every literal escaped; nothing to replace otherwise
    }

    std::vector<BulkTimestampReplacementCommand::Replacement> found;
    auto pos = spanBegin;
    boost::match_flag_type flags = boost::match_default;
    // Lets the regex look at the character before the start, so that word boundaries and
    // lookbehinds judge the real context and not an assumed beginning of text. At 0 there is no
    // such character, hence the condition.
    if (from > 0)
        flags = flags | boost::match_prev_avail;
    kamatch m;
    // End of the last stamp taken. The entries of `found` are thereby in ascending order and do
    // not overlap, which the backward loop at the end depends on.
    int acceptedEnd = -1;
    while (pos < spanEnd && boost::u32regex_search(pos, spanEnd, m, re, flags, content.cbegin())) {
        const int p = static_cast<int>(m[0].first - content.cbegin());
        const int n = static_cast<int>(m[0].second - m[0].first);
        pos = n > 0 ? m[0].second : m[0].second + 1;
        flags = flags | boost::match_prev_avail;
        if (n == 0 || p < acceptedEnd)
            continue;
        const kastr written =
            content.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(n));
        // A stamp written across a paragraph break or a speaker marker is left as it stands:
        // replacing it would join paragraphs or delete a speaker change.
        if (containsStructure(written))
            continue;
        int millis = 0;
        try {
            millis = Timestamp::stringToMillis(written);
        } catch (const boost::bad_lexical_cast&) {
            continue; // a value beyond the time range is no timestamp
        }
        found.push_back({Range(p, n), millis});
        acceptedEnd = p + n;
    }

    // `create` can return null, and then the stamps are replaced one by one. If nothing was found,
    // that loop has nothing to do and the text stays as it is.
    if (auto bulk = BulkTimestampReplacementCommand::create(text, found)) {
        Command::execute(std::move(bulk));
        return;
    }
    // The slower path, one deletion and one new timestamp per stamp. From the last to the
    // first, so the positions of the stamps not yet handled stay valid.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        // With stamps at 10 and 50, the one at 50 goes first; its change in length cannot move the
        // one at 10. The deletion closes the gap, so the new timestamp goes in at the old start.
        Command::execute(createDeleteContentCommand(text, it->range));
        Command::execute(TimestampCommand::createNewTimestampCommand(text, it->range.getStart(),
                                                                     Timestamp(it->millis)));
    }
}

// Uses a remembered answer if there is one and asks otherwise. The hint key does not contain the
// format, so a remembered answer applies to every format. Any result of the question other than
// yes counts as no.
bool DocumentCommand::askForReplace(const kastr& format) const {
    UserMessages& messages = UserMessages::get();
    const wxString hintKey(PREFID_REPLACE_TIMESTAMPS_HINT);
    if (const std::optional<int> remembered =
            messages.getSuppressedAnswer(hintKey, MessageButtons::YES_NO))
        return *remembered == wxID_YES;

    // Only the copy for display gets ordinary hyphens in place of non-breaking ones. The format
    // itself must keep its characters, because the search pattern is built from it.
    kastr shown = format;
    std::replace(shown.begin(), shown.end(), u'\u2011', u'-');
    UserMessage question;
    question.buttons = MessageButtons::YES_NO;
    question.hintKey = hintKey;
    question.lines.push_back(
        {MessageLine::Kind::LABEL, uiText("TIMESTAMP_FORMAT_RECOGNIZED_INTRO")});
    question.lines.push_back({MessageLine::Kind::VALUE, Converter::kastr2wxstr(shown)});
    question.lines.push_back(
        {MessageLine::Kind::LABEL, uiText("TIMESTAMP_FORMAT_RECOGNIZED_QUESTION")});
    return messages.ask(question) == wxID_YES;
}
