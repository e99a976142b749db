#pragma once

#include "data/DocumentRegistryObserver.h"
#include "data/PassageRegistryObserver.h"
#include "editorcore/EditorInputPolicy.h"
#include "utils/ObserverRegistration.h"
#include "utils/Range.h"
#include "utils/kastr.h"

#include <memory>

class DocRange;
class Document;
class EditorModel;

/// The two AI actions a selection offers.
enum class AISelectionAction {
    IMPULSE = 0, ///< an AI impulse on the selection (the editor creates an AI comment on it)
    DIALOG = 1,  ///< a new AI dialog whose source is the selection
};

/// The evaluation of one AI action for a selection. A plain value; everything false or zero
/// unless set.
struct AISelectionAvailability {
    /// The action belongs in the user interface for this selection.
    bool offered = false;
    bool loggedIn = false;
    /// The service has answered that the action's service is unavailable (an undetermined
    /// state is no maintenance).
    bool serviceUnavailable = false;
    /// (impulse only) an AI comment intersects the trimmed selection.
    bool overlapsAIComment = false;
    /// The word-limit state of the trimmed selection; zero when the action is not offered.
    EditorInputLimitState limitState;

    /// Offered, logged in, the service not unavailable, no AI comment met and the limit not
    /// exceeded: the editor starts the action only then, and the panel enables it only then.
    bool isRunnable() const {
        return offered && loggedIn && !serviceUnavailable && !overlapsAIComment &&
               !limitState.exceeded;
    }
};

/// The text a selection would send to the AI service, and its count against a word limit.
class AISelectionLimit {
public:
    /// The range's plain content as an impulse sends it: paragraph separators collapsed and
    /// written as blank lines, trailing white space removed, each paragraph numbered "[n] "
    /// from the number of the (non-empty) paragraph the range starts in. Empty for a null
    /// document, a range of length 0 or less, or one starting outside the content.
    static kastr buildInputText(const std::shared_ptr<Document>& document, const Range& range);
    /// The source text a new AI dialog made from the range sends: for a text its preview
    /// content (whole speaker turns) numbered from 1; any other document as `buildInputText`.
    static kastr buildDialogSourceInputText(const std::shared_ptr<Document>& document,
                                            const Range& range);
    /// A limit of 0 or less is no limit; exactly the limit is reached, not exceeded.
    static EditorInputLimitState buildState(int words, int limit);
    static EditorInputLimitState evaluate(const std::shared_ptr<Document>& document,
                                          const Range& range, int limit);
    static EditorInputLimitState evaluateDialogSource(const std::shared_ptr<Document>& document,
                                                      const Range& range, int limit);
};

/// Remembers the last word-limit evaluation of one kind of input text (a dialog source or an
/// impulse input) and forgets it when its document or any passage changes in a way that could
/// change the text: so that repeated evaluations of an unchanged selection (every paint) count
/// no words. Holds its document weakly. Registers with the document and passage registries of
/// every project while it lives. GUI thread only.
class AISelectionLimitCache : public DocumentRegistryObserver, public PassageRegistryObserver {
public:
    explicit AISelectionLimitCache(AISelectionAction action);
    ~AISelectionLimitCache() override;
    AISelectionLimitCache(const AISelectionLimitCache&) = delete;
    AISelectionLimitCache& operator=(const AISelectionLimitCache&) = delete;

    AISelectionAction getAction() const { return action; }
    /// The cached state for the same document object, range and limit; else computed and kept.
    EditorInputLimitState evaluate(const std::shared_ptr<Document>& document, const Range& range,
                                   int limit);
    bool isValid() const { return valid; }
    /// How often `evaluate` had to count (for the tests of the invalidation rules).
    int getComputationCount() const { return computations; }
    void invalidate() { valid = false; }

    void afterInsertPassage(Passage* passage) override;
    void afterUpdatePassage(const PassageEvent& event) override;
    /// A move never reaches the per-passage hooks: a move in the cached document invalidates.
    void beforeMovePassages(const PassageMove& move) override;
    void afterMovePassages(const PassageMove& move) override;
    void afterDeletePassage(const void* passage) override;
    void afterUpdateDocument(const DocumentChangeEvent& event) override;

private:
    bool isCachedDocument(const Document* document) const;

    AISelectionAction action;
    std::weak_ptr<Document> document;
    Range range = Range::NULL_RANGE;
    EditorInputLimitState state;
    bool valid = false;
    int computations = 0;
    ObserverRegistration documentRegistration;
    ObserverRegistration passageRegistration;
};

/// The cache of an AI dialog's source evaluation (the AI dialog manager and the panel keep one).
class AIDialogSelectionCache : public AISelectionLimitCache {
public:
    AIDialogSelectionCache() : AISelectionLimitCache(AISelectionAction::DIALOG) {}
};

/// The cache of an AI impulse's input evaluation.
class AIImpulseSelectionCache : public AISelectionLimitCache {
public:
    AIImpulseSelectionCache() : AISelectionLimitCache(AISelectionAction::IMPULSE) {}
};

/// Which AI action a selection offers and whether it may run, from the editor's flags, the
/// document's permissions, the working mode, the features and the online service's facts.
class AISelectionActions {
public:
    /// The cache is used when it is of the action's kind; it may be null. Login and service
    /// state are filled in also when the action is not offered.
    static AISelectionAvailability evaluate(const EditorModel& editor, const DocRange& range,
                                            AISelectionAction action,
                                            AISelectionLimitCache* cache = nullptr);
    static AISelectionAvailability evaluateDialogForDisplay(const EditorModel& editor,
                                                            const DocRange& range,
                                                            AIDialogSelectionCache& cache) {
        return evaluate(editor, range, AISelectionAction::DIALOG, &cache);
    }
};
