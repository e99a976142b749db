/*
 * Writes messages at the end of a document and takes the temporary ones out again, through
 * commands only. The public place methods first call the removal and then append the text. Those
 * for temporary messages also cover the appended range with status meta information, and that
 * marker is the only link between placing and removing, since no state is kept here. Positions are
 * computed from the document's current length, so removal, insertion and marking have to happen in
 * exactly this order.
 */
#include "services/ai/DocMessageUtil.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Text.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

namespace {

// Takes over the command. The callers read the document's length again right after this returns,
// so they rely on the change having been made by then.
void fire(std::unique_ptr<DocumentCommand> command) {
    Command::fireAndForget(std::move(command));
}

// The size test must come first: with a suffix longer than the content, the unsigned subtraction
// would wrap around to a huge position.
bool endsWith(const kastr& content, const kastr& suffix) {
    return content.size() >= suffix.size() &&
           content.compare(content.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The type of the meta information decides, not its status, so error messages match as well. A
// range without meta information gives a null pointer to the cast and does not match.
bool isStatusRange(const MetaInfoRange& range) {
    return dynamic_cast<const AIStatusMetaInfo*>(range.getMetaInfo().get()) != nullptr;
}

} // namespace

DocMessageUtil& DocMessageUtil::getInstance() {
    static DocMessageUtil instance;
    return instance;
}

// Without a default label, a compiler can point out an enumerator added later. Any value without a
// text of its own ends at the return behind the switch.
kastr DocMessageUtil::getLocalizedStatusMessage(AIStatus status) {
    switch (status) {
    case AIStatus::PROCESSING_RESPONSE:
        return Converter::wxstr2kastr(uiText("AI_TEMP_PROCESSING_RESPONSE"));
    case AIStatus::THINKING:
        return Converter::wxstr2kastr(uiText("AI_TEMP_THINKING"));
    case AIStatus::WAITING_FOR_RESPONSE:
        return Converter::wxstr2kastr(uiText("AI_TEMP_WAITING_FOR_RESPONSE"));
    case AIStatus::UNKNOWN:
    case AIStatus::AI_ERROR:
        break;
    }
    return u"[Unknown Status]";
}

Range DocMessageUtil::placeMessage(const kastr& text, const std::shared_ptr<Document>& document,
                                   DocMessagePlacement placement) const {
    const int length = document->getContentLength();
    if (placement == DocMessagePlacement::SEPARATE_PARAGRAPH) {
        // The break put before the text is the message's too, so that a removal can tell it
        // from one the document had.
        const int start = length;
        // An empty document, or one already ending in a paragraph sign, needs no break. For
        // example, "abc" and the text "Hi": the break goes to 3, the text to 4 and the closing
        // break to 6, which gives the range with start 3 and length 4.
        if (length > 0 && !document->isParSign(length - 1))
            fire(DocumentCommand::createInsertPlainLineBreakCommand(document, length));
        // The length is read anew because the break above may have moved the end.
        fire(DocumentCommand::createInsertPlainTextCommand(document, document->getContentLength(),
                                                           text, {}));
        fire(DocumentCommand::createInsertPlainLineBreakCommand(document,
                                                                document->getContentLength()));
        return Range(start, document->getContentLength() - start);
    }
    const int start = length;
    // No blank goes before the text in an empty document, after `PERSON_STRING` or after existing
    // whitespace. For "abc" and "Hi", the blank goes to 3 and the text to 4, so the range starts
    // at 3 with length 3.
    if (length >= 1 && !endsWith(document->getContent(), PERSON_STRING) &&
        !document->isUnicodeWhitespace(length - 1))
        fire(DocumentCommand::createInsertPlainTextCommand(document, length, u" ", {}));
    fire(DocumentCommand::createInsertPlainTextCommand(document, document->getContentLength(), text,
                                                       {}));
    return Range(start, document->getContentLength() - start);
}

Range DocMessageUtil::insertMessageWithMetaInfoRange(const std::shared_ptr<MetaInfo>& info,
                                                     const kastr& text,
                                                     const std::shared_ptr<Document>& document,
                                                     DocMessagePlacement placement) const {
    // The text has to be in the document before its range can be marked. The range includes the
    // break or blank put before the text, so the marker covers these too.
    const Range range = placeMessage(text, document, placement);
    PassageCommand::fireNewMetaInfoRange(info, document, range, MergeIntent{1, 1});
    return range;
}

void DocMessageUtil::placeMarked(AIStatus status, const kastr& text,
                                 const std::shared_ptr<Document>& document,
                                 DocMessagePlacement placement) const {
    // Has to run before the new message is marked, or the new one would be found and deleted as
    // well. It leaves the break before a separate paragraph in place, so the next status starts in
    // that paragraph and adds no further break: replacing messages repeatedly does not pile up
    // empty paragraphs.
    removeTemporaryMessage(document);
    auto info = MetaInfoRegistry::createAndInsertAIStatusMetaInfo(status, document->getProject());
    insertMessageWithMetaInfoRange(info, text, document, placement);
}

void DocMessageUtil::placeTemporaryStatusMessage(AIStatus status,
                                                 const std::shared_ptr<Document>& document,
                                                 DocMessagePlacement placement) const {
    placeMarked(status, getLocalizedStatusMessage(status), document, placement);
}

void DocMessageUtil::placeTemporaryErrorMessage(const kastr& text,
                                                const std::shared_ptr<Document>& document,
                                                DocMessagePlacement placement) const {
    if (!document)
        return;
    placeMarked(AIStatus::AI_ERROR, text, document, placement);
}

void DocMessageUtil::placePermanentInfoMessage(const kastr& text,
                                               const std::shared_ptr<Document>& document,
                                               DocMessagePlacement placement) const {
    // The text placed next gets no marker, so later removals do not find it.
    removeTemporaryMessage(document);
    placeMessage(u"[" + text + u"]", document, placement);
}

void DocMessageUtil::placePermanentErrorMessage(const kastr& text,
                                                const std::shared_ptr<Document>& document,
                                                DocMessagePlacement placement) const {
    removeTemporaryMessage(document);
    placeMessage(text, document, placement);
}

bool DocMessageUtil::removeTemporaryMessage(const std::shared_ptr<Document>& document,
                                            bool withBreakBefore) const {
    if (!document)
        return false;
    bool removed = false;
    for (const auto& range : PassageRegistry::getMetaInfoRanges(document.get(), isStatusRange)) {
        // Read now: the deletions before this one have moved it.
        Range current = range->getRange();
        // A marker that no longer covers any text has nothing to delete and does not count as a
        // removal.
        if (current.getLength() <= 0)
            continue;
        // A message text never starts with a paragraph sign: one there is the break that the
        // placement put before a message of its own paragraph. Unless it is to go as well, it
        // stays, unmarked, as the paragraph that what is written next begins.
        if (!withBreakBefore && current.getLength() > 1 &&
            document->isParSign(current.getStart())) {
            // The marker is shrunk before the deletion so that the break left behind is ordinary
            // text. With "abc", a break, "Hi" and a break, the range goes from start 3, length 4
            // to start 4, length 3, and "abc" with one break remains.
            current = Range(current.getStart() + 1, current.getLength() - 1);
            Command::fireAndForget(PassageCommand::createSetRangeOnlyCommand(range, current));
        }
        fire(DocumentCommand::createDeleteContentCommand(document, current));
        removed = true;
    }
    return removed;
}

void DocMessageUtil::removeTemporaryMessages(const std::shared_ptr<Project>& project) const {
    if (!project)
        return;
    for (const auto& document : DocumentRegistry::getAllDocuments(project))
        removeTemporaryMessage(document);
    // The three texts of a dialog are cleaned separately from the project's documents. The removal
    // accepts a null reference, so none of them needs a check here.
    for (const auto& dialog : AIDialogRegistry::registeredItems(project)) {
        removeTemporaryMessage(dialog->getOriginal());
        removeTemporaryMessage(dialog->getDialogText());
        removeTemporaryMessage(dialog->getUserPrompt());
    }
}
