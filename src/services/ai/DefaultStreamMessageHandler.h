#pragma once

#include "services/ai/AnswerRange.h"
#include "services/ai/StreamMessageHandler.h"
#include "services/ai/messaging/AIMessageParser.h"
#include "utils/Range.h"
#include "utils/kastr.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Command;

/// The whole flow of streamed answers, for any number of documents at once: appends each piece
/// at the end of its answer's range (line feeds converted, server styles applied), keeps the
/// temporary status messages in step, holds content, style, coding and comment locks over the
/// growing answer, and raises the progress events. The answer's range follows the user's edits
/// around it (`AnswerRange`): text typed before or behind the answer stays the user's. Every
/// write of the answer (label, pieces, styles, markdown, status messages) runs outside the undo
/// history; the user's recorded steps follow each of them, so that the user's undo and redo,
/// while the answer streams and after it, act on the user's own steps only, where they now
/// stand, and never change the answer's text.
class DefaultStreamMessageHandler : public StreamMessageHandler {
public:
    /// Finds a model of the service's list by its id (empty when none); by default the
    /// process-wide model list's `findLLM`.
    using LLMLookup = std::function<std::shared_ptr<LLM>(std::int32_t)>;

    /// The answer in progress of one document.
    struct MessageState {
        /// Where the response is written; empty until the state is initialised.
        std::shared_ptr<AnswerRange> range;
        /// The answer's text begins at the range's content start (set by a prepared response
        /// or the stream's begin; a label of a derived handler comes before it).
        bool contentStartSet = false;
        bool styledChunkReceived = false;
        /// The previous piece ended with a line feed that waits for the next piece.
        bool pendingLineBreak = false;
        bool beginReceived = false;
        /// The begin's model id has been looked up (into `llm` when the list had it): an
        /// unknown id reloads the model list, so it is looked up once per answer.
        bool llmLookedUp = false;
        std::shared_ptr<LLM> llm;

        /// Where the response begins; -1 until the state is initialised.
        int responseStart() const { return range ? range->getStart() : -1; }
        /// Where the answer text begins; -1 until set.
        int contentStart() const {
            return range && contentStartSet ? range->getContentStart() : -1;
        }
    };

    explicit DefaultStreamMessageHandler(LLMLookup findLLM = {});
    ~DefaultStreamMessageHandler() override;

    void prepareResponse(const std::shared_ptr<Document>& document,
                         const std::shared_ptr<LLM>& llm) override;
    /// A malformed message ends the document's answer with `AFTER_ERROR_HANDLING` (reason
    /// `RESPONSE_MALFORMED`).
    void handleRawMessage(const std::shared_ptr<Document>& document,
                          const std::string& message) override;
    void forceCleanup(const std::shared_ptr<Document>& document) override;
    void handleBeginOfStream(const std::shared_ptr<Document>& document,
                             const AIMessageParser::StreamControlMessage& message) override;
    virtual void handleEndOfStream(const std::shared_ptr<Document>& document);
    /// Markdown styling of a finished answer that had no styled piece.
    virtual void processMarkdown(const std::shared_ptr<Document>& document);

    /// `contentStart` of the document's state when it is set.
    std::optional<std::int32_t>
    getResponseContentStart(const std::shared_ptr<Document>& document) const;
    /// The range of the document's answer in progress; empty without one.
    std::shared_ptr<AnswerRange> getAnswerRange(const std::shared_ptr<Document>& document) const;
    /// The document's state, or null.
    const MessageState* stateOf(const std::shared_ptr<Document>& document) const;

protected:
    MessageState* findState(const std::shared_ptr<Document>& document);
    MessageState& ensureInitialized(const std::shared_ptr<Document>& document,
                                    const AIMessageParser::StreamControlMessage& message);
    /// Converts the piece's line feeds in place; returns its paragraph starts.
    std::vector<int> handleNewlineConversion(const std::shared_ptr<Document>& document,
                                             kastr& text);
    /// The service's style name applied to the range; unknown names are logged and skipped.
    void applyServerStyle(MessageState& state, const Range& range, const std::string& name) const;
    /// Locks content, styling, coding and commenting over the answer's range, replacing the
    /// document's earlier locks of those kinds there.
    static void lock(const std::shared_ptr<Document>& document, const MessageState& state);
    /// Releases the document's locks of those kinds over the answer's range.
    static void unlock(const std::shared_ptr<Document>& document, const MessageState& state);
    /// Releases the document's locks of those kinds over the whole document.
    static void unlockAll(const std::shared_ptr<Document>& document);
    /// Runs one change of the answer as its own write (`AnswerRange::run`).
    void write(MessageState& state, std::unique_ptr<Command> command) const;
    /// The state of a document made for a new answer at the document's end.
    MessageState& initialize(const std::shared_ptr<Document>& document);
    /// Ends the document's answer: locks released, markdown applied, `afterMarkdown` run (may
    /// be empty), the state removed, then `AFTER_END_OF_STREAM_HANDLING` with its model.
    void endAnswer(const std::shared_ptr<Document>& document,
                   const std::function<void()>& afterMarkdown);
    std::shared_ptr<LLM> findLLM(std::int32_t id) const;
    /// The model's name as document text; "Unknown" without a model.
    static kastr nameOf(const std::shared_ptr<LLM>& llm);
    /// Shades and then bolds the range: the look of the labels that introduce answers.
    void styleLabel(MessageState& state, const Range& range) const;

    std::map<std::shared_ptr<Document>, MessageState> messageStates;
    AIMessageParser parser;
    bool markdownEnabled = true;

private:
    void handleControlMessage(const std::shared_ptr<Document>& document,
                              const AIMessageParser::StreamControlMessage& message);
    void handleTextChunk(const std::shared_ptr<Document>& document, const std::string& text);
    void handleStyledTextChunk(const std::shared_ptr<Document>& document,
                               const AIMessageParser::StyledTextChunk& chunk);
    /// Appends one piece; `styles` applied over it in order.
    void appendPiece(const std::shared_ptr<Document>& document, const std::string& text,
                     const std::vector<std::string>* styles);
    void handleStreamError(const std::shared_ptr<Document>& document,
                           const AIMessageParser::StreamControlMessage& message);
    /// An answer ended by an error, a time-out or a cancel: locks released, what arrived
    /// styled.
    void endEarly(const std::shared_ptr<Document>& document, MessageState& state);

    LLMLookup llmLookup;
};
