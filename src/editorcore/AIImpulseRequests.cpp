/*
 * Turns a document passage into the material for an AI request: a query text, or a conversation to
 * which a user prompt can be added. Both forms number paragraphs from firstParagraphNumber, so
 * their numbering starts alike.
 */
#include "editorcore/AIImpulseRequests.h"

#include "data/DocRange.h"
#include "data/Document.h"
#include "data/DocumentUtils.h"
#include "data/Text.h"
#include "uitexts/UiTexts.h"
#include "utils/ContentTransformer.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <algorithm>

namespace aiimpulse {

int firstParagraphNumber(const DocRange& passage) {
    const std::shared_ptr<Document>& document = passage.getDocument();
    if (isNullDocument(document.get()))
        return 1;
    // Numbers are one-based: a result of 2 gives 3, while a negative result is raised to 0 and
    // gives 1.
    return std::max(0, document->getNonemptyParagraphByPosition(passage.getStart())) + 1;
}

kastr passageQuery(const DocRange& passage) {
    const std::shared_ptr<Document>& document = passage.getDocument();
    if (isNullDocument(document.get()))
        return kastr();
    return DocumentUtils::transform(document->getPlainContent(passage.getRange()))
        .toAIQuery(firstParagraphNumber(passage))
        .result();
}

Conversation buildImpulseSourceConversation(const std::shared_ptr<Text>& text,
                                            const DocRange& passage) {
    // Contents come from the text; the passage supplies only the starting number, so both must
    // describe the same selection. A null text or document yields an empty conversation.
    Conversation conversation;
    if (!text || isNullDocument(passage.getDocument().get()))
        return conversation;
    // A speaker's range begins with its marker: read as it is, the turn starts with the
    // speaker's name (no range modifier takes the marker away).
    conversation.addText(text, Conversation::interviewOriginSelector, nullptr,
                         firstParagraphNumber(passage), true);
    return conversation;
}

Conversation withUserPrompt(const Conversation& source, const kastr& prompt) {
    // Works on a copy, so one source can serve several prompts.
    Conversation conversation = source;
    conversation.addContribution(
        {Conversation::OriginType::USER, Converter::wxstr2kastr(uiText("YOU")), prompt + PAR_SIGN});
    return conversation;
}

} // namespace aiimpulse
