/*
 * Decides whether an AI action can be offered for a selection and measures the text it would send
 * against a word limit. AISelectionActions passes the selection through a chain of gates, then
 * takes the limit state from a cache of the matching kind or straight from AISelectionLimit, which
 * builds the input text and has its words counted. The cache holds a single evaluation, keyed by
 * document, range and limit. Registry callbacks merely clear its valid flag; the recount waits for
 * the next evaluation.
 */
#include "editorcore/AISelection.h"

#include "data/AIDialog.h"
#include "data/Comment.h"
#include "data/DocRange.h"
#include "data/Document.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/DocumentUtils.h"
#include "data/PassageEvent.h"
#include "data/PassageMove.h"
#include "data/PassageRegistry.h"
#include "data/Text.h"
#include "editorcore/EditorModel.h"
#include "editorcore/OnlineServiceFacts.h"
#include "prefs/FeatureController.h"
#include "prefs/GlobalSwitch.h"
#include "utils/ContentTransformer.h"

namespace {

/// A range that names content of the document: a length above 0 starting inside it.
bool isUsableRange(const Document* document, const Range& range) {
    // The end is not looked at: with a content length of 10, start 9 and length 5 pass, while
    // start 10 is refused.
    return document && range.getLength() > 0 && range.getStart() >= 0 &&
           range.getStart() < document->getContentLength();
}

/// The property value of a passage change that forgets every cached evaluation.
constexpr int FORGETTING_PROPERTY = 2;

} // namespace

// --- AISelectionLimit ----------------------------------------------------------------------------

kastr AISelectionLimit::buildInputText(const std::shared_ptr<Document>& document,
                                       const Range& range) {
    if (!isUsableRange(document.get(), range))
        return {};
    // A negative paragraph index is raised to 0, so the numbering starts at 1 at the lowest; index
    // 4 starts it at 5.
    const int first = document->getNonemptyParagraphByPosition(range.getStart());
    return DocumentUtils::transform(document->getPlainContent(range))
        .toAIQuery(std::max(first, 0) + 1)
        .result();
}

kastr AISelectionLimit::buildDialogSourceInputText(const std::shared_ptr<Document>& document,
                                                   const Range& range) {
    if (!isUsableRange(document.get(), range))
        return {};
    // For a Text the numbering restarts at 1 wherever the range lies, whereas the fallback below
    // counts from the paragraph's place in the document.
    if (const auto text = std::dynamic_pointer_cast<Text>(document))
        return DocumentUtils::transform(AIDialog::buildOriginalPreviewPlainContent(text, range))
            .toAIQuery(1)
            .result();
    return buildInputText(document, range);
}

EditorInputLimitState AISelectionLimit::buildState(int words, int limit) {
    return MaxServerWordsInputPolicy::buildState(words, limit);
}

EditorInputLimitState AISelectionLimit::evaluate(const std::shared_ptr<Document>& document,
                                                 const Range& range, int limit) {
    // An unusable range needs no case of its own: its input text is empty and goes through the
    // same count and limit.
    return buildState(MaxServerWordsInputPolicy::countServerWords(buildInputText(document, range)),
                      limit);
}

EditorInputLimitState
AISelectionLimit::evaluateDialogSource(const std::shared_ptr<Document>& document,
                                       const Range& range, int limit) {
    return buildState(
        MaxServerWordsInputPolicy::countServerWords(buildDialogSourceInputText(document, range)),
        limit);
}

// --- AISelectionLimitCache -------------------------------------------------------------------

AISelectionLimitCache::AISelectionLimitCache(AISelectionAction action)
    : action(action), documentRegistration(DocumentRegistry::enregisterObserver(this, false)),
      passageRegistration(PassageRegistry::enregisterObserver(this, false)) {}

// Ends the observing while the members the callbacks write to still exist, in the reverse order of
// registering.
AISelectionLimitCache::~AISelectionLimitCache() {
    passageRegistration.reset();
    documentRegistration.reset();
}

EditorInputLimitState AISelectionLimitCache::evaluate(const std::shared_ptr<Document>& doc,
                                                      const Range& r, int limit) {
    // Comparing through the locked weak pointer means that a new document at the address of a
    // destroyed one cannot match. The limit belongs to the key because the stored state depends on
    // it: going from 1000 to 1500 words counts again although the text is the same.
    if (valid && doc && document.lock() == doc && range == r && state.limit == limit)
        return state;
    ++computations;
    state = action == AISelectionAction::DIALOG
                ? AISelectionLimit::evaluateDialogSource(doc, r, limit)
                : AISelectionLimit::evaluate(doc, r, limit);
    // The limit is kept as given also when the text is empty, so that it compares next time.
    state.limit = limit;
    document = doc;
    range = r;
    // The result for a null document is returned but not marked valid, so the next call computes
    // again.
    valid = doc != nullptr;
    return state;
}

bool AISelectionLimitCache::isCachedDocument(const Document* doc) const {
    const auto cached = document.lock();
    return cached && cached.get() == doc;
}

// The passage's position is not compared with the cached range; an insertion elsewhere in the same
// document costs one recount.
void AISelectionLimitCache::afterInsertPassage(Passage* passage) {
    if (passage && isCachedDocument(passage->getDocument().get()))
        valid = false;
}

// The forgetting property is tested before the document, so such a change to a passage of another
// document clears the cache too.
void AISelectionLimitCache::afterUpdatePassage(const PassageEvent& event) {
    if (event.getProperty() == FORGETTING_PROPERTY)
        valid = false;
    else
        afterInsertPassage(event.getPassage().get());
}

void AISelectionLimitCache::beforeMovePassages(const PassageMove&) {}

void AISelectionLimitCache::afterMovePassages(const PassageMove& move) {
    if (isCachedDocument(move.getDocument().get()))
        valid = false;
}

// The hook receives just an untyped pointer, from which the document cannot be told, so a deletion
// in whatever document clears the cache.
void AISelectionLimitCache::afterDeletePassage(const void*) {
    valid = false;
}

void AISelectionLimitCache::afterUpdateDocument(const DocumentChangeEvent& event) {
    if (isCachedDocument(event.getDocument()))
        valid = false;
}

// --- AISelectionActions ----------------------------------------------------------------------

AISelectionAvailability AISelectionActions::evaluate(const EditorModel& editor,
                                                     const DocRange& range,
                                                     AISelectionAction action,
                                                     AISelectionLimitCache* cache) {
    const bool dialog = action == AISelectionAction::DIALOG;
    AISelectionAvailability result;
    const auto facts = OnlineServiceFacts::get();
    result.loggedIn = facts->isLoggedIn();
    result.serviceUnavailable = (dialog ? facts->getAIDialogStatus() : facts->getAIQueryStatus()) ==
                                ServiceAvailability::UNAVAILABLE;

    const std::shared_ptr<Document>& document = range.getDocument();
    // Stricter than isUsableRange, as the end must lie inside the content too: with length 10, 8
    // to 10 passes and 8 to 11 is refused.
    if (!document || range.getLength() <= 0 || range.getStart() < 0 ||
        range.getEnd() > document->getContentLength())
        return result;
    // Trims a copy, leaving the caller's range as it is. The trimmed range is what gets counted
    // and cached, so selections that trim to the same range share one cache entry.
    DocRange trimmed(document, range.getRange());
    trimmed.trim();
    if (trimmed.getLength() <= 0)
        return result;

    // The gates from here on return with `offered` false and a zero limit state, before any text
    // is built or counted.
    if (GlobalSwitch::getInstance()->getMode() != GlobalMode::ANALYSIS)
        return result;
    if (!(dialog ? editor.isAiDialogCreationEnabled() : editor.isAiImpulseCreationEnabled()))
        return result;
    if (!(dialog ? document->allowsUserAIDialogCreation()
                 : document->allowsUserAIImpulseCreation()))
        return result;
    if (!FeatureController::getInstance()->isFeatureEnabled(dialog ? FeatureId::AI_DIALOG_CREATE
                                                                   : FeatureId::AI_IMPULSE_CREATE))
        return result;

    // The cache's key does not contain the action. Using a cache of the other kind would return
    // the count of a different input text for the same range.
    const bool cacheFits = cache && cache->getAction() == action;
    if (dialog) {
        if (!std::dynamic_pointer_cast<Text>(document))
            return result;
        result.offered = true;
        const int limit = facts->getDialogMaxSourceWords();
        result.limitState =
            cacheFits ? cache->evaluate(document, trimmed.getRange(), limit)
                      : AISelectionLimit::evaluateDialogSource(document, trimmed.getRange(), limit);
        return result;
    }
    result.offered = true;
    // An overlap does not end the evaluation: the limit is still computed below, so the caller can
    // show both reasons at once.
    for (const auto& comment : PassageRegistry::getComments(document.get(), trimmed.getRange()))
        if (std::dynamic_pointer_cast<AIComment>(comment)) {
            result.overlapsAIComment = true;
            break;
        }
    const int limit = facts->getImpulseMaxSourceWords();
    result.limitState = cacheFits ? cache->evaluate(document, trimmed.getRange(), limit)
                                  : AISelectionLimit::evaluate(document, trimmed.getRange(), limit);
    return result;
}
