/*
 * Collects passages from the texts, dialogs and memos a filter names and shows them as blocks in
 * an editor. A build gathers pieces (a range plus the passage it comes from) source by source,
 * joins them code by code, sorts them and hands them to the editor model. The registry hooks do
 * not build; they set rebuildPending, which a command event or the activation of the filter later
 * consumes. Paired before and after hooks pass their findings along in the pending members, so
 * each before hook has to run ahead of its after hook. A separate path works the other way round
 * and codes the shown blocks with a newly created code.
 */
#include "controllers/SelectiveFilterEditorController.h"

#include "commands/CodeCommand.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/ContextCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "commands/UndoContexts.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/DocRange.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/PassageEvent.h"
#include "data/PassageMove.h"
#include "data/PassageOrder.h"
#include "data/Project.h"
#include "data/Text.h"
#include "dialogs/KaDialogBase.h"
#include "editdialogs/CodeEditDlg.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "filters/SelectiveFilter.h"
#include "gui/CursorManager.h"
#include "gui/GuiConverter.h"
#include "gui/GuiUtils.h"
#include "mediagui/MediaPlayer.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/MainWindowLock.h"
#include "uihooks/StatusProgress.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/CoreColour.h"
#include "utils/PointerUtils.h"
#include "utils/PrefIds.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace {

using SubPassage = PassageRegistry::SubPassage;

/// The pieces of several lists joined one after another (OR without any cutting).
void append(std::vector<SubPassage>& to, const std::vector<SubPassage>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

bool isPseudoCode(const Code* code, const std::shared_ptr<Project>& project) {
    // Compared by identity. Without a project or a code the answer is false, so callers need no
    // null check of their own.
    return project && code &&
           (code == project->getMemoCode().get() || code == project->getAIMemoCode().get());
}

std::shared_ptr<Project> projectOf(const Code* code) {
    return code ? code->getProject() : Project::getActiveProject();
}

/// The pieces of the code's codings that `codingsOf` lists, then with the subcode setting
/// those of each descendant (OR: one list after the other).
template <class CodingsOf>
std::vector<SubPassage> codeWithSubcodes(const Code* code, bool withSubcodes,
                                         CodingsOf&& codingsOf) {
    // Nothing is merged or removed here: lists of 2, 1 and 3 pieces for a code and two descendants
    // give 6 pieces, the code's own first.
    std::vector<SubPassage> pieces = PassageRegistry::asSubPassage(codingsOf(code));
    if (withSubcodes)
        for (const std::shared_ptr<Code>& descendant : code->getDescendants())
            append(pieces, PassageRegistry::asSubPassage(codingsOf(descendant.get())));
    return pieces;
}

/// The pieces of the codings inside the memos for the code, with the subcode setting.
std::vector<SubPassage> memoCodings(const std::vector<std::shared_ptr<Memo>>& memos,
                                    const std::shared_ptr<Code>& code, bool withSubcodes) {
    return codeWithSubcodes(code.get(), withSubcodes, [&memos](const Code* c) {
        return PassageRegistry::getCodings(memos, c);
    });
}

/// One list per code, joined from left to right by the operator (no precedence).
template <class PiecesOf>
std::vector<SubPassage> joinCodes(const SelectiveFilterEditorController::Codes& codes,
                                  CodeFilterOperator op, PiecesOf&& piecesOf) {
    std::vector<SubPassage> result;
    // Marks the first usable code instead of testing whether the result is empty. A first code
    // without pieces must still count as the left operand, or the second code's pieces would be
    // taken over without the operator being applied.
    bool first = true;
    for (const std::shared_ptr<Code>& code : codes) {
        if (!code)
            continue;
        std::vector<SubPassage> pieces = piecesOf(code);
        // Three codes are joined as (A op B) op C, so the order of the codes in the filter can
        // change the result.
        result =
            first ? std::move(pieces) : PassageRegistry::combineSubPassages(result, pieces, op);
        first = false;
    }
    return result;
}

const TypeFilter<DataItemType>& selectiveFilterEditorControllerExactMemos() {
    // Built on the first call and kept for the program's lifetime, which is why a reference can be
    // returned.
    static const auto filter = TypeFilter<DataItemType>::exact(DataItemType::Memo);
    return filter;
}

const TypeFilter<DataItemType>& selectiveFilterEditorControllerExactImpulses() {
    static const auto filter = TypeFilter<DataItemType>::exact(DataItemType::AIImpuls);
    return filter;
}

} // namespace

SelectiveFilterEditorController::SelectiveFilterEditorController() {
    // The observers live in registrations, a member, so they are released when the controller is
    // destroyed.
    registrations += DocumentRegistry::enregisterObserver(this, true);
    registrations += PassageRegistry::enregisterObserver(this, true);
    registrations +=
        CommandRegistry::enregisterObserver(static_cast<CommandObserver&>(*this), true);
}

SelectiveFilterEditorController::~SelectiveFilterEditorController() {
    // The weak reference turns null by itself when the window is destroyed elsewhere, so the
    // dialog is never destroyed a second time here.
    if (codeEditDialog)
        codeEditDialog->Destroy();
}

void SelectiveFilterEditorController::setEditor(Editor* newEditor) {
    // The old editor's connections go first, so its signals no longer reach this controller once
    // another editor is set. Passing null just disconnects.
    editorConnections.clear();
    editor = newEditor;
    if (newEditor)
        editorConnections += newEditor->connectEditorAction(
            EditorAction::ALL_MEMOS_HIDDEN, &SelectiveFilterEditorController::onAllMemosHidden,
            this);
}

void SelectiveFilterEditorController::setFilter(SelectiveFilter* newFilter) {
    // As in setEditor, the previous filter is disconnected before the pointer changes; with null
    // the controller is left without a filter and filterActive is false.
    filterConnections.clear();
    filter = newFilter;
    if (!newFilter)
        return;
    filterConnections += newFilter->connectFilterAction(
        FilterAction::FILTER_CHANGED, &SelectiveFilterEditorController::onFilterChange, this);
    filterConnections += newFilter->connectFilterAction(
        FilterAction::ACTIVATE, &SelectiveFilterEditorController::onFilterActivate, this);
    filterConnections += newFilter->connectSelectiveFilterAction(
        SelectiveFilterAction::PASSAGES_AS_CODING,
        &SelectiveFilterEditorController::onPassagesAsCodings, this);
}

FilterData SelectiveFilterEditorController::filterData() const {
    return filter ? filter->getFilterData() : FilterData();
}

bool SelectiveFilterEditorController::filterActive() const {
    return filter && filter->isActive();
}

std::function<void()> SelectiveFilterEditorController::onBuildForTests;

// --- building ----------------------------------------------------------------------------------

void SelectiveFilterEditorController::buildEditorContent(bool buffered) {
    // The build runs in a fixed order: read the filter data and the caret, resolve the sources to
    // texts, collect the pieces, tell the filter whether there are any, fill the editor, then put
    // the selected codes and the caret back.
    Editor* target = editor.get();
    if (!target)
        return;
    const FilterData data = filterData();
    // An empty filter only clears the editor. It is not counted as a build and takes neither the
    // lock nor the busy cursor.
    if (data.empty()) {
        target->clear();
        return;
    }
    ++buildCount;
    // Both end with the build, however it ends.
    const ScopedMainWindowLock lock;
    const ScopedCursor busy(nullptr, this);
    if (onBuildForTests)
        onBuildForTests();

    // Read before the content is cleared or replaced, because the position is needed again at the
    // end of the build.
    const DocPos caret = target->getModel().getCaretPosition();
    const std::shared_ptr<Project> project = Project::getActiveProject();

    // Locking the weak references gives shared ownership, so the sources stay alive for the whole
    // build.
    const std::vector<std::shared_ptr<Memoable>> sources =
        PointerUtils::lockList(data.getTextAndGroups());
    std::vector<std::shared_ptr<Text>> texts;
    // A dialog gives up to two texts, its original first and then its dialog text. The casts drop
    // a part that is missing or is not a Text.
    const auto addDialog = [&texts](const std::shared_ptr<AIDialog>& dialog) {
        if (!dialog)
            return;
        if (auto original = std::dynamic_pointer_cast<Text>(dialog->getOriginal()))
            texts.push_back(std::move(original));
        if (auto dialogText = std::dynamic_pointer_cast<Text>(dialog->getDialogText()))
            texts.push_back(std::move(dialogText));
    };
    for (const std::shared_ptr<Memoable>& source : sources) {
        if (auto text = std::dynamic_pointer_cast<Text>(source))
            texts.push_back(text);
        else if (auto group = std::dynamic_pointer_cast<Group>(source))
            for (const std::shared_ptr<Text>& member : group->getTextContent())
                texts.push_back(member);
        else if (auto dialog = std::dynamic_pointer_cast<AIDialog>(source))
            addDialog(dialog);
    }
    // No sources means the whole project: every text plus the texts of the registered dialogs.
    // Without an active project the list stays empty.
    if (sources.empty() && project) {
        texts = DocumentRegistry::getAllTexts(project);
        for (const std::shared_ptr<AIDialog>& dialog : AIDialogRegistry::registeredItems(project))
            addDialog(dialog);
    }

    const Codes codes = PointerUtils::lockList(data.getCodes(false));
    const CodeFilterOperator op = data.codeFilterOperator;
    const bool withSubcodes = data.withSubcodes;

    // Unbuffered builds empty the editor before collecting. In a buffered build the old blocks
    // must stay, so clearing is left out.
    if (!buffered)
        target->clear();
    target->setEditorStyle(SELECTION_EDITOR_STYLE);

    // The pieces gather here in the order of collection, not of display; setMultiContent sorts
    // them at the end.
    std::vector<SubPassage> pairs;
    for (const std::shared_ptr<Text>& text : texts)
        append(pairs, collectPassagesForText(text, codes, op, withSubcodes));
    // Adds the codings made inside the memos of groups and dialogs. Without sources the entity
    // list is empty and this adds nothing; the project-wide branch below then supplies groups,
    // dialogs and code memos instead.
    append(pairs,
           findCodingsInEntityComments(collectCommentEntities(sources), codes, op, withSubcodes));
    if (sources.empty() && project) {
        append(pairs, findCodingsInCodeComments(codes, op, withSubcodes));
        std::vector<std::shared_ptr<Memoable>> entities;
        for (const std::shared_ptr<Group>& group : GroupRegistry::getAllGroups(project))
            entities.push_back(group);
        for (const std::shared_ptr<AIDialog>& dialog : AIDialogRegistry::registeredItems(project))
            entities.push_back(dialog);
        append(pairs, findCodingsInEntityComments(entities, codes, op, withSubcodes));
    }

    if (filter)
        filter->setPassagesInFilter(!pairs.empty());
    setMultiContent(target, pairs, createSortOrder(data), buffered);
    target->getModel().setSelectedCodes(data.getCodes(false));
    // The caret returns only if it stood in a document before the build.
    if (caret.getDocument())
        target->setCaretPositionAndScroll(caret.getStart(), caret.getDocument(), 9);
    if (filter)
        GuiUtils::ReLayoutParent(filter, 3);
}

std::vector<SubPassage>
SelectiveFilterEditorController::collectPassagesForText(const std::shared_ptr<Text>& text,
                                                        const Codes& codes, CodeFilterOperator op,
                                                        bool withSubcodes) {
    if (!text)
        return {};
    const std::shared_ptr<Project> project = text->getProject();
    std::vector<SubPassage> result;
    // Without codes the operator and the subcode setting play no part: every coding connected to
    // the text is taken.
    if (codes.empty()) {
        result = PassageRegistry::asSubPassage(PassageRegistry::getAllConnectedCodings(text));
    } else {
        result = joinCodes(codes, op, [&](const std::shared_ptr<Code>& code) {
            // The two pseudo-codes are answered from the text's comments, not from codings: each
            // matching memo becomes one range over its full length. They are tested before the
            // general case, and subcodes are not considered for them.
            if (project && code == project->getMemoCode())
                return PassageRegistry::asSubPassage(
                    collectMemoDocuments(text, selectiveFilterEditorControllerExactMemos()));
            if (project && code == project->getAIMemoCode())
                return PassageRegistry::asSubPassage(
                    collectMemoDocuments(text, selectiveFilterEditorControllerExactImpulses()));
            return codeWithSubcodes(code.get(), withSubcodes, [&text](const Code* c) {
                return PassageRegistry::getAllConnectedCodings(text, c);
            });
        });
    }
    // Runs on the joined result of this one text, so a memo or text listed several times in full
    // ends up as one block.
    return reduceWholeDocuments(std::move(result));
}

std::vector<SubPassage>
SelectiveFilterEditorController::reduceWholeDocuments(std::vector<SubPassage> pairs) {
    const auto covers = [](const SubPassage& pair) {
        // In a document of 100 characters a piece from 0 to 100 covers it and one from 1 to 100
        // does not. A piece without a source passage never covers anything.
        const auto& document = pair.second ? pair.second->getDocument() : nullptr;
        return document && pair.first.getStart() == 0 &&
               pair.first.getLength() >= document->getContentLength();
    };
    // The covered documents have to be known before any piece is dropped, since a covering piece
    // may come after partial ones. For a document of length 50, the pieces 5 to 10, 0 to 50 and 0
    // to 50 leave a single 0 to 50.
    std::unordered_set<const Document*> covered;
    for (const SubPassage& pair : pairs)
        if (covers(pair))
            covered.insert(pair.second->getDocument().get());
    if (covered.empty())
        return pairs;
    std::unordered_set<const Document*> kept;
    std::vector<SubPassage> result;
    result.reserve(pairs.size());
    for (SubPassage& pair : pairs) {
        const Document* document = pair.second ? pair.second->getDocument().get() : nullptr;
        // Pieces of documents that are not covered are kept as they are, overlapping or repeated
        // ones included.
        if (!document || !covered.count(document)) {
            result.push_back(std::move(pair));
            continue;
        }
        // The test for covering comes first, so a partial piece does not use up the document's one
        // place. The insert succeeds for the first covering piece only.
        if (covers(pair) && kept.insert(document).second)
            result.push_back(std::move(pair));
    }
    return result;
}

std::vector<std::shared_ptr<DocRange>>
SelectiveFilterEditorController::collectMemoDocuments(const std::shared_ptr<Text>& text,
                                                      const TypeFilter<DataItemType>& filter) {
    std::vector<std::shared_ptr<DocRange>> result;
    if (!text)
        return result;
    for (const std::shared_ptr<Comment>& comment : PassageRegistry::getComments(text.get()))
        for (const std::shared_ptr<Memo>& memo : comment->getMemos(filter))
            result.push_back(std::make_shared<DocRange>(memo, Range(0, memo->getContentLength())));
    return result;
}

std::vector<std::shared_ptr<Memoable>> SelectiveFilterEditorController::collectCommentEntities(
    const std::vector<std::shared_ptr<Memoable>>& sources) {
    std::vector<std::shared_ptr<Memoable>> result;
    std::set<const Memoable*> seen;
    const auto add = [&](const std::shared_ptr<Memoable>& entity) {
        // Entities are told apart by address and the first mention wins: a dialog that is both a
        // group member and a source of its own keeps the earlier of the two places.
        if (entity && seen.insert(entity.get()).second)
            result.push_back(entity);
    };
    for (const std::shared_ptr<Memoable>& source : sources) {
        if (auto group = std::dynamic_pointer_cast<Group>(source)) {
            add(group);
            // Members are held weakly. An expired one locks to null, the cast then gives null as
            // well, and it is passed over.
            for (const std::weak_ptr<Groupable>& member : group->getMember())
                if (auto dialog = std::dynamic_pointer_cast<AIDialog>(member.lock()))
                    add(dialog);
        } else if (auto dialog = std::dynamic_pointer_cast<AIDialog>(source)) {
            add(dialog);
        }
    }
    return result;
}

std::vector<SubPassage> SelectiveFilterEditorController::findCodingsInEntityComments(
    const std::vector<std::shared_ptr<Memoable>>& entities, const Codes& codes,
    CodeFilterOperator op, bool withSubcodes) {
    std::vector<SubPassage> result;
    for (const std::shared_ptr<Memoable>& entity : entities) {
        if (!entity)
            continue;
        // The codes are joined within one entity at a time. The operator therefore never combines
        // a piece from one group's memos with a piece from another's; the results per entity are
        // simply appended.
        const std::vector<std::shared_ptr<Memo>> memos = entity->getMemos();
        if (codes.empty()) {
            for (const std::shared_ptr<Memo>& memo : memos)
                append(result,
                       PassageRegistry::asSubPassage(PassageRegistry::getCodings(memo.get())));
            continue;
        }
        append(result, joinCodes(codes, op, [&](const std::shared_ptr<Code>& code) {
                   // An empty list is returned rather than the code being skipped, so a
                   // pseudo-code still takes part in the joining as an operand without pieces.
                   if (isPseudoCode(code.get(), projectOf(code.get())))
                       return std::vector<SubPassage>();
                   return memoCodings(memos, code, withSubcodes);
               }));
    }
    return result;
}

std::vector<SubPassage> SelectiveFilterEditorController::findCodingsInCodeComments(
    const Codes& codes, CodeFilterOperator op, bool withSubcodes) {
    // Without codes nothing is listed here, whereas findCodingsInEntityComments then lists every
    // coding it finds.
    if (codes.empty())
        return {};
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (!project)
        return {};
    std::vector<std::shared_ptr<Memo>> memos = DocumentRegistry::getAllCodeComments(project);
    // The memos attached to the pseudo-codes are added to the searched memos by hand, and either
    // code may be null. All codes are then searched in this one shared list, so here the operator
    // works across the memos of different codes.
    for (const auto& pseudo : {project->getMemoCode(), project->getAIMemoCode()})
        if (pseudo)
            for (const std::shared_ptr<Memo>& memo :
                 pseudo->getMemos(selectiveFilterEditorControllerExactMemos()))
                memos.push_back(memo);
    return joinCodes(codes, op, [&](const std::shared_ptr<Code>& code) {
        return memoCodings(memos, code, withSubcodes);
    });
}

std::vector<std::shared_ptr<DataItem>>
SelectiveFilterEditorController::createSortOrder(const FilterData& data) {
    // Works from the same sources and codes as the build, so that the order fits the pieces
    // collected from them.
    return PassageOrder::createDisplayOrder(PointerUtils::lockList(data.getTextAndGroups()),
                                            PointerUtils::lockList(data.getCodes(false)),
                                            Project::getActiveProject());
}

void SelectiveFilterEditorController::setMultiContent(
    Editor* editor, const std::vector<SubPassage>& pairs,
    const std::vector<std::shared_ptr<DataItem>>& displayOrder, bool buffered) {
    if (!editor)
        return;
    EditorModel& model = editor->getModel();
    EditorData entries;
    for (const SubPassage& pair : PassageRegistry::orderSubPassages(pairs, displayOrder))
        if (pair.first.getLength() >= 1 && pair.second)
            entries.emplace_back(pair.second->getDocument(), pair.first);
    model.addTexts(entries, buffered);
    const kastr message = Converter::wxstr2kastr(uiText("LOADING_SELECTIVE_VIEW"));
    // In the buffered case the memos are restored into the buffer before the flush brings it into
    // view. The direct case renders first and updates the shown memos afterwards.
    if (buffered) {
        model.restoreMemosToBuffer();
        model.flushBuffer(message);
    } else {
        editor->renderAll(true, message);
        model.updateShowMemos();
    }
}

// --- signals -----------------------------------------------------------------------------------

SlotResult SelectiveFilterEditorController::onFilterChange(FilterActionSlotData) {
    if (mediaPlayer)
        mediaPlayer->clear();
    if (Editor* target = editor.get())
        target->getModel().forgetLocallyCreatedMemos();
    // The value -1 means that no undo context is open. Inside one the build would show a state
    // between two steps, so it is only marked and onCommandEvent picks it up.
    if (CommandRegistry::getContext(Project::getActiveProject()) == -1) {
        const FilterData data = filterData();
        // Sources and codes are counted together: one code alone gives 1 and builds directly,
        // while one text plus one code gives 2 and builds buffered.
        const std::size_t items = data.getTextAndGroups().size() + data.getCodes(false).size();
        buildEditorContent(items > 1);
    } else {
        rebuildPending = true;
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult SelectiveFilterEditorController::onFilterActivate(FilterActionSlotData) {
    if (rebuildPending) {
        // Reset before the build, so that a change marked while the build runs is not wiped out
        // afterwards.
        rebuildPending = false;
        buildEditorContent(true);
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult SelectiveFilterEditorController::onAllMemosHidden(EditorActionSlotData) {
    // Rebuilds whether or not a change is pending, and leaves rebuildPending as it is.
    buildEditorContent(true);
    return SlotResult::NEXT_SLOT;
}

SlotResult SelectiveFilterEditorController::onPassagesAsCodings(SelectiveFilterActionSlotData) {
    codePassages();
    return SlotResult::NEXT_SLOT;
}

std::shared_ptr<Code> SelectiveFilterEditorController::codePassages() {
    Editor* target = editor.get();
    const std::shared_ptr<Project> project = Project::getActiveProject();
    // Checked before anything is created, so a failure here leaves no dialog and no undo context
    // behind.
    if (!target || !project || !project->getRootCode())
        return nullptr;
    // The reference is null before the first use and again once the window has been destroyed; in
    // both cases a new dialog is made.
    if (!codeEditDialog) {
        codeEditDialog = new CodeEditDlg(GuiConverter::toWxColour(CODE_DEFAULT_CLR),
                                         KaDialogBase::resolveDialogParent(filter));
    }
    codeEditDialog->setPosition(wxGetMousePosition(), false);
    const std::shared_ptr<Code> root = project->getRootCode();
    const kastr name =
        CodeRegistry::testTitle(Converter::wxstr2kastr(uiText("UNNAMED_CODE")), root.get());

    // One undo step, also when a step fails; the lock ends however the action ends.
    const ScopedMainWindowLock lock;
    Command* start = Command::execute(
        ContextCommand::createStartCommand(UNDO_CONTEXT_PASSAGES_AS_CODINGS, project));
    if (!start)
        return nullptr;
    // Closes the undo context from its destructor, so the early return for a missing code and an
    // exception end it too. It is declared after the lock and therefore destroyed before it: the
    // context ends while the main window is still locked.
    struct EndContext {
        Command* start;
        std::shared_ptr<Project> project;
        ~EndContext() {
            start->executeAndBundleWith(
                ContextCommand::createEndCommand(UNDO_CONTEXT_PASSAGES_AS_CODINGS, project));
        }
    } end{start, project};

    // Without preferences the code is created with no explicit position. With the setting on, the
    // child count is the index behind the last child: 3 for children 0 to 2.
    const bool atBottom = mainPrefs && mainPrefs->GetPrefInt(PREFID_CODEMANAGER_INSERT_BOTTOM) != 0;
    start->executeAndBundleWith(
        atBottom ? CodeCommand::createNewCodeCommand(name, root, root->getChildCount())
                 : CodeCommand::createNewCodeCommand(name, root));
    // The command does not hand back the code it made, so it is fetched from the registry straight
    // away, before further commands run.
    const std::shared_ptr<Code> code = CodeRegistry::getRecent();
    if (!code)
        return nullptr;
    start->executeAndBundleWith(DocumentCommand::createNewMemoCommand(code, -1));

    // Ranges an AI answer is being written into stay as they are: coding them would change
    // text the assistant still writes.
    int skipped = 0;
    for (const DocRange& block : target->getData()) {
        const std::shared_ptr<Document> document = block.getDocument();
        if (!document || block.getLength() <= 0)
            continue;
        // The lock is tested per block: with five blocks and one locked, the other four are still
        // coded and the status line reports 1. SelectionCoding::codeSelections instead gives up
        // altogether on the first lock.
        if (DataLockRegistry::getInstance().testLock(
                CodingRangeLock(document->getId(), block.getRange()))) {
            ++skipped;
            continue;
        }
        // Built on the start command instead of the project, which keeps every block's coding
        // inside the undo step already open.
        CommandChain chain(start);
        std::shared_ptr<Coding> made;
        PassageCommand::chainNewCoding(chain, document, block.getRange(), code, made);
        chain.execute();
    }
    if (skipped > 0)
        StatusDisplay::get().setStatusText(
            wxString::Format(uiText("AUTOCODE_SKIPPED_LOCKED"), skipped), 5000, -1);
    codeEditDialog->setCode(code);
    codeEditDialog->Show();
    return code;
}

void SelectiveFilterEditorController::onCommandEvent(CommandEvent* event) {
    // With an inactive filter the mark stays set, and onFilterActivate does the build later.
    if (!event || !rebuildPending || !filterActive())
        return;
    // A command that finishes inside an open context does not count, so a bundle of many commands
    // causes one rebuild at its end and not one per command.
    const bool outermostDone = event->getEventType() == CommandEventType::AFTER_EXECUTE &&
                               CommandRegistry::getContext(Project::getActiveProject()) == -1;
    if (outermostDone || event->getEventType() == CommandEventType::CONTEXT_END) {
        rebuildPending = false;
        buildEditorContent(true);
    }
}

// --- relevance and registry hooks --------------------------------------------------------------

bool SelectiveFilterEditorController::isPassageRelevant(const Passage* passage) const {
    if (!passage)
        return false;
    // For codings only the code decides; the filter's sources are not consulted. A coding in a
    // text outside the selection can thus cause a rebuild that changes nothing visible.
    if (const auto* coding = dynamic_cast<const Coding*>(passage)) {
        const FilterData data = filterData();
        const Codes codes = PointerUtils::lockList(data.getCodes(false));
        if (codes.empty())
            return true;
        const Code* own = coding->getCode().get();
        // With a parent code in the filter, a coding of its child counts only when subcodes are
        // included. The null test on the coding's own code guards the descendant call.
        for (const std::shared_ptr<Code>& code : codes)
            if (code.get() == own || (data.withSubcodes && own && own->isDescendantOf(code.get())))
                return true;
        return false;
    }
    // A comment matters when it intersects a block now shown in the same document, so this answer
    // depends on the last build. Passages that are neither codings nor comments never matter.
    if (dynamic_cast<const Comment*>(passage)) {
        const Editor* target = editor.get();
        if (!target)
            return false;
        for (const DocRange& block : target->getData())
            if (block.getDocument() == passage->getDocument() &&
                passage->intersects(block.getRange()))
                return true;
    }
    return false;
}

void SelectiveFilterEditorController::afterUpdateDocument(const DocumentChangeEvent& event) {
    // Memo text is shown as content only through the pseudo-codes, so the hook ends early unless
    // the filter holds one of them.
    if (event.getMode() != EditMode::INSERT)
        return;
    const FilterData data = filterData();
    const bool memoCode = data.containsMemoCode();
    const bool aiMemoCode = data.containsAIMemoCode();
    if (!memoCode && !aiMemoCode)
        return;
    const auto* memo = dynamic_cast<const Memo*>(event.getDocument());
    if (!memo)
        return;
    const std::shared_ptr<Memoable> owner = memo->getOwner().lock();
    if (!owner)
        return;
    const auto* comment = dynamic_cast<const Comment*>(owner.get());
    if (!comment)
        return;
    // The exact types keep the two kinds apart: a plain comment needs the memo code in the filter,
    // an AI comment the AI memo code.
    const bool aiComment = comment->matchesExactType(DataItemType::AIComment);
    const bool plainComment = comment->matchesExactType(DataItemType::Comment);
    if (!((plainComment && memoCode) || (aiComment && aiMemoCode)))
        return;
    // Only a change reaching the end of the memo counts. In a memo now 20 long, an event range of
    // 15 to 20 marks a rebuild and one of 5 to 8 does not.
    if (event.getRange().getEnd() == memo->getContentLength())
        rebuildPending = true;
}

void SelectiveFilterEditorController::afterInsertPassage(Passage* passage) {
    if (isPassageRelevant(passage))
        rebuildPending = true;
}

void SelectiveFilterEditorController::beforeUpdatePassage(const PassageEvent& event) {
    const Passage* passage = event.getPassage().get();
    // A changed comment is answered with a repaint and is not remembered, so the matching after
    // hook does nothing for it.
    if (dynamic_cast<const Comment*>(passage)) {
        if (Editor* target = editor.get())
            target->Refresh();
        return;
    }
    // The old range must be saved now, because once the update has run the passage reports the new
    // one.
    if ((event.getProperty() & PassageEvent::RANGE) && isPassageRelevant(passage)) {
        pendingUpdate = passage;
        pendingUpdateRange = passage->getRange();
    }
}

void SelectiveFilterEditorController::afterUpdatePassage(const PassageEvent& event) {
    const Passage* passage = event.getPassage().get();
    if (!passage || passage != pendingUpdate)
        return;
    // Growth alone marks a rebuild: from length 10 to 12 does, while 12 to 10 or a shift at equal
    // length does not. The record is cleared below in either case, so it cannot be matched with a
    // later update.
    if (CommandRegistry::getContext(Project::getActiveProject()) == 6 &&
        pendingUpdateRange.getLength() < passage->getLength())
        rebuildPending = true;
    pendingUpdate = nullptr;
    pendingUpdateRange = Range::NULL_RANGE;
}

// Passages behind an edit move together without changing a length: nothing the selection
// shows is added or taken away, so a move is judged once, never passage by passage.
void SelectiveFilterEditorController::beforeMovePassages(const PassageMove&) {}

void SelectiveFilterEditorController::afterMovePassages(const PassageMove& move) {
    Editor* target = editor.get();
    if (!target || !move.getDocument())
        return;
    // Returns at the first block of the moved document, so several blocks of it still cause one
    // repaint.
    for (const DocRange& block : target->getData())
        if (block.getDocument() == move.getDocument()) {
            target->Refresh();
            return;
        }
}

void SelectiveFilterEditorController::beforeDeletePassage(Passage* passage) {
    // Relevance is judged while the passage can still be examined. The after hook gets an untyped
    // pointer and cannot ask for a code or a range.
    if (isPassageRelevant(passage))
        pendingDeletion = passage;
}

void SelectiveFilterEditorController::afterDeletePassage(const void*) {
    // The stored pointer serves purely as a flag: it is tested for null and never dereferenced, as
    // the passage may be gone by now.
    if (pendingDeletion) {
        pendingDeletion = nullptr;
        rebuildPending = true;
    }
}
