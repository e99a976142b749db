/*
 * Builds the query string for a text and judges whether that string may be sent at the moment. The
 * judgement works on the finished query, not on the document, so the counted words are those of
 * what textImpulseQuery returns. tooltipKey then maps the stored refusal to a text key.
 */
#include "editorcore/TextImpulseAvailability.h"

#include "data/Document.h"
#include "data/DocumentUtils.h"
#include "editorcore/EditorInputPolicy.h"
#include "editorcore/OnlineServiceFacts.h"
#include "utils/ContentTransformer.h"

const char* TextImpulseAvailability::tooltipKey() const {
    switch (refusal) {
    case TextImpulseRefusal::NOT_LOGGED_IN:
        return "AI_MENU_LOGIN_REQUIRED";
    case TextImpulseRefusal::SERVICE_UNAVAILABLE:
        return "AI_SERVICE_TEMPORARILY_UNAVAILABLE";
    case TextImpulseRefusal::WORD_LIMIT:
        return "AI_TEXT_IMPULS_WORD_LIMIT_EXCEEDED";
    case TextImpulseRefusal::NONE:
        break;
    }
    return nullptr;
}

kastr textImpulseQuery(const Document& text) {
    return DocumentUtils::transform(text.getPlainContent()).toAIQuery(1).result();
}

TextImpulseAvailability evaluateTextImpulse(const kastr& query, const OnlineServiceFacts& facts) {
    TextImpulseAvailability result;
    // Limit and count are filled in before the checks, so they are valid for every outcome, a
    // login refusal included.
    result.limit = facts.getImpulseMaxSourceWords();
    result.words = MaxServerWordsInputPolicy::countServerWords(query);
    // The first match wins: a logged-out user with too long a text gets the login refusal. With a
    // limit of 100, 100 words pass and 101 are refused; a limit of 0 switches the word check off.
    if (!facts.isLoggedIn())
        result.refusal = TextImpulseRefusal::NOT_LOGGED_IN;
    else if (facts.getAIQueryStatus() == ServiceAvailability::UNAVAILABLE)
        result.refusal = TextImpulseRefusal::SERVICE_UNAVAILABLE;
    else if (result.limit >= 1 && result.words > result.limit)
        result.refusal = TextImpulseRefusal::WORD_LIMIT;
    return result;
}
