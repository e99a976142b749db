/*
 * Rebuilds an editor's content from the item chosen in a filter and decides which project changes
 * call for that. The registry hooks judge a passage or document event against the filter's data
 * and set rebuildPending; onCommandEvent or onFilterActivate later clears the flag and runs a
 * buffered build. A filter change builds directly and unbuffered, unless its key equals
 * lastFilterBuild. Hooks that can outdate the content also drop that key, or a later filter change
 * could be skipped over stale content. The static relevance tests take the data as an argument, so
 * one hook can put several questions to the same snapshot.
 */
#include "controllers/SummaryFilterEditorController.h"

#include "analysis/SummaryContentCollector.h"
#include "commands/CommandRegistry.h"
#include "commands/UndoContexts.h"
#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/Memo.h"
#include "data/PassageEvent.h"
#include "data/PassageOrder.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "filters/SummaryFilter.h"
#include "gui/CursorManager.h"
#include "mediagui/MediaPlayer.h"
#include "uihooks/MainWindowLock.h"
#include "uihooks/StatusProgress.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PointerUtils.h"

namespace {

// Only the front entry counts. An empty list and an expired entry both give null, so callers need
// a single check.
template <class T> std::shared_ptr<T> firstOf(const std::vector<std::weak_ptr<T>>& list) {
    return list.empty() ? nullptr : list.front().lock();
}

/// The coding's document is the text, one of the text's memos, or a memo of a comment in it.
bool inText(const Passage& passage, const Text* text) {
    if (!text)
        return false;
    const Document* document = passage.getDocument().get();
    if (document == text || text->hasMemo(document))
        return true;
    const auto* memo = dynamic_cast<const Memo*>(document);
    if (!memo)
        return false;
    // The locked owner is held until the return, which keeps the raw comment pointer taken from it
    // valid. An expired owner gives null, and dynamic_cast passes null through.
    const std::shared_ptr<Memoable> owner = memo->getOwner().lock();
    const auto* comment = dynamic_cast<const Comment*>(owner.get());
    return comment && comment->getDocument().get() == text;
}

bool inDialog(const Passage& passage, const AIDialog* dialog) {
    return dialog && (inText(passage, dialog->getOriginal().get()) ||
                      inText(passage, dialog->getDialogText().get()));
}

bool isTextOfGroup(const Document* document, const Group& group) {
    for (const std::shared_ptr<Text>& text : group.getTextContent())
        if (text.get() == document)
            return true;
    return false;
}

} // namespace

std::function<void()> SummaryFilterEditorController::onBuildForTests;

SummaryFilterEditorController::SummaryFilterEditorController() {
    registrations += PassageRegistry::enregisterObserver(this, true);
    registrations += DocumentRegistry::enregisterObserver(this, true);
    // The class has three observer bases, so the cast names the one meant here.
    registrations +=
        CommandRegistry::enregisterObserver(static_cast<CommandObserver&>(*this), true);
}

SummaryFilterEditorController::~SummaryFilterEditorController() = default;

void SummaryFilterEditorController::setEditor(Editor* newEditor) {
    // The old editor is disconnected first, also when the new one is null, so its signals can no
    // longer start a build here.
    editorConnections.clear();
    editor = newEditor;
    // The key described what the previous editor showed. If it were kept, a matching filter change
    // would be skipped and the new editor would not be filled.
    lastFilterBuild.reset();
    if (newEditor)
        editorConnections += newEditor->connectEditorAction(
            EditorAction::ALL_MEMOS_HIDDEN, &SummaryFilterEditorController::onAllMemosHidden, this);
}

// Setting a filter builds nothing by itself. The next FILTER_CHANGED does, since the dropped key
// cannot match.
void SummaryFilterEditorController::setSummaryFilter(SummaryFilter* newFilter) {
    filterConnections.clear();
    filter = newFilter;
    lastFilterBuild.reset();
    if (!newFilter)
        return;
    filterConnections += newFilter->connectFilterAction(
        FilterAction::FILTER_CHANGED, &SummaryFilterEditorController::onFilterChange, this);
    filterConnections += newFilter->connectFilterAction(
        FilterAction::ACTIVATE, &SummaryFilterEditorController::onFilterActivate, this);
}

// Without a filter the callers get default data and run through the same paths, so they need no
// null check of their own.
SummaryFilterData SummaryFilterEditorController::filterData() const {
    return filter ? filter->getData() : SummaryFilterData();
}

bool SummaryFilterEditorController::filterActive() const {
    return filter && filter->isActive();
}

SummaryFilterEditorController::BuildKey
SummaryFilterEditorController::keyOf(const SummaryFilterData& data) {
    BuildKey key;
    // The address serves only for comparison; the key does not own the item and must not be used
    // to reach it.
    key.item = SummaryContentCollector::chosenItem(data).get();
    key.memos = data.includeMemos;
    key.codings = data.includeCodings;
    key.comments = data.includeComments;
    // With the same item and toggles, a listed version of 8 against a stored 7 still makes the
    // keys differ and lets the build run.
    key.listedVersion = PassageRegistry::getListedVersion();
    return key;
}

// --- building ----------------------------------------------------------------------------------

void SummaryFilterEditorController::buildEditorContent(bool buffered) {
    Editor* target = editor.get();
    if (!target)
        return;
    // Counted before anything can fail, so a build that throws is included, while a call without
    // an editor is not.
    ++buildCount;
    // Both end with the build, however it ends.
    const ScopedCursor busy(nullptr, this);
    // One snapshot serves the collecting, the code selection and the sort order, so all three see
    // the same filter state.
    const SummaryFilterData data = filterData();
    const ScopedMainWindowLock lock;
    if (onBuildForTests)
        onBuildForTests();
    const wxString message = uiText("LOADING_SELECTIVE_VIEW");
    StatusDisplay::get().setStatusText(message, 3000, -1);

    // Collecting comes before clear(), so an exception thrown here leaves the old content in the
    // editor.
    const SummaryContentCollector::Content content = SummaryContentCollector().collect(data);
    if (!buffered)
        target->clear();
    EditorModel& model = target->getModel();
    model.setSelectedCodes(data.getCodes(false));

    std::vector<PassageRegistry::SubPassage> pairs =
        PassageRegistry::asSubPassage(content.passages);
    // The reserved size is an upper bound: sub-passages shorter than 1 or without a passage are
    // dropped in the loop. Of the lengths 0, 4 and 9 only the last two become entries, in display
    // order.
    EditorData entries;
    entries.reserve(pairs.size());
    for (const PassageRegistry::SubPassage& pair :
         PassageRegistry::orderSubPassages(pairs, createSortOrder(data)))
        if (pair.first.getLength() >= 1 && pair.second)
            entries.emplace_back(pair.second->getDocument(), pair.first);
    model.addTexts(entries, buffered);

    const kastr progress = Converter::wxstr2kastr(message);
    // The memos go into the buffer before the flush, so that they are part of what the flush
    // brings in.
    if (buffered) {
        model.restoreMemosToBuffer();
        model.flushBuffer(progress);
    } else {
        // An empty result does not enable the editor; its state stays as clear() left it.
        if (!entries.empty())
            target->Enable();
        model.delayedRenderAll(true, progress);
    }
}

std::vector<std::shared_ptr<DataItem>>
SummaryFilterEditorController::createSortOrder(const SummaryFilterData& data) {
    return PassageOrder::createDisplayOrder(PointerUtils::lockList(data.getTextAndGroups()), {},
                                            Project::getActiveProject());
}

// --- relevance ---------------------------------------------------------------------------------

bool SummaryFilterEditorController::isPassageCodingRelevant(const Passage* passage,
                                                            const SummaryFilterData& data) {
    const auto* coding = dynamic_cast<const Coding*>(passage);
    if (!data.includeCodings || !coding)
        return false;
    // The kinds are tried in a fixed order. A chosen text or code gives the final answer, even if
    // it has expired, and later kinds are not looked at. A group answers only on a match and
    // otherwise lets the dialog test run.
    if (!data.textsEmpty())
        return inText(*coding, firstOf(data.getTexts()).get());
    if (!data.codesEmpty()) {
        const std::shared_ptr<Code> code = firstOf(data.getCodes(false));
        return code && coding->getCode() == code;
    }
    if (!data.groupsEmpty()) {
        if (const std::shared_ptr<Group> group = firstOf(data.getGroups()))
            for (const std::shared_ptr<Text>& text : group->getTextContent())
                if (inText(*coding, text.get()))
                    return true;
    }
    if (!data.aidialogsEmpty())
        return inDialog(*coding, firstOf(data.getAIDialogs()).get());
    return false;
}

bool SummaryFilterEditorController::isCommentInScope(const Passage* passage,
                                                     const SummaryFilterData& data) {
    // Unlike the coding test, a miss on one kind goes on to the next. The toggles are not read
    // here; callers combine them with the result. A null passage fails the cast and is out of
    // scope.
    const auto* comment = dynamic_cast<const Comment*>(passage);
    if (!comment)
        return false;
    const Document* document = comment->getDocument().get();
    if (const std::shared_ptr<Text> text = firstOf(data.getTexts()); text && document == text.get())
        return true;
    // For an ordinary code the comment must overlap one of its codings: with a coding over 10 to
    // 20, a comment over 15 to 30 is in scope and one over 40 to 50 is not. The project's two memo
    // codes need no coding; there the comment's exact type decides.
    if (const std::shared_ptr<Code> code = firstOf(data.getCodes(false))) {
        const std::shared_ptr<Project> project = code->getProject();
        if (project && code == project->getMemoCode()) {
            if (comment->matchesExactType(PassageType::Comment))
                return true;
        } else if (project && code == project->getAIMemoCode()) {
            if (comment->matchesExactType(PassageType::AIComment))
                return true;
        } else {
            // Only the codings of the comment's document can lie under it.
            for (const std::shared_ptr<Coding>& coding :
                 PassageRegistry::getCodings(document, code.get()))
                if (coding->isInSameDocument(*comment) && coding->intersects(comment->getRange()))
                    return true;
        }
    }
    if (const std::shared_ptr<Group> group = firstOf(data.getGroups());
        group && isTextOfGroup(document, *group))
        return true;
    if (const std::shared_ptr<AIDialog> dialog = firstOf(data.getAIDialogs());
        dialog &&
        (document == dialog->getOriginal().get() || document == dialog->getDialogText().get()))
        return true;
    return false;
}

bool SummaryFilterEditorController::isPassageMemoRelevant(const Passage* passage,
                                                          const SummaryFilterData& data) {
    return data.includeMemos && isCommentInScope(passage, data);
}

bool SummaryFilterEditorController::updateNeedsRebuild(const PassageEvent& event,
                                                       const SummaryFilterData& data) {
    const Passage* passage = event.getPassage().get();
    // A memo-list change matters even with only codings on, because inText also accepts codings
    // that lie in the memo of a comment.
    if (event.getProperty() & PassageEvent::MEMOS)
        return (data.includeMemos || data.includeCodings) && isCommentInScope(passage, data);
    if (event.getProperty() & PassageEvent::RANGE)
        return isPassageMemoRelevant(passage, data) || isPassageCodingRelevant(passage, data);
    return false;
}

bool SummaryFilterEditorController::isPassageCodingRelevant(const Passage* passage) const {
    return isPassageCodingRelevant(passage, filterData());
}

bool SummaryFilterEditorController::isCommentInScope(const Passage* passage) const {
    return isCommentInScope(passage, filterData());
}

bool SummaryFilterEditorController::isPassageMemoRelevant(const Passage* passage) const {
    return isPassageMemoRelevant(passage, filterData());
}

// --- signals -----------------------------------------------------------------------------------

SlotResult SummaryFilterEditorController::onFilterChange(FilterActionSlotData) {
    // The filter announces one change of its selection twice; the second build would give the
    // same content over the same data.
    const BuildKey key = keyOf(filterData());
    if (lastFilterBuild && *lastFilterBuild == key)
        return SlotResult::NEXT_SLOT;
    if (mediaPlayer)
        mediaPlayer->clear();
    if (Editor* target = editor.get())
        target->getModel().forgetLocallyCreatedMemos();
    buildEditorContent(false);
    // The build shows the project as it is now: what was marked before is in it.
    rebuildPending = false;
    // The weak reference is read again, since it turns null if the editor was destroyed during the
    // build.
    if (Editor* target = editor.get())
        target->getModel().updateShowMemos();
    // Stored only after the build, so a build that throws is not recorded as done and the same
    // filter change can run again.
    lastFilterBuild = key;
    return SlotResult::NEXT_SLOT;
}

SlotResult SummaryFilterEditorController::onFilterActivate(FilterActionSlotData) {
    if (rebuildPending) {
        // Cleared before the build, so a mark set while it runs is kept for the next occasion.
        rebuildPending = false;
        lastFilterBuild.reset();
        buildEditorContent(true);
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult SummaryFilterEditorController::onAllMemosHidden(EditorActionSlotData) {
    lastFilterBuild.reset();
    buildEditorContent(true);
    return SlotResult::NEXT_SLOT;
}

void SummaryFilterEditorController::onCommandEvent(CommandEvent* event) {
    if (!event)
        return;
    // Dropped for every event type, before the checks below, so that even a command that marks
    // nothing makes the next filter change build.
    lastFilterBuild.reset();
    // While the filter is inactive the flag stays set, and onFilterActivate picks it up.
    if (!rebuildPending || !filterActive())
        return;
    // A command executed inside an open undo context does not count as outermost. Three commands
    // in one context therefore lead to one build at CONTEXT_END instead of three.
    const bool outermostDone = event->getEventType() == CommandEventType::AFTER_EXECUTE &&
                               CommandRegistry::getContext(Project::getActiveProject()) == -1;
    if (outermostDone || event->getEventType() == CommandEventType::CONTEXT_END) {
        rebuildPending = false;
        buildEditorContent(true);
    }
}

// --- registry hooks ----------------------------------------------------------------------------

bool SummaryFilterEditorController::isMemoOfCommentInScope(const Document* document) const {
    const auto* memo = dynamic_cast<const Memo*>(document);
    if (!memo)
        return false;
    const std::shared_ptr<Memoable> owner = memo->getOwner().lock();
    const auto* comment = dynamic_cast<const Comment*>(owner.get());
    if (!comment)
        return false;
    // The toggles are tested as for a memo-list change in updateNeedsRebuild, so both routes to a
    // changed memo list give the same answer.
    const SummaryFilterData data = filterData();
    return (data.includeMemos || data.includeCodings) && isCommentInScope(comment, data);
}

void SummaryFilterEditorController::afterCreateDocument(Document* document) {
    lastFilterBuild.reset();
    if (isMemoOfCommentInScope(document))
        rebuildPending = true;
}

// Judged before the deletion, while the memo can still name its owner. Only the flag is set;
// building here would still find the document.
void SummaryFilterEditorController::beforeDeleteDocument(Document* document) {
    lastFilterBuild.reset();
    if (isMemoOfCommentInScope(document))
        rebuildPending = true;
}

// An update marks no rebuild; it only keeps the next filter change from being skipped.
void SummaryFilterEditorController::afterUpdateDocument(const DocumentChangeEvent&) {
    lastFilterBuild.reset();
}

void SummaryFilterEditorController::afterInsertPassage(Passage* passage) {
    lastFilterBuild.reset();
    const SummaryFilterData data = filterData();
    if (isPassageMemoRelevant(passage, data) || isPassageCodingRelevant(passage, data))
        rebuildPending = true;
}

void SummaryFilterEditorController::beforeUpdatePassage(const PassageEvent& event) {
    lastFilterBuild.reset();
    const SummaryFilterData data = filterData();
    if (!updateNeedsRebuild(event, data))
        return;
    if (event.getProperty() & PassageEvent::MEMOS)
        rebuildPending = true;
    // The old range has to be saved now, because the passage may carry the new one by the time of
    // afterUpdatePassage. The pointer pairs the two calls.
    if (event.getProperty() & PassageEvent::RANGE) {
        pendingUpdate = event.getPassage().get();
        pendingUpdateRange = pendingUpdate ? pendingUpdate->getRange() : Range::NULL_RANGE;
    }
}

void SummaryFilterEditorController::afterUpdatePassage(const PassageEvent& event) {
    // A memo moved between comments is announced only once it is done.
    if ((event.getProperty() & PassageEvent::MEMOS) && updateNeedsRebuild(event, filterData()))
        rebuildPending = true;
    const Passage* passage = event.getPassage().get();
    if (!passage || passage != pendingUpdate)
        return;
    // Only growth during a text drag marks a rebuild here: from length 5 to 8 it does, from 8 to 5
    // it does not, nor does the same growth in another undo context.
    if (CommandRegistry::getContext(Project::getActiveProject()) == UNDO_CONTEXT_DRAG_TEXT &&
        pendingUpdateRange.getLength() < passage->getLength())
        rebuildPending = true;
    // Cleared whether or not a rebuild was marked, so the noted address cannot match a later,
    // unrelated update.
    pendingUpdate = nullptr;
    pendingUpdateRange = Range::NULL_RANGE;
}

void SummaryFilterEditorController::beforeMovePassages(const PassageMove&) {}

void SummaryFilterEditorController::afterMovePassages(const PassageMove&) {}

// The hook after the deletion receives only an untyped pointer, so relevance must be settled here,
// while the passage can still be read.
void SummaryFilterEditorController::beforeDeletePassage(Passage* passage) {
    lastFilterBuild.reset();
    const SummaryFilterData data = filterData();
    if (isPassageMemoRelevant(passage, data) || isPassageCodingRelevant(passage, data))
        pendingDeletion = passage;
}

void SummaryFilterEditorController::afterDeletePassage(const void*) {
    // The noted pointer is tested for null but not followed, as its passage is gone by now.
    if (pendingDeletion) {
        pendingDeletion = nullptr;
        rebuildPending = true;
    }
}
