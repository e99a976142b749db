/*
 * Ties one search bar to a list of editors: the bar's events become searches, moves between hits
 * and replacements, and the editors' events flow back as the hit count, the button states and the
 * current editor. The list holds weak references, so destroyed editors are weeded out before the
 * list is changed or walked. A new term goes to the listed editors first, then the summed count
 * goes to the bar, then the current editor moves to a hit. Next and previous start at the current
 * editor and go on through the visible ones. Bar and editor calls can raise events that re-enter
 * this class, so list, connections and current editor are brought up to date before the bar is
 * enabled or hidden.
 */
#include "editor/SearchBarEditorController.h"

#include "commands/Command.h"
#include "commands/ContextCommand.h"
#include "commands/UndoContexts.h"
#include "data/Document.h"
#include "data/Project.h"
#include "data/Selection.h"
#include "editor/Editor.h"
#include "editor/SearchBar.h"
#include "editorcore/EditorModel.h"
#include "gui/CursorManager.h"
#include "gui/GuiUtils.h"

#include <wx/utils.h>

#include <algorithm>

namespace {

/// Sets the flag for its lifetime (restoring the value before, for nested scopes).
struct UpdatingScope {
    bool& flag;
    bool before;
    explicit UpdatingScope(bool& f) : flag(f), before(f) { flag = true; }
    ~UpdatingScope() { flag = before; }
};

} // namespace

SearchBarEditorController::SearchBarEditorController() = default;

// The slots point at this object, so the connections are cut before the list they work on goes.
SearchBarEditorController::~SearchBarEditorController() {
    barConnections.clear();
    editorConnections.clear();
    editors.clear();
}

bool SearchBarEditorController::isShiftDown() {
    return wxGetKeyState(WXK_SHIFT);
}

// --- components ----------------------------------------------------------------------------

void SearchBarEditorController::setSearchBar(SearchBar* searchBar) {
    // Cleared before the new bar is stored, so a former bar no longer reaches this controller.
    // Passing null therefore just detaches.
    barConnections.clear();
    bar = searchBar;
    if (!searchBar)
        return;
    using C = SearchBarEditorController;
    barConnections += searchBar->connectSearchAction(SearchAction::NEXT, &C::onSearchBarNext, this);
    barConnections += searchBar->connectSearchAction(SearchAction::PREV, &C::onSearchBarPrev, this);
    barConnections += searchBar->connectSearchAction(SearchAction::VALUE_CHANGED,
                                                     &C::onSearchBarValueChange, this);
    barConnections +=
        searchBar->connectSearchAction(SearchAction::HIDDEN, &C::onSearchBarHidden, this);
    barConnections +=
        searchBar->connectSearchAction(SearchAction::SHOWN, &C::onSearchBarShown, this);
    barConnections +=
        searchBar->connectSearchAction(SearchAction::REPLACE, &C::onSearchBarReplace, this);
    barConnections +=
        searchBar->connectSearchAction(SearchAction::REPLACE_ALL, &C::onSearchBarReplaceAll, this);
}

void SearchBarEditorController::connectEditor(Editor* editor) {
    // The lookup creates an empty entry for an unknown editor, and a filled one means its slots
    // are already connected. Without this test an editor added twice would have its events handled
    // twice.
    auto& connections = editorConnections[editor];
    if (connections)
        return; // listed twice, connected once
    connections = std::make_unique<ScopedConnections>();
    using C = SearchBarEditorController;
    *connections += editor->connectEditorAction(EditorAction::ACTIVE, &C::onEditorActive, this);
    *connections += editor->connectEditorAction(EditorAction::SELECTIONS_CREATED,
                                                &C::onSelectionsCreated, this);
    *connections += editor->connectEditorAction(EditorAction::SELECTIONS_CLEARED,
                                                &C::onSelectionsCleared, this);
    *connections += editor->connectEditorAction(EditorAction::SEARCH_RESULTS_CHANGED,
                                                &C::onSearchResultsChanged, this);
}

void SearchBarEditorController::disconnectEditor(Editor* editor) {
    // Erasing the entry destroys its ScopedConnections, which ends the editor's slots. An unknown
    // editor changes nothing.
    editorConnections.erase(editor);
}

void SearchBarEditorController::dropDestroyedEditors() {
    // The list must be weeded first, because the second step keeps only connections whose editor
    // is still listed. The map's keys are raw addresses and are only compared here, not
    // dereferenced.
    std::erase_if(editors, [](const wxWeakRef<Editor>& e) { return !e; });
    // The connections of a destroyed editor go with it: a new editor made at its address is
    // another editor and must be connected.
    std::erase_if(editorConnections, [this](const auto& entry) { return !isListed(entry.first); });
}

// Returns raw pointers to the editors alive at this moment, in list order. The copy stays iterable
// while slots change the list, but it does not keep an editor alive: code that runs slots in
// between asks isListed before using an entry.
std::vector<Editor*> SearchBarEditorController::getEditors() const {
    std::vector<Editor*> alive;
    for (const wxWeakRef<Editor>& e : editors)
        if (e)
            alive.push_back(e.get());
    return alive;
}

// Compares addresses only, so it may be asked about an editor that has since been destroyed: the
// weak reference of such an editor is null and matches no pointer. Null is never listed.
bool SearchBarEditorController::isListed(const Editor* editor) const {
    return editor && std::any_of(editors.begin(), editors.end(),
                                 [editor](const wxWeakRef<Editor>& e) { return e == editor; });
}

void SearchBarEditorController::addEditor(Editor* editor) {
    if (!editor)
        return;
    dropDestroyedEditors();
    // Only the first editor of an empty list becomes current here; later ones take over through
    // onEditorActive.
    if (editors.empty())
        currentEditor = editor;
    editors.emplace_back(editor);
    connectEditor(editor);
    if (SearchBar* searchBar = bar.get()) {
        // Enabling may reopen a bar that was disabled while open, which raises SHOWN and
        // VALUE_CHANGED at once. The editor is listed and connected by now, so those slots already
        // find it.
        searchBar->Enable(true);
        const SearchBarData data = searchBar->getData();
        // A bar that was enabled all along raises nothing, so the new editor is given the current
        // term and mode directly.
        editor->getModel().setSearchString(data.searchTerm, data.searchMode);
    }
}

void SearchBarEditorController::removeEditor(Editor* editor) {
    if (!editor)
        return;
    dropDestroyedEditors();
    if (editor == currentEditor.get()) {
        // The listed editor before it, visible or not: a hidden one works once it is shown,
        // and the removed editor, no longer followed, must never stay current.
        Editor* previous = nullptr;
        const auto first = std::find(editors.begin(), editors.end(), editor);
        if (first != editors.end()) {
            const std::size_t n = editors.size();
            const std::size_t at = static_cast<std::size_t>(first - editors.begin());
            // Walks backwards round the list from the removed editor. With three editors, removing
            // index 1 gives (1+3-1)%3 = 0, and removing index 0 gives 2, the last one. Adding n
            // before subtracting keeps the unsigned index from going below zero. The loop stops
            // short of the start, and a second entry of the same editor is passed over.
            for (std::size_t k = 1; k < n && !previous; ++k) {
                Editor* candidate = editors[(at + n - k) % n].get();
                if (candidate != editor)
                    previous = candidate;
            }
        }
        currentEditor = previous;
    }
    disconnectEditor(editor);
    std::erase_if(editors, [editor](const wxWeakRef<Editor>& e) { return e == editor; });
    if (editors.empty()) {
        currentEditor = nullptr;
        if (SearchBar* searchBar = bar.get()) {
            // Hidden before it is disabled: disabling an open bar makes it remember that, and the
            // next added editor would open it again.
            searchBar->Show(false);
            searchBar->Enable(false);
        }
    }
}

void SearchBarEditorController::replaceEditor(Editor* oldEditor, Editor* replacement) {
    if (!replacement || oldEditor == replacement)
        return;
    dropDestroyedEditors();
    // Currency passes on before the list changes, so the replacement is current when the bar is
    // enabled below.
    if (oldEditor && oldEditor == currentEditor.get())
        currentEditor = replacement;
    const auto first = std::find(editors.begin(), editors.end(), oldEditor);
    if (oldEditor && first != editors.end()) {
        *first = replacement;
        // The replacement has taken the first entry and thus the old editor's place in the walking
        // order. Further entries of the old editor would still be searched and counted, so they
        // go.
        std::erase_if(editors, [oldEditor](const wxWeakRef<Editor>& e) { return e == oldEditor; });
    } else {
        // A null or unlisted old editor makes this a plain addition at the end.
        editors.emplace_back(replacement);
    }
    if (!currentEditor)
        currentEditor = replacement;
    if (oldEditor)
        disconnectEditor(oldEditor);
    connectEditor(replacement);
    if (SearchBar* searchBar = bar.get()) {
        searchBar->Enable(true);
        const SearchBarData data = searchBar->getData();
        replacement->getModel().setSearchString(data.searchTerm, data.searchMode);
    }
}

void SearchBarEditorController::removeAllEditors() {
    // The bar is hidden while the editors are still listed: hiding an open bar empties the term
    // and raises VALUE_CHANGED, and that way the empty term still reaches them. Clearing the list
    // first would leave them with the old search string.
    if (SearchBar* searchBar = bar.get()) {
        searchBar->Show(false);
        searchBar->Enable(false);
    }
    currentEditor = nullptr;
    editors.clear();
    editorConnections.clear();
}

// --- walking the editors -------------------------------------------------------------------

bool SearchBarEditorController::isEditorVisible() const {
    return std::any_of(editors.begin(), editors.end(), [](const wxWeakRef<Editor>& e) {
        return e && GuiUtils::isHierarchicalVisible(e.get());
    });
}

// Gives the nearest visible editor in the direction, going round the ends. The last candidate, at
// k equal to n, is the starting editor itself, so a lone visible editor is its own successor. Null
// means that the editor is not listed or that none is visible.
Editor* SearchBarEditorController::findNextEditor(Editor* editor, Direction direction) const {
    const auto first = std::find(editors.begin(), editors.end(), editor);
    if (!editor || first == editors.end())
        return nullptr;
    const std::size_t n = editors.size();
    const std::size_t at = static_cast<std::size_t>(first - editors.begin());
    for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t i = direction == Direction::FORWARD ? (at + k) % n : (at + n - k) % n;
        Editor* candidate = editors[i].get();
        if (candidate && GuiUtils::isHierarchicalVisible(candidate))
            return candidate;
    }
    return nullptr;
}

bool SearchBarEditorController::gotoNextSearchResult(Editor* editor, Direction direction,
                                                     bool wrap) {
    if (!editor)
        return false;
    return direction == Direction::FORWARD ? editor->getModel().gotoNextSearchResult(wrap)
                                           : editor->getModel().gotoPrevSearchResult(wrap);
}

bool SearchBarEditorController::activateEditorAndgotoNextSearchResult(Editor* editor,
                                                                      Direction direction) {
    if (!editor)
        return false;
    // Activation comes first, then the caret is placed for the direction, so that the search does
    // not continue from wherever the caret was left. It runs without wrapping, and false tells the
    // caller to go on to the next editor.
    editor->activate(true);
    if (direction == Direction::FORWARD)
        editor->getModel().initCaretPosition();
    else
        editor->setCaretPosition(-1, nullptr, false);
    return gotoNextSearchResult(editor, direction, false);
}

int SearchBarEditorController::countHits() const {
    int sum = 0;
    for (const wxWeakRef<Editor>& e : editors)
        if (e)
            sum += e->getModel().getSearchResults();
    return sum;
}

void SearchBarEditorController::gotoNextSearchResult(Direction direction) {
    dropDestroyedEditors();
    Editor* current = currentEditor.get();
    if (editors.empty() || !current || !isEditorVisible())
        return;
    // Without a hit anywhere the walk below would only activate every editor in turn and move
    // its caret to its start (closing the bar raises an empty term): nothing to go to.
    if (countHits() == 0)
        return;
    current->getModel().clearActiveSelection();
    // The bar's wrap setting applies only here; without a bar the search wraps. With several
    // editors the walk itself goes round, so each editor is searched without wrapping.
    if (editors.size() == 1) {
        SearchBar* searchBar = bar.get();
        gotoNextSearchResult(current, direction, !searchBar || searchBar->isWrapAround());
        return;
    }
    // The current editor may sit in a hidden view. The nearest visible one then takes its place
    // and is searched from its initial caret position.
    if (!GuiUtils::isHierarchicalVisible(current)) {
        Editor* next = findNextEditor(current, direction);
        if (!next)
            return;
        currentEditor = next;
        next->activate(true);
        next->getModel().initCaretPosition();
        current = next;
    }
    if (gotoNextSearchResult(current, direction, false))
        return;
    // No hit is left in this direction, so the editor gives up its selections and is repainted
    // before the walk moves on.
    current->getModel().clearSelections();
    current->Refresh(false);
    Editor* const start = current;
    // Each step activates an editor, whose slots may hide or remove editors: the walk ends when
    // none is left to go to, and never runs longer than once around the list and back.
    for (std::size_t steps = 0; steps <= editors.size(); ++steps) {
        Editor* next = findNextEditor(current, direction);
        if (!next)
            return;
        current = next;
        // The start is compared only after it has been searched again. With A, B and C visible and
        // A current, going forward tries B, then C, then A from its initial caret position, which
        // finds hits before the old caret. The walk ends at A even without a hit. It does not set
        // currentEditor itself; onEditorActive does so when an editor reports that it is active.
        if (activateEditorAndgotoNextSearchResult(next, direction) || next == start)
            return;
    }
}

// Turns the current editor's last selection into the search term. Without a selection or a
// document the bar keeps its term.
void SearchBarEditorController::fillSearchBarWithEditorSelection() {
    Editor* current = currentEditor.get();
    SearchBar* searchBar = bar.get();
    if (!current || !searchBar || !current->getModel().hasSelections())
        return;
    const std::shared_ptr<Selection> last = current->getModel().getSelections().back();
    if (!last || !last->getDocument())
        return;
    const std::shared_ptr<Document> document = last->getDocument();
    const Range range = last->getRange();
    // The caret goes to the selection's start before setData, because the VALUE_CHANGED raised
    // there can start a search in this very editor.
    current->setCaretPosition(range.getStart(), document, false);
    // A copy is trimmed, so the editor's own selection stays as it is. When nothing remains after
    // trimming, the term becomes empty.
    Selection copy(document, range);
    copy.trimParSign();
    // Starts from the bar's present record so that the search mode is carried over and only the
    // term changes.
    SearchBarData data = searchBar->getData();
    data.searchTerm =
        copy.getRange().getLength() > 0 ? document->getSubcontent(copy.getRange()) : kastr();
    searchBar->setData(std::move(data));
}

// --- bar events ----------------------------------------------------------------------------

SlotResult SearchBarEditorController::onSearchBarValueChange(SearchActionSlotData) {
    SearchBar* searchBar = bar.get();
    if (!searchBar)
        return SlotResult::NEXT_SLOT;
    const SearchBarData data = searchBar->getData();
    {
        // The bar shows the sum once all editors have counted, not once per editor.
        const UpdatingScope scope(updatingCounts);
        // A copy: an editor's slots may change the list while it searches.
        for (Editor* editor : getEditors())
            editor->getModel().setSearchString(data.searchTerm, data.searchMode);
    }
    // Comes after the scope has closed, when the editors hold their new results and the sum is
    // complete.
    showHitCount();
    Editor* current = currentEditor.get();
    // Moves on only when there is no current editor or it reports false for its present result. An
    // empty term ends inside gotoNextSearchResult, since no hits are counted.
    if (!current || !current->getModel().updateSearchResult())
        gotoNextSearchResult(Direction::FORWARD);
    return SlotResult::NEXT_SLOT;
}

SlotResult SearchBarEditorController::onSearchBarNext(SearchActionSlotData) {
    gotoNextSearchResult(Direction::FORWARD);
    return SlotResult::NEXT_SLOT;
}

SlotResult SearchBarEditorController::onSearchBarPrev(SearchActionSlotData) {
    gotoNextSearchResult(Direction::BACKWARD);
    return SlotResult::NEXT_SLOT;
}

SlotResult SearchBarEditorController::onSearchBarShown(SearchActionSlotData) {
    if (Editor* current = currentEditor.get()) {
        // The bar raises SHOWN before it takes the term from its field, so a selection filled in
        // now is what it goes on to search for.
        fillSearchBarWithEditorSelection();
        current->showCaret(false);
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult SearchBarEditorController::onSearchBarHidden(SearchActionSlotData) {
    if (Editor* current = currentEditor.get()) {
        // A window off screen takes no focus without complaints of the toolkit; an editor
        // that is not active (a view hiding its bar while it is built) shows no caret.
        if (current->IsShownOnScreen() && current->IsEnabled())
            current->SetFocus();
        if (current->isActive())
            current->showCaret(true);
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult SearchBarEditorController::onSearchBarReplace(SearchActionSlotData) {
    Editor* current = currentEditor.get();
    SearchBar* searchBar = bar.get();
    if (!current || !searchBar)
        return SlotResult::NEXT_SLOT;
    current->getModel().replaceSelections(searchBar->getReplacement());
    // Goes straight on to the next hit, so repeated use works through the hits one after another.
    // Shift held down reverses the direction.
    gotoNextSearchResult(isShiftDown() ? Direction::BACKWARD : Direction::FORWARD);
    return SlotResult::NEXT_SLOT;
}

SlotResult SearchBarEditorController::onSearchBarReplaceAll(SearchActionSlotData) {
    SearchBar* searchBar = bar.get();
    if (!searchBar)
        return SlotResult::NEXT_SLOT;
    const ScopedCursor busy(nullptr, this);
    // Read once, so all projects get the same text even if slots change the field during the run.
    const kastr replacement = searchBar->getReplacement();
    // The editors by project, in list order of each project's first editor.
    std::vector<std::pair<std::shared_ptr<Project>, std::vector<Editor*>>> byProject;
    for (Editor* editor : getEditors()) {
        std::shared_ptr<Project> project = editor->getUsedProject();
        // Editors without a project or without hits are left out, so no command is started for a
        // project that has nothing to replace.
        if (!project || editor->getModel().getSearchResults() == 0)
            continue;
        auto it = std::find_if(byProject.begin(), byProject.end(),
                               [&](const auto& entry) { return entry.first == project; });
        // Editors A and C of project P and B of project Q give the groups P: A, C and Q: B. The
        // project pointer is moved only after the comparison above has finished with it.
        if (it == byProject.end())
            byProject.emplace_back(std::move(project), std::vector<Editor*>{editor});
        else
            it->second.push_back(editor);
    }
    for (const auto& [project, projectEditors] : byProject) {
        Command* start = Command::execute(
            ContextCommand::createStartCommand(UNDO_CONTEXT_REPLACE_SEARCH_RESULTS, project));
        // Without a start command there is nothing to bundle the replacements with, so this
        // project is skipped and the others still run.
        if (!start)
            continue;
        // A replacement may run slots that remove editors, and the groups hold raw pointers.
        // Checking the list before the call keeps a removed editor from being touched.
        for (Editor* editor : projectEditors)
            if (isListed(editor))
                editor->getModel().replaceAll(start, replacement);
        // The end command closes the bracket opened by the start command. It is bundled with it
        // after the last editor, so the replacements of one project lie between the two.
        start->executeAndBundleWith(
            ContextCommand::createEndCommand(UNDO_CONTEXT_REPLACE_SEARCH_RESULTS, project));
    }
    return SlotResult::NEXT_SLOT;
}

// --- editor events -------------------------------------------------------------------------

SlotResult SearchBarEditorController::onEditorActive(EditorActionSlotData data) {
    auto* editor = dynamic_cast<Editor*>(data.sender);
    if (!editor)
        return SlotResult::NEXT_SLOT;
    // This keeps next, previous and replace working on the editor the user last activated. It is
    // set before setActive, which raises ACTIVATE on a change, so slots of that event already see
    // the new editor.
    currentEditor = editor;
    if (SearchBar* searchBar = bar.get())
        searchBar->setActive(true);
    return SlotResult::NEXT_SLOT;
}

SlotResult SearchBarEditorController::onSelectionsCreated(EditorActionSlotData data) {
    if (SearchBar* searchBar = bar.get(); searchBar && dynamic_cast<Editor*>(data.sender))
        searchBar->setReplaceEnabled(true);
    return SlotResult::NEXT_SLOT;
}

SlotResult SearchBarEditorController::onSelectionsCleared(EditorActionSlotData data) {
    if (SearchBar* searchBar = bar.get(); searchBar && dynamic_cast<Editor*>(data.sender))
        searchBar->setReplaceEnabled(false);
    return SlotResult::NEXT_SLOT;
}

SlotResult SearchBarEditorController::onSearchResultsChanged(EditorActionSlotData data) {
    // While a new term is being handed round, the counts are only partly renewed and
    // onSearchBarValueChange shows the sum itself. At other times a change in one editor renews
    // the sum over all.
    if (!updatingCounts && dynamic_cast<Editor*>(data.sender))
        showHitCount();
    return SlotResult::NEXT_SLOT;
}

void SearchBarEditorController::showHitCount() {
    SearchBar* searchBar = bar.get();
    if (!searchBar)
        return;
    const int sum = countHits();
    // A negative sum is raised to 0 before the cast, since -1 would turn into a huge unsigned
    // count on the button.
    searchBar->setSearchResults(static_cast<unsigned>(std::max(0, sum)));
    searchBar->setReplaceAllEnabled(sum > 0);
}
