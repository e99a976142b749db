#pragma once

#include "services/ai/Conversation.h"
#include "utils/kastr.h"

#include <memory>

class DocRange;
class Text;

/// What an AI impulse about a passage sends: the query of an impulse without a prompt, the
/// conversation of the passage's speaker turns and the conversation with the user's prompt.
/// Window-free; GUI thread (the model is read).
namespace aiimpulse {

/// The number the passage's paragraphs are counted from: one more than the index, among the
/// document's non-empty paragraphs, of the paragraph that holds the passage's start (1 without
/// a document or such a paragraph).
int firstParagraphNumber(const DocRange& passage);

/// The query of an impulse without a prompt: the passage's plain content as an AI query, its
/// paragraphs numbered from `firstParagraphNumber`. Empty without a document. The user's
/// transcript: never logged.
kastr passageQuery(const DocRange& passage);

/// The source conversation of an impulse: one contribution per speaker turn of `text` (the
/// copy of the passage) in text order, origin INTERVIEW with a speaker (the speaker marker
/// read with the turn, so its content starts with the speaker's name) and TEXT without one,
/// the paragraphs numbered from the passage's `firstParagraphNumber`. Empty unless both the
/// text and the passage's document exist.
Conversation buildImpulseSourceConversation(const std::shared_ptr<Text>& text,
                                            const DocRange& passage);

/// The conversation an impulse with a prompt sends: the source contributions in order, then
/// the user's own (origin USER, labelled with the text of "YOU"): the prompt followed by a
/// paragraph sign, which is all it holds for an empty prompt.
Conversation withUserPrompt(const Conversation& source, const kastr& prompt);

} // namespace aiimpulse
