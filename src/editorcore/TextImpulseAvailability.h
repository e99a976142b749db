#pragma once

#include "utils/kastr.h"

class Document;
class OnlineServiceFacts;

/// The first condition that refuses a text impulse (the whole text sent for an AI impulse).
enum class TextImpulseRefusal {
    NONE,
    NOT_LOGGED_IN,
    SERVICE_UNAVAILABLE, ///< the AI query service was reported unavailable
    WORD_LIMIT,          ///< the query text exceeds "aibImpulseMaxSourceWords"
};

/// Whether a text impulse may start now: the same rule as every other AI start, evaluated on
/// the very text that would be sent.
struct TextImpulseAvailability {
    TextImpulseRefusal refusal = TextImpulseRefusal::NONE;
    int words = 0; ///< server words of the query text
    int limit = 0; ///< the word limit that applied

    bool isAllowed() const { return refusal == TextImpulseRefusal::NONE; }
    /// The text key of the tooltip that explains a refusal; null when allowed. The word-limit
    /// key takes the limit as its "%d".
    const char* tooltipKey() const;
};

/// The query a text impulse sends: the text's whole plain content as the AI query with the
/// paragraph numbers from 1 ("[1] ..."). Never logged: it is the user's transcript.
kastr textImpulseQuery(const Document& text);

/// Evaluates the facts in the order login, service state, word limit (a limit below 1 never
/// refuses; reaching it exactly is allowed). Any thread, as the facts answer on any thread.
TextImpulseAvailability evaluateTextImpulse(const kastr& query, const OnlineServiceFacts& facts);
