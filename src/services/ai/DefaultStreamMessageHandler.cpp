/*
 * Writes a streamed AI answer into a document while it arrives. `handleRawMessage` parses each
 * message and passes it on: chunks go to `appendPiece`, which inserts, styles and locks the text;
 * control messages open the answer, show a status or end it. The entry in `messageStates` ties
 * these calls together, as it holds the document's `AnswerRange`, the model and a held-back line
 * break. An entry comes from `prepareResponse` or the first begin or thinking message, and chunks
 * without one are dropped. Each way to end an answer releases the locks, styles remaining Markdown
 * where enabled and erases the entry.
 */
#include "services/ai/DefaultStreamMessageHandler.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/StylingCommand.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/Document.h"
#include "data/DocumentUtils.h"
#include "data/MetaInfo.h"
#include "services/ai/AIWebSocketError.h"
#include "services/ai/DocMessageUtil.h"
#include "services/ai/LLMManager.h"
#include "services/ai/MarkdownStyleProcessor.h"
#include "utils/ContentTransformer.h"
#include "utils/Converter.h"

#include <Poco/Net/NetException.h>
#include <utf8.h>
#include <wx/log.h>

namespace {

const DocMessageUtil& messages() {
    return DocMessageUtil::getInstance();
}

/// UTF-16 of a text from the network; bytes that are not UTF-8 become U+FFFD rather than
/// ending the answer.
kastr decodePiece(const std::string& text) {
    if (utf8::is_valid(text.begin(), text.end()))
        return Converter::str2kastr(text);
    return Converter::str2kastr(utf8::replace_invalid(text));
}

} // namespace

DefaultStreamMessageHandler::DefaultStreamMessageHandler(LLMLookup findLLM)
    : llmLookup(std::move(findLLM)) {
    // The manager is asked at each lookup, not here, so constructing a handler does not touch it.
    if (!llmLookup)
        llmLookup = [](std::int32_t id) { return LLMManager::getInstance().findLLM(id); };
}

DefaultStreamMessageHandler::~DefaultStreamMessageHandler() = default;

std::shared_ptr<LLM> DefaultStreamMessageHandler::findLLM(std::int32_t id) const {
    return llmLookup ? llmLookup(id) : nullptr;
}

kastr DefaultStreamMessageHandler::nameOf(const std::shared_ptr<LLM>& llm) {
    return llm ? decodePiece(llm->name) : kastr(u"Unknown");
}

// Both styles go through `write`, so for an answer with a range they count as its own changes and
// stay out of the undo history like its text.
void DefaultStreamMessageHandler::styleLabel(MessageState& state, const Range& range) const {
    const std::shared_ptr<Document> document = state.range->getDocument();
    write(state, StylingCommand::createInsertCommand(document, range, STYLE_EMPHASIS));
    write(state, StylingCommand::createInsertCommand(document, range, STYLE_BOLD));
}

void DefaultStreamMessageHandler::write(MessageState& state,
                                        std::unique_ptr<Command> command) const {
    // With a range the command has to go through `run`: executed directly, an insertion at the
    // answer's end would count as somebody else's edit and the range would not grow over it.
    if (state.range)
        state.range->run(std::move(command));
    else
        Command::fireAndForget(std::move(command));
}

DefaultStreamMessageHandler::MessageState&
DefaultStreamMessageHandler::initialize(const std::shared_ptr<Document>& document) {
    MessageState& state = messageStates[document];
    if (!state.range) {
        // The status message has to go before the length is read. In a document of 120 characters
        // whose last 20 are such a message, the answer starts at 100; measured first, it would
        // start at 120.
        messages().removeTemporaryMessage(document);
        state.range = std::make_shared<AnswerRange>(document, document->getContentLength());
    }
    return state;
}

DefaultStreamMessageHandler::MessageState*
DefaultStreamMessageHandler::findState(const std::shared_ptr<Document>& document) {
    const auto found = messageStates.find(document);
    return found == messageStates.end() ? nullptr : &found->second;
}

const DefaultStreamMessageHandler::MessageState*
DefaultStreamMessageHandler::stateOf(const std::shared_ptr<Document>& document) const {
    const auto found = messageStates.find(document);
    return found == messageStates.end() ? nullptr : &found->second;
}

std::optional<std::int32_t> DefaultStreamMessageHandler::getResponseContentStart(
    const std::shared_ptr<Document>& document) const {
    const MessageState* state = stateOf(document);
    // A negative start stands for an answer whose text has no known beginning yet; callers get the
    // same empty result as for a document without an answer.
    if (state == nullptr || state->contentStart() < 0)
        return std::nullopt;
    return state->contentStart();
}

std::shared_ptr<AnswerRange>
DefaultStreamMessageHandler::getAnswerRange(const std::shared_ptr<Document>& document) const {
    const MessageState* state = stateOf(document);
    return state != nullptr ? state->range : nullptr;
}

void DefaultStreamMessageHandler::prepareResponse(const std::shared_ptr<Document>& document,
                                                  const std::shared_ptr<LLM>& llm) {
    const auto found = messageStates.find(document);
    // An answer already under way is left as it is, including its model. Otherwise the range made
    // here lets the later begin message find a prepared answer, which also means that
    // `ensureInitialized` keeps this `llm` and looks up none.
    if (found != messageStates.end() && found->second.range)
        return;
    MessageState& state = initialize(document);
    state.contentStartSet = true;
    state.llm = llm;
}

void DefaultStreamMessageHandler::handleRawMessage(const std::shared_ptr<Document>& document,
                                                   const std::string& message) {
    try {
        const AIMessageParser::ParseResult result = parser.parse(message);
        switch (result.kind) {
        case AIMessageParser::StreamMessageKind::TEXT_CHUNK:
            handleTextChunk(document, *result.textChunk);
            break;
        case AIMessageParser::StreamMessageKind::STYLED_TEXT_CHUNK:
            handleStyledTextChunk(document, *result.styledTextChunk);
            break;
        case AIMessageParser::StreamMessageKind::CONTROL_MESSAGE:
            handleControlMessage(document, *result.controlMessage);
            break;
        }
    } catch (const Poco::Net::MessageException& e) {
        // The model is copied out before the entry is erased, and the event comes last. Its
        // receivers therefore find no answer for this document any more and may start a new one.
        std::shared_ptr<LLM> llm;
        if (MessageState* state = findState(document)) {
            llm = state->llm;
            endEarly(document, *state);
            messageStates.erase(document);
        }
        auto error = std::make_shared<WebSocketError>(KaErrorReason::RESPONSE_MALFORMED, -1);
        error->setMessage(decodePiece(e.displayText()));
        error->setCurrentException();
        raise(StreamMessageHandlerEvent::AFTER_ERROR_HANDLING, document, llm, error);
    }
}

void DefaultStreamMessageHandler::handleControlMessage(
    const std::shared_ptr<Document>& document,
    const AIMessageParser::StreamControlMessage& message) {
    switch (message.controlCode) {
    case StreamControlCode::BEGIN_OF_STREAM: {
        // Must be looked up before `ensureInitialized`, which creates the range and would make
        // each answer look prepared. A thinking message that came first counts as preparation too.
        const MessageState* before = findState(document);
        const bool prepared = before != nullptr && before->range;
        const std::shared_ptr<LLM> llm = ensureInitialized(document, message).llm;
        messages().placeTemporaryStatusMessage(AIStatus::PROCESSING_RESPONSE, document,
                                               prepared ? DocMessagePlacement::APPEND_INLINE
                                                        : DocMessagePlacement::SEPARATE_PARAGRAPH);
        raise(StreamMessageHandlerEvent::BEFORE_BEGIN_OF_STREAM_HANDLING, document, llm);
        handleBeginOfStream(document, message);
        // Looked up again instead of reusing a reference, since receivers of the event above may
        // have ended the answer meanwhile.
        const MessageState* after = findState(document);
        raise(StreamMessageHandlerEvent::AFTER_BEGIN_OF_STREAM_HANDLING, document,
              after != nullptr ? after->llm : llm);
        break;
    }
    case StreamControlCode::THINKING: {
        const MessageState& state = ensureInitialized(document, message);
        // The status continues the answer's line once the stream has begun or a label stands
        // there. With a response start of 100 and a content start of 108 it goes inline; with both
        // at 100 and no begin message it gets its own paragraph.
        const bool inline_ = state.beginReceived || state.contentStart() > state.responseStart();
        const std::shared_ptr<LLM> llm = state.llm;
        messages().placeTemporaryStatusMessage(AIStatus::THINKING, document,
                                               inline_ ? DocMessagePlacement::APPEND_INLINE
                                                       : DocMessagePlacement::SEPARATE_PARAGRAPH);
        raise(StreamMessageHandlerEvent::THINKING_STARTED, document, llm);
        break;
    }
    case StreamControlCode::END_OF_STREAM:
        // The status text goes first, so that the closing steps work on the document without it.
        messages().removeTemporaryMessage(document);
        handleEndOfStream(document);
        break;
    case StreamControlCode::STREAM_CANCELLED:
    case StreamControlCode::API_ERROR:
    case StreamControlCode::BROKER_ERROR:
        messages().removeTemporaryMessage(document);
        handleStreamError(document, message);
        break;
    case StreamControlCode::UNKNOWN:
        // An unknown code leaves the answer and its status message untouched; the stream simply
        // goes on.
        break;
    }
}

DefaultStreamMessageHandler::MessageState& DefaultStreamMessageHandler::ensureInitialized(
    const std::shared_ptr<Document>& document,
    const AIMessageParser::StreamControlMessage& message) {
    const auto found = messageStates.find(document);
    // Has to be worked out before `initialize`, after which a range always exists.
    const bool fresh = found == messageStates.end() || !found->second.range;
    MessageState& state = initialize(document);
    if (fresh) {
        // Only the message that creates the answer decides on the model; ids in later messages are
        // ignored. An id that finds nothing leaves `llm` as it was, while `llmLookedUp` still
        // records the attempt.
        if (message.llmId) {
            state.llmLookedUp = true;
            if (auto llm = findLLM(*message.llmId))
                state.llm = llm;
        }
    }
    return state;
}

void DefaultStreamMessageHandler::handleBeginOfStream(
    const std::shared_ptr<Document>& document, const AIMessageParser::StreamControlMessage&) {
    if (MessageState* state = findState(document)) {
        // From here on a thinking status is placed inline, even if no text has arrived yet.
        state->beginReceived = true;
        state->contentStartSet = true;
    }
}

void DefaultStreamMessageHandler::handleTextChunk(const std::shared_ptr<Document>& document,
                                                  const std::string& text) {
    appendPiece(document, text, nullptr);
}

void DefaultStreamMessageHandler::handleStyledTextChunk(
    const std::shared_ptr<Document>& document, const AIMessageParser::StyledTextChunk& chunk) {
    appendPiece(document, chunk.text, &chunk.styles);
}

void DefaultStreamMessageHandler::appendPiece(const std::shared_ptr<Document>& document,
                                              const std::string& text,
                                              const std::vector<std::string>* styles) {
    // Has to precede the reading of the answer's end below, because the removal changes the
    // document and can shift positions.
    messages().removeTemporaryMessage(document);
    MessageState* state = findState(document);
    if (state == nullptr || !state->range) {
        // Nothing is being answered into this document (the answer ended or was dropped).
        unlockAll(document);
        return;
    }
    if (styles != nullptr)
        state->styledChunkReceived = true;
    // Another edit removed the answer: what follows of it is not written anew.
    if (state->range->isDeleted()) {
        unlock(document, *state);
        return;
    }
    // Kept from before the insertion, as the write moves the end. It serves as the insertion
    // point, as the start of the styled range and for telling the first piece from later ones.
    const int before = state->range->getEnd();
    kastr piece = decodePiece(text);
    // Changes `piece` in place, so the paragraph starts belong to the changed text and the two
    // must be used together. A chunk that is just one line break comes back empty: nothing is
    // inserted, but the lock and the event below still follow.
    const std::vector<int> paraStarts = handleNewlineConversion(document, piece);
    if (!piece.empty()) {
        write(*state,
              DocumentCommand::createInsertPlainTextCommand(document, before, piece, paraStarts));
        if (styles != nullptr) {
            // The length counts UTF-16 units of the converted piece, not bytes of the message: 5
            // units inserted at 200 are styled from 200 up to 205.
            const Range range(before, static_cast<int>(piece.size()));
            for (const std::string& name : *styles)
                applyServerStyle(*state, range, name);
        }
    }
    // True as long as nothing stood behind the content start. If the first chunk inserted nothing,
    // the next one is reported as first as well.
    const bool first = before == state->contentStart();
    const std::shared_ptr<LLM> llm = state->llm;
    // Renewed after each piece, since the range has grown. The event follows last, with a copied
    // model, because a receiver may drop the entry that `state` points to.
    lock(document, *state);
    raise(first ? StreamMessageHandlerEvent::FIRST_TOKEN_RECEIVED
                : StreamMessageHandlerEvent::TOKEN_RECEIVED,
          document, llm);
}

std::vector<int>
DefaultStreamMessageHandler::handleNewlineConversion(const std::shared_ptr<Document>& document,
                                                     kastr& text) {
    MessageState* state = findState(document);
    if (state == nullptr)
        return {};
    // A paragraph break can be split over two chunks. For "Hello\n" and "\nWorld" the first call
    // returns "Hello" and holds the break back; the second puts it in front again, so the
    // conversion sees both line breaks together.
    if (state->pendingLineBreak) {
        text.insert(text.begin(), u'\n');
        state->pendingLineBreak = false;
    }
    // Trimming comes before the conversion, so that spaces between two line breaks do not keep
    // them from being recognised as a pair.
    text = ContentTransformer(std::move(text)).trimWhitespaceBeforeNewlines().result();
    std::vector<int> paraStarts = DocumentUtils::convertDoubleNewlineToParaStart(text);
    // Whether a final line break stands alone is known only with the next chunk, so it waits in
    // the state. If the answer ends first, it is dropped along with the state and the answer does
    // not end in an empty line.
    if (!text.empty() && text.back() == u'\n') {
        text.pop_back();
        state->pendingLineBreak = true;
    }
    return paraStarts;
}

void DefaultStreamMessageHandler::applyServerStyle(MessageState& state, const Range& range,
                                                   const std::string& name) const {
    std::vector<Style> styles;
    if (name == "BOLD")
        styles = {STYLE_BOLD};
    else if (name == "ITALIC")
        styles = {STYLE_ITALIC};
    else if (name == "STRIKETHROUGH")
        styles = {STYLE_STRIKETHROUGH};
    else if (name.size() == 9 && name.compare(0, 8, "HEADING_") == 0 && name[8] >= '1' &&
             name[8] <= '6')
        styles = {STYLE_BOLD, STYLE_UNDERLINE};
    else {
        // The name comes from the network, so the log shows no more than its first 100 bytes.
        const std::string shown = name.size() > 100 ? name.substr(0, 100) + "..." : name;
        wxLogWarning("Unknown server style: %s", wxString::FromUTF8(shown.data(), shown.size()));
        return;
    }
    // Added, not toggled: a piece that is "BOLD" and "HEADING_2" stays bold.
    for (const Style style : styles)
        write(state, StylingCommand::createAddCommand(state.range->getDocument(), range, style));
}

void DefaultStreamMessageHandler::handleEndOfStream(const std::shared_ptr<Document>& document) {
    endAnswer(document, {});
}

void DefaultStreamMessageHandler::endAnswer(const std::shared_ptr<Document>& document,
                                            const std::function<void()>& afterMarkdown) {
    MessageState* state = findState(document);
    // An end without an answer is still reported, with no model, so that whoever waits for the end
    // hears of it. Locks left on the document are released as well.
    if (state == nullptr || !state->range) {
        if (state != nullptr)
            messageStates.erase(document);
        raise(StreamMessageHandlerEvent::AFTER_END_OF_STREAM_HANDLING, document, nullptr);
        unlockAll(document);
        return;
    }
    unlock(document, *state);
    if (markdownEnabled && !state->range->isDeleted())
        processMarkdown(document);
    // Runs while the entry still exists, so the callback can still reach the answer through
    // `getAnswerRange`, with its Markdown already styled.
    if (afterMarkdown)
        afterMarkdown();
    std::shared_ptr<LLM> llm;
    // The callback may have removed the entry, so the earlier `state` is not used again; without
    // an entry the event carries no model.
    if (MessageState* current = findState(document)) {
        llm = current->llm;
        messageStates.erase(document);
    }
    raise(StreamMessageHandlerEvent::AFTER_END_OF_STREAM_HANDLING, document, llm);
}

void DefaultStreamMessageHandler::processMarkdown(const std::shared_ptr<Document>& document) {
    MessageState* state = findState(document);
    // One styled chunk is enough to skip this for the whole answer: the server then supplies the
    // formatting itself.
    if (state == nullptr || state->contentStart() < 0 || state->styledChunkReceived)
        return;
    // The lambda keeps the raw `state` pointer, so the entry must stay in `messageStates` until
    // `process` returns. Through `write` the processor's changes count as the answer's own and the
    // range follows them.
    MarkdownStyleProcessor processor(
        [this, state](std::unique_ptr<Command> command) { write(*state, std::move(command)); });
    const Range content = state->range->getContentRange();
    // A failure is only logged; the text stays and the answer ends as usual.
    if (!processor.process(document, content.getStart(), content.getEnd()))
        wxLogWarning("Markdown processing failed for document %d", document->getId());
}

void DefaultStreamMessageHandler::handleStreamError(
    const std::shared_ptr<Document>& document,
    const AIMessageParser::StreamControlMessage& message) {
    std::shared_ptr<LLM> llm;
    if (MessageState* state = findState(document)) {
        // Needs the entry for its locks and styling, so it comes before the erasure. The model
        // known to the answer takes precedence; the id in the message is used only when there is
        // no entry, for instance when the request failed before anything was written.
        endEarly(document, *state);
        llm = state->llm;
        messageStates.erase(document);
    } else {
        unlockAll(document);
        if (message.llmId)
            llm = findLLM(*message.llmId);
    }
    // Every error end is reported, also one without "errorCode": otherwise the request would
    // stay in its phase until a misleading time-out.
    auto error = std::make_shared<AIWebSocketError>(
        message.errorMessage ? decodePiece(*message.errorMessage) : kastr(u"No message"),
        message.errorCode ? decodePiece(*message.errorCode) : kastr(u"UNKNOWN"),
        decodePiece(message.responseCode));
    error->setRetryAfterSeconds(message.retryAfterSeconds);
    raise(StreamMessageHandlerEvent::AFTER_ERROR_HANDLING, document, llm, error);
}

// Ends the answer without raising an event, unlike the end and error paths, so the caller has to
// tell others itself. Without an entry nothing happens and no locks are touched.
void DefaultStreamMessageHandler::forceCleanup(const std::shared_ptr<Document>& document) {
    if (MessageState* state = findState(document)) {
        endEarly(document, *state);
        messageStates.erase(document);
    }
}

// Leaves the entry in `messageStates`; the caller erases it afterwards, once it has read what it
// still needs from it.
void DefaultStreamMessageHandler::endEarly(const std::shared_ptr<Document>& document,
                                           MessageState& state) {
    unlock(document, state);
    // What arrived stays and is styled as a finished answer would be.
    if (markdownEnabled && state.range && !state.range->isDeleted())
        processMarkdown(document);
}

namespace {

Range lockedRange(const DefaultStreamMessageHandler::MessageState& state) {
    // Covers the label as well as the text. Without a range the empty result makes `lock` add
    // nothing.
    return state.range ? state.range->getRange() : Range(0, 0);
}

void releaseLocks(int documentId, const Range& range) {
    auto& registry = DataLockRegistry::getInstance();
    // The four lock objects are only search patterns and are not registered: for each, the
    // registry releases the locks that conflict with it. The kinds must match those that `lock`
    // adds, or a lock of a missing kind could stay behind.
    registry.releaseLocksInConflict(ContentRangeLock(documentId, range));
    registry.releaseLocksInConflict(StyleRangeLock(documentId, range));
    registry.releaseLocksInConflict(CodingRangeLock(documentId, range));
    registry.releaseLocksInConflict(CommentRangeLock(documentId, range));
}

} // namespace

void DefaultStreamMessageHandler::lock(const std::shared_ptr<Document>& document,
                                       const MessageState& state) {
    // The locks held so far may cover less (the answer grew) or another place (the user's
    // edits moved it): all of the document's go, the answer's range is locked anew.
    unlockAll(document);
    const Range range = lockedRange(state);
    // An empty range meets no other range, so a lock over one could never be released.
    if (range.getLength() <= 0)
        return;
    const ContentRangeLock content(document->getId(), range);
    const StyleRangeLock style(document->getId(), range);
    const CodingRangeLock coding(document->getId(), range);
    const CommentRangeLock comment(document->getId(), range);
    DataLockRegistry::getInstance().addLocks({&content, &style, &coding, &comment});
}

void DefaultStreamMessageHandler::unlock(const std::shared_ptr<Document>& document,
                                         const MessageState&) {
    // A document holds the locks of one answer at most, wherever its edits have moved them.
    unlockAll(document);
}

void DefaultStreamMessageHandler::unlockAll(const std::shared_ptr<Document>& document) {
    // Reaches one position past the content, so the range is not empty even for an empty document
    // and can still meet a lock: length 0 gives 0 to 1, length 120 gives 0 to 121. This releases
    // conflicting locks of these kinds in the whole document, not just those over the answer's
    // present range.
    releaseLocks(document->getId(), Range(0, std::max(1, document->getContentLength() + 1)));
}
