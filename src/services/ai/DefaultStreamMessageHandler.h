#pragma once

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

/// The whole flow of streamed answers, for any number of documents at once: appends each piece
/// at the end of its document (line feeds converted, server styles applied), keeps the
/// temporary status messages in step, holds style, coding and comment locks over the growing
/// answer, and raises the progress events. Every document change runs outside the undo history.
class DefaultStreamMessageHandler : public StreamMessageHandler {
public:
    /// Finds a model of the service's list by its id (empty when none); by default the
    /// process-wide model list's `findLLM`.
    using LLMLookup = std::function<std::shared_ptr<LLM>(std::int32_t)>;

    /// The answer in progress of one document.
    struct MessageState {
        /// Where the response begins; -1 until the state is initialised.
        std::int32_t responseStart = -1;
        /// Where the answer text begins, behind a label of a derived handler; -1 until set.
        std::int32_t contentStart = -1;
        bool styledChunkReceived = false;
        /// The previous piece ended with a line feed that waits for the next piece.
        bool pendingLineBreak = false;
        bool beginReceived = false;
        /// The begin's model id has been looked up (into `llm` when the list had it): an
        /// unknown id reloads the model list, so it is looked up once per answer.
        bool llmLookedUp = false;
        std::shared_ptr<LLM> llm;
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
    static void applyServerStyle(const std::shared_ptr<Document>& document, const Range& range,
                                 const std::string& name);
    /// Locks styling, coding and commenting from `start` to the end of the document, replacing
    /// the document's earlier locks of those kinds.
    static void lock(const std::shared_ptr<Document>& document, int start);
    /// Releases the document's locks of those kinds from `start` to the end.
    static void unlock(const std::shared_ptr<Document>& document, int start);
    /// Ends the document's answer: locks released, markdown applied, `afterMarkdown` run (may
    /// be empty), the state removed, then `AFTER_END_OF_STREAM_HANDLING` with its model.
    void endAnswer(const std::shared_ptr<Document>& document,
                   const std::function<void()>& afterMarkdown);
    std::shared_ptr<LLM> findLLM(std::int32_t id) const;
    /// The model's name as document text; "Unknown" without a model.
    static kastr nameOf(const std::shared_ptr<LLM>& llm);
    /// Shades and then bolds the range: the look of the labels that introduce answers.
    static void styleLabel(const std::shared_ptr<Document>& document, const Range& range);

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

    LLMLookup llmLookup;
};
