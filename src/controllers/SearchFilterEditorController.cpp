#include "controllers/SearchFilterEditorController.h"

#include "analysis/SearchFilterData.h"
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
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageOrder.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/SearchMode.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/EditorRecords.h"
#include "filters/SearchFilter.h"
#include "gui/CursorManager.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/MainWindowLock.h"
#include "uihooks/StatusProgress.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/CoreColour.h"
#include "utils/PrefIds.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_set>

std::function<void()> SearchFilterEditorController::onFillForTests;
std::function<void()> SearchFilterEditorController::onFindForTests;

namespace {

bool documentExists(const Document* document) {
    return document && DocumentRegistry::getIndex(document) >= 0;
}

bool codeExists(const std::shared_ptr<Code>& code) {
    if (!code)
        return false;
    if (CodeRegistry::isRegistered(code.get()))
        return true;
    // The two memo pseudo-codes belong to their project without being listed codes.
    const std::shared_ptr<Project> project = Project::getActiveProject();
    return project && (code == project->getMemoCode() || code == project->getAIMemoCode());
}

bool itemExists(const std::shared_ptr<Memoable>& item) {
    if (!item)
        return false;
    if (auto text = std::dynamic_pointer_cast<Text>(item))
        return documentExists(text.get());
    if (auto group = std::dynamic_pointer_cast<Group>(item))
        return GroupRegistry::getGroup(group.get()) != nullptr;
    if (auto dialog = std::dynamic_pointer_cast<AIDialog>(item))
        return AIDialogRegistry::getItem(dialog.get()) != nullptr;
    if (auto code = std::dynamic_pointer_cast<Code>(item))
        return codeExists(code);
    return false;
}

std::vector<std::shared_ptr<Code>> liveCodes(const std::vector<std::weak_ptr<Code>>& codes) {
    std::vector<std::shared_ptr<Code>> result;
    for (const auto& entry : codes)
        if (std::shared_ptr<Code> code = entry.lock(); codeExists(code))
            result.push_back(std::move(code));
    return result;
}

std::vector<std::shared_ptr<Memoable>>
liveItems(const std::vector<std::weak_ptr<Memoable>>& items) {
    std::vector<std::shared_ptr<Memoable>> result;
    for (const auto& entry : items)
        if (std::shared_ptr<Memoable> item = entry.lock(); itemExists(item))
            result.push_back(std::move(item));
    return result;
}

void addWholeMemos(std::vector<SearchFilterEditorController::SearchItem>& pairs,
                   const Memoable& owner, const TypeFilter<DataItemType>& filter) {
    for (const std::shared_ptr<Memo>& memo : owner.getMemos(filter))
        if (memo)
            pairs.emplace_back(memo, Range::NULL_RANGE);
}

const TypeFilter<DataItemType>& exactMemos() {
    static const auto filter = TypeFilter<DataItemType>::exact(DataItemType::Memo);
    return filter;
}

const TypeFilter<DataItemType>& exactImpulses() {
    static const auto filter = TypeFilter<DataItemType>::exact(DataItemType::AIImpuls);
    return filter;
}

const TypeFilter<DataItemType>& ownMemos() {
    static const auto filter = TypeFilter<DataItemType>::exact(DataItemType::Memo) ||
                               TypeFilter<DataItemType>::exact(DataItemType::AIImpuls);
    return filter;
}

Range widened(const Document& document, const Range& hit, SearchFilterResultMode mode,
              int wordRange) {
    if (mode == SearchFilterResultMode::WORD_COUNT)
        return document.getRangeByWords(hit, wordRange);
    if (mode == SearchFilterResultMode::PARAGRAPH)
        return document.getRangeByParagraphBounding(hit);
    return hit;
}

/// Whether the GUI thread is inside a nested event loop or a yield, where no slice of a fill
/// runs. The loop the fill belongs to is the main loop; without one (the toolkit driven from
/// outside its main loop) the loop that was active when the search ran.
bool insideNestedLoop(const wxEventLoopBase* searchLoop) {
    const wxEventLoopBase* active = wxEventLoopBase::GetActive();
    if (!active)
        return false;
    if (active->IsYielding())
        return true;
    const wxEventLoopBase* main = wxTheApp ? wxTheApp->GetMainLoop() : nullptr;
    const wxEventLoopBase* home = main ? main : searchLoop;
    return home && active != home;
}

int searchModeOf(const SearchFilterData& data) {
    return (data.caseSensitive ? SEARCH_CASE_SENSITIVE : 0) |
           (data.wholeWord ? SEARCH_WHOLE_WORD : 0);
}

} // namespace

/// The one-shot timer of a fill's slices.
class SearchFilterEditorController::FillTimer : public wxTimer {
public:
    explicit FillTimer(SearchFilterEditorController& owner) : owner(owner) {}
    void Notify() override { owner.continueFill(); }

private:
    SearchFilterEditorController& owner;
};

SearchFilterEditorController::SearchFilterEditorController() {
    registrations +=
        CommandRegistry::enregisterObserver(static_cast<CommandObserver&>(*this), true);
}

SearchFilterEditorController::~SearchFilterEditorController() = default;

void SearchFilterEditorController::setEditor(Editor* newEditor) {
    editor = newEditor;
}

void SearchFilterEditorController::setSearchFilter(SearchFilter* newFilter) {
    filterConnections.clear();
    filter = newFilter;
    if (!newFilter)
        return;
    using Self = SearchFilterEditorController;
    filterConnections += newFilter->connectSearchFilterAction(SearchFilterAction::START_SEARCH,
                                                              &Self::onStartSearch, this);
    filterConnections +=
        newFilter->connectSearchFilterAction(SearchFilterAction::AUTOCODE, &Self::onAutocode, this);
    filterConnections += newFilter->connectSearchFilterAction(SearchFilterAction::ABORT_SEARCH,
                                                              &Self::onAbortSearch, this);
    filterConnections += newFilter->connectSearchFilterAction(SearchFilterAction::RESET_SEARCH,
                                                              &Self::onResetSearch, this);
    filterConnections += newFilter->connectSearchFilterAction(SearchFilterAction::DATA_CHANGED,
                                                              &Self::onDataChanged, this);
    filterConnections +=
        newFilter->connectFilterAction(FilterAction::FILTER_CHANGED, &Self::onFilterChanged, this);
}

// --- the search --------------------------------------------------------------------------------

SlotResult SearchFilterEditorController::onStartSearch(SearchFilterActionSlotData) {
    SearchFilter* panel = filter.get();
    Editor* target = editor.get();
    if (!panel || !target || searching)
        return SlotResult::NEXT_SLOT;
    dropFill();
    resultsAutocoded = false;
    resetPending = false;
    ++*generation;
    panel->setAborted(false);
    // The count of the results shown before is not this search's.
    panel->setPassageCount(-1);
    searching = true;
    // Whatever way the search ends: not searching, the cursor reset, the progress ended (its
    // scope below), and a reset asked for meanwhile run.
    struct End {
        SearchFilterEditorController* self;
        const ScopedCursor busy;
        explicit End(SearchFilterEditorController* owner) : self(owner), busy(nullptr, owner) {}
        ~End() { self->searching = false; }
    } end(this);

    const SearchFilterData data = panel->getData();
    const kastr term = Converter::wxstr2kastr(data.searchTerm);
    const std::shared_ptr<Project> project = Project::getActiveProject();
    auto job = std::make_unique<Fill>();
    {
        StatusProgress progress(uiText("PROCESSING_SEARCH"));
        const std::vector<std::weak_ptr<Code>> codes = data.getCodes(data.withSubcodes);
        const std::vector<std::weak_ptr<Memoable>> leftItems = data.getTextAndGroups();
        const std::vector<std::shared_ptr<Memoable>> items = createFilterItems(leftItems, codes);
        const std::vector<std::shared_ptr<DataItem>> sortOrder =
            createSortOrder(leftItems, codes, project);
        const int mode = searchModeOf(data);

        std::vector<SearchedDocument> searched;
        if (items.empty()) {
            for (const std::shared_ptr<Document>& document :
                 collectProjectDocumentsToSearch(project))
                searched.push_back({document, Range::NULL_RANGE});
        } else {
            for (const SearchItem& item : collectDocumentRangesToSearch(items, project))
                searched.push_back({item.first, item.second});
        }
        // A whole-project search lists only the documents with hits; a search of a selection
        // every item searched.
        const HitGroups groups = findHits(term, mode, std::move(searched), !items.empty());

        target->clear();
        target->setEditorStyle(RESULT_EDITOR_STYLE);
        job->project = project;
        job->loop = wxEventLoopBase::GetActive();
        job->passages = orderForFill(groups, sortOrder);
        job->mode = data.resultMode;
        job->wordRange = wordRangeFromPreferences();
        job->term = term;
        job->searchMode = mode;
        const int total = static_cast<int>(job->passages.size());
        panel->setResultCount(total);
        // The hits are marked in every block as it is laid out.
        target->getModel().setSearchString(term, mode);

        int calls = 0;
        // Reading the keyboard's state asks the display server and waits for its answer: once
        // every few passages, which stops a fill as soon for the user as every passage did.
        constexpr int ESCAPE_POLL_INTERVAL = 32;
        handOver(*job, *target, [&]() {
            if (calls % ESCAPE_POLL_INTERVAL == 0 && wxGetKeyState(WXK_ESCAPE)) {
                if (SearchFilter* live = filter.get())
                    live->setAborted(true);
                return false;
            }
            progress.update(calls, total);
            return searching && calls++ < FIRST_SLICE;
        });
    }

    target = editor.get();
    panel = filter.get();
    if (!target) {
        searching = false;
        return SlotResult::BREAK_HANDLING;
    }
    if (!searching) {
        // Stopped: the window comes back at once, the rest follows from the event loop.
        showStopped(target, panel);
    } else if (job->next >= job->passages.size()) {
        finishFill(*target, panel, *job);
    } else {
        // The first screen now, the rest from the timer. Painted at once: the timer's next
        // slice is due before the toolkit would paint of its own.
        target->getModel().renderVisibleFirst();
        target->Update();
        fill = std::move(job);
        if (!fillTimer)
            fillTimer = std::make_unique<FillTimer>(*this);
        fillTimer->StartOnce(1);
    }
    const bool ranToEnd = searching;
    searching = false;
    if (resetPending && panel) {
        resetPending = false;
        panel->resetSearch();
    }
    return ranToEnd ? SlotResult::NEXT_SLOT : SlotResult::BREAK_HANDLING;
}

void SearchFilterEditorController::handOver(Fill& job, Editor& target,
                                            const std::function<bool()>& goOn) {
    const wxWeakRef<Editor> alive(&target);
    // Handed over at once: the editor finds the chain's end once per part.
    EditorData batch;
    while (job.next < job.passages.size() && goOn()) {
        if (onFillForTests)
            onFillForTests();
        const auto& [document, hit] = job.passages[job.next++];
        const Range range = widened(*document, hit, job.mode, job.wordRange);
        // A range of no length would stand for the whole document.
        if (range.getLength() < 1)
            continue;
        batch.emplace_back(document, range);
    }
    if (alive && !batch.empty())
        target.getModel().appendTexts(batch);
}

void SearchFilterEditorController::continueFill() {
    if (!fill)
        return;
    Editor* target = editor.get();
    SearchFilter* panel = filter.get();
    const std::shared_ptr<Project> project = fill->project.lock();
    if (!target || !panel || !project || project != Project::getActiveProject()) {
        dropFill();
        return;
    }
    // Never inside another loop or an open undo context: later, when it has ended.
    if (insideNestedLoop(fill->loop) || CommandRegistry::getContext(project) != -1) {
        fillTimer->StartOnce(20);
        return;
    }
    if (wxGetKeyState(WXK_ESCAPE)) {
        dropFill();
        panel->setAborted(true);
        showStopped(target, panel);
        return;
    }
    // Half the slice for the widening of the ranges, about as much for their blocks.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SLICE_MILLIS / 2);
    int calls = 0;
    handOver(*fill, *target,
             [&] { return ++calls % 16 != 0 || std::chrono::steady_clock::now() < deadline; });
    if (fill->next < fill->passages.size()) {
        // Laid out again only while the window is not yet full: the blocks added below it are
        // estimated once, at the end, not in every slice.
        EditorModel& model = target->getModel();
        const int windowHeight = std::max(model.getViewRect().height, target->GetClientSize().y);
        if (model.getContentSize().height < model.getViewRect().y + 2 * windowHeight) {
            model.renderVisibleFirst();
            target->Update();
        }
        fillTimer->StartOnce(1);
        return;
    }
    const std::unique_ptr<Fill> done = std::move(fill);
    finishFill(*target, panel, *done);
}

void SearchFilterEditorController::completeFill() {
    if (!fill)
        return;
    Editor* target = editor.get();
    SearchFilter* panel = filter.get();
    const std::shared_ptr<Project> project = fill->project.lock();
    if (!target || !panel || !project || project != Project::getActiveProject()) {
        dropFill();
        return;
    }
    const ScopedCursor busy(nullptr, this);
    fillTimer->Stop();
    handOver(*fill, *target, [] { return true; });
    const std::unique_ptr<Fill> done = std::move(fill);
    finishFill(*target, panel, *done);
}

void SearchFilterEditorController::finishFill(Editor& target, SearchFilter* panel,
                                              const Fill& job) {
    // Counted again over what the editor holds now.
    target.getModel().setSearchString(job.term, job.searchMode);
    // The memo switch first, so that the blocks are laid out once, as they are shown: those in
    // the window now, the others (a whole project's hits may cover most of its text) by the
    // idle layout while the results can already be read.
    target.getModel().updateShowMemosVisibleFirst();
    if (panel) {
        panel->setPassageCount(
            static_cast<int>(Block::getPassagesFrom(target.getModel().getStartBlock()).size()));
        panel->refreshAutoCodeButton();
    }
}

void SearchFilterEditorController::showStopped(Editor* target, SearchFilter* panel) {
    if (!target)
        return;
    const wxWeakRef<Editor> shownIn(target);
    const wxWeakRef<SearchFilter> countedBy(panel);
    // Only while these results stand: not after a later search or reset, nor after the
    // controller went.
    const std::weak_ptr<int> current = generation;
    const int results = *generation;
    if (panel)
        panel->setPassageCount(
            static_cast<int>(Block::getPassagesFrom(target->getModel().getStartBlock()).size()));
    target->CallAfter([shownIn, countedBy, current, results] {
        const std::shared_ptr<int> now = current.lock();
        if (!shownIn || !now || *now != results)
            return;
        // What the window shows is laid out now, the rest by the idle layout.
        shownIn->getModel().updateShowMemosVisibleFirst();
        if (countedBy && countedBy->getPassageCount() >= 0) {
            countedBy->setPassageCount(static_cast<int>(
                Block::getPassagesFrom(shownIn->getModel().getStartBlock()).size()));
            countedBy->refreshAutoCodeButton();
        }
    });
}

void SearchFilterEditorController::dropFill() {
    fill.reset();
    if (fillTimer)
        fillTimer->Stop();
}

bool SearchFilterEditorController::SearchedDocument::operator==(
    const SearchedDocument& other) const {
    return !document.owner_before(other.document) && !other.document.owner_before(document) &&
           range == other.range && length == other.length && fingerprint == other.fingerprint;
}

SearchFilterEditorController::HitGroups SearchFilterEditorController::findHits(
    const kastr& term, int mode, std::vector<SearchedDocument> searched, bool keepEmptyGroups) {
    // The fingerprint reads each content once, far less than a search of it costs.
    std::vector<std::shared_ptr<Document>> documents;
    documents.reserve(searched.size());
    for (SearchedDocument& entry : searched) {
        documents.push_back(entry.document.lock());
        if (const std::shared_ptr<Document>& document = documents.back()) {
            const kastr& content = document->getContent();
            entry.length = content.size();
            entry.fingerprint = std::hash<std::u16string_view>()(content);
        }
    }
    HitGroups groups;
    if (lastHits && lastHits->term == term && lastHits->mode == mode &&
        lastHits->keepEmptyGroups == keepEmptyGroups && lastHits->searched == searched) {
        for (const auto& [weak, hits] : lastHits->groups) {
            std::shared_ptr<Document> document = weak.lock();
            if (!document) {
                groups.clear();
                break;
            }
            groups.emplace_back(std::move(document), hits);
        }
        if (groups.size() == lastHits->groups.size())
            return groups;
        groups.clear();
    }
    lastHits.reset();
    for (std::size_t i = 0; i < searched.size(); ++i) {
        const std::shared_ptr<Document>& document = documents[i];
        if (!document)
            continue;
        if (onFindForTests)
            onFindForTests();
        const Range& range = searched[i].range;
        FindResult hits = range == Range::NULL_RANGE ? document->find(term, mode)
                                                     : document->find(term, range, mode);
        if (keepEmptyGroups || !hits.empty())
            groups.emplace_back(document, std::move(hits));
    }
    auto found = std::make_unique<FoundHits>();
    found->term = term;
    found->mode = mode;
    found->keepEmptyGroups = keepEmptyGroups;
    found->searched = std::move(searched);
    for (const auto& [document, hits] : groups)
        found->groups.emplace_back(document, hits);
    lastHits = std::move(found);
    return groups;
}

SlotResult SearchFilterEditorController::onAbortSearch(SearchFilterActionSlotData) {
    searching = false;
    return SlotResult::NEXT_SLOT;
}

SlotResult SearchFilterEditorController::onResetSearch(SearchFilterActionSlotData) {
    resultsAutocoded = false;
    dropFill();
    ++*generation;
    if (searching) {
        // Emptied once the fill has stopped, never under it.
        searching = false;
        resetPending = true;
        return SlotResult::NEXT_SLOT;
    }
    if (Editor* target = editor.get())
        target->clear();
    return SlotResult::NEXT_SLOT;
}

void SearchFilterEditorController::stopAndReset() {
    SearchFilter* panel = filter.get();
    if (!panel)
        return;
    if (searching) {
        panel->setAborted(true);
        searching = false;
        resetPending = true;
        return;
    }
    panel->resetSearch();
}

SlotResult SearchFilterEditorController::onDataChanged(SearchFilterActionSlotData) {
    stopAndReset();
    return SlotResult::NEXT_SLOT;
}

SlotResult SearchFilterEditorController::onFilterChanged(FilterActionSlotData) {
    stopAndReset();
    return SlotResult::NEXT_SLOT;
}

// --- the collection ----------------------------------------------------------------------------

std::vector<std::shared_ptr<Memoable>>
SearchFilterEditorController::createFilterItems(const std::vector<std::weak_ptr<Memoable>>& left,
                                                const std::vector<std::weak_ptr<Code>>& codes) {
    std::vector<std::shared_ptr<Memoable>> items;
    for (const std::shared_ptr<Code>& code : liveCodes(codes))
        items.push_back(code);
    for (const std::shared_ptr<Memoable>& item : liveItems(left)) {
        if (std::dynamic_pointer_cast<Text>(item)) {
            items.push_back(item);
        } else if (auto group = std::dynamic_pointer_cast<Group>(item)) {
            for (const std::shared_ptr<Text>& text : group->getTextContent())
                if (documentExists(text.get()))
                    items.push_back(text);
            items.push_back(group);
            for (const auto& member : group->getMember())
                if (auto dialog = std::dynamic_pointer_cast<AIDialog>(member.lock()))
                    items.push_back(dialog);
        } else if (auto dialog = std::dynamic_pointer_cast<AIDialog>(item)) {
            if (dialog->getOriginal())
                items.push_back(dialog->getOriginal());
            if (dialog->getDialogText())
                items.push_back(dialog->getDialogText());
            items.push_back(dialog);
        }
    }
    return items;
}

std::vector<SearchFilterEditorController::SearchItem>
SearchFilterEditorController::collectDocumentRangesToSearch(
    const std::vector<std::shared_ptr<Memoable>>& items, const std::shared_ptr<Project>& project) {
    std::vector<SearchItem> pairs;
    for (const std::shared_ptr<Memoable>& item : items) {
        if (!item)
            continue;
        if (auto text = std::dynamic_pointer_cast<Text>(item)) {
            pairs.emplace_back(text, Range::NULL_RANGE);
            for (const std::shared_ptr<Comment>& comment : PassageRegistry::getComments(text.get()))
                for (const std::shared_ptr<Memo>& memo : comment->getMemos())
                    if (memo)
                        pairs.emplace_back(memo, Range::NULL_RANGE);
        } else if (auto code = std::dynamic_pointer_cast<Code>(item)) {
            if (code->matchesExactType(DataItemType::AllMemoCode)) {
                for (const std::shared_ptr<Comment>& comment :
                     PassageRegistry::getComments(project)) {
                    if (std::shared_ptr<Document> document = comment->getDocument())
                        pairs.emplace_back(document, comment->getRange());
                    addWholeMemos(pairs, *comment, exactMemos());
                }
            } else if (code->matchesExactType(DataItemType::AllAIMemoCode)) {
                for (const std::shared_ptr<Comment>& comment : PassageRegistry::getComments(
                         project, TypeFilter<PassageType>::exact(PassageType::AIComment))) {
                    if (std::shared_ptr<Document> document = comment->getDocument())
                        pairs.emplace_back(document, comment->getRange());
                    addWholeMemos(pairs, *comment, exactImpulses());
                }
            } else {
                for (const std::shared_ptr<Coding>& coding :
                     PassageRegistry::getCodings(code.get()))
                    if (std::shared_ptr<Document> document = coding->getDocument())
                        pairs.emplace_back(document, coding->getRange());
            }
        }
        addWholeMemos(pairs, *item, ownMemos());
    }

    // A document searched whole covers every range of it: its first whole pair stays alone.
    std::unordered_set<const Document*> whole;
    for (const SearchItem& pair : pairs)
        if (pair.second == Range::NULL_RANGE)
            whole.insert(pair.first.get());
    std::unordered_set<const Document*> kept;
    std::vector<SearchItem> result;
    result.reserve(pairs.size());
    for (SearchItem& pair : pairs) {
        const Document* document = pair.first.get();
        if (!documentExists(document))
            continue;
        if (whole.contains(document)) {
            if (pair.second != Range::NULL_RANGE || !kept.insert(document).second)
                continue;
        }
        result.push_back(std::move(pair));
    }
    return result;
}

std::vector<std::shared_ptr<Document>>
SearchFilterEditorController::collectProjectDocumentsToSearch(
    const std::shared_ptr<Project>& project) {
    std::vector<std::shared_ptr<Document>> documents;
    if (!project)
        return documents;
    std::unordered_set<const Document*> listed;
    const auto add = [&](const std::shared_ptr<Document>& document) {
        if (document && listed.insert(document.get()).second)
            documents.push_back(document);
    };
    for (const std::shared_ptr<Document>& document : DocumentRegistry::getAllDocuments(project))
        add(document);
    for (const std::shared_ptr<AIDialog>& dialog : AIDialogRegistry::registeredItems(project)) {
        add(dialog->getOriginal());
        add(dialog->getDialogText());
    }
    for (const std::shared_ptr<MetaInfo>& info : MetaInfoRegistry::registeredItems(project))
        if (auto ai = std::dynamic_pointer_cast<AIMetaInfo>(info))
            add(ai->getPromptText());
    return documents;
}

std::vector<std::shared_ptr<DataItem>>
SearchFilterEditorController::createSortOrder(const std::vector<std::weak_ptr<Memoable>>& left,
                                              const std::vector<std::weak_ptr<Code>>& codes,
                                              const std::shared_ptr<Project>& project) {
    std::vector<std::shared_ptr<DataItem>> order =
        PassageOrder::createDisplayOrder(liveItems(left), liveCodes(codes), project);
    std::reverse(order.begin(), order.end());
    return order;
}

std::vector<SearchFilterEditorController::SearchItem> SearchFilterEditorController::orderForFill(
    const HitGroups& groups, const std::vector<std::shared_ptr<DataItem>>& sortOrder) {
    const PassageOrder order(
        std::vector<std::shared_ptr<DataItem>>(sortOrder.rbegin(), sortOrder.rend()));
    // The sort keys of the hits: one look-up per document, the hit's start beside it.
    struct Key {
        PassageIndex index;
        std::uint32_t group;
        std::uint32_t hit;
    };
    std::vector<Key> keys;
    std::size_t total = 0;
    for (const auto& group : groups)
        total += group.second.size();
    keys.reserve(total);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& [document, hits] = groups[g];
        if (hits.empty() || !document)
            continue;
        PassageIndex index =
            order.getPassageIndex(std::make_shared<DocRange>(document, hits.front()));
        for (std::size_t h = 0; h < hits.size(); ++h) {
            index.position = hits[h].getStart();
            keys.push_back({index, static_cast<std::uint32_t>(g), static_cast<std::uint32_t>(h)});
        }
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.index < b.index; });
    // The editor puts a document it does not show yet in front of all others when the hits
    // come in the sort order: the documents that stand by their own blocks go in the reverse
    // order of their first hits, each with its hits in order; the memos of an owner after.
    std::unordered_map<const Document*, std::size_t> runOf;
    std::vector<std::vector<const Key*>> runs;
    std::vector<const Key*> ownerPlaced;
    for (const Key& key : keys) {
        const Document* document = groups[key.group].first.get();
        const auto* memo = dynamic_cast<const Memo*>(document);
        if (memo && memo->getOwner().lock()) {
            ownerPlaced.push_back(&key);
            continue;
        }
        const auto [at, added] = runOf.try_emplace(document, runs.size());
        if (added)
            runs.emplace_back();
        runs[at->second].push_back(&key);
    }
    std::vector<SearchItem> result;
    result.reserve(keys.size());
    const auto take = [&](const Key* key) {
        result.emplace_back(groups[key->group].first, groups[key->group].second[key->hit]);
    };
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        for (const Key* key : *run)
            take(key);
    for (const Key* key : ownerPlaced)
        take(key);
    return result;
}

void SearchFilterEditorController::setContentToEditor(
    Editor* editor, std::vector<std::shared_ptr<DocRange>> passages,
    const std::vector<std::shared_ptr<DataItem>>& sortOrder, SearchFilterResultMode mode,
    int wordRange, const ProgressFunction& progress) {
    const wxWeakRef<Editor> target(editor);
    if (!target)
        return;
    // The editor puts the blocks of a document it does not show yet in front of all others and
    // keeps those of one document in position order: handed over in the reverse of the sort
    // order, the documents stand on the screen in the sort order.
    const PassageOrder order(
        std::vector<std::shared_ptr<DataItem>>(sortOrder.rbegin(), sortOrder.rend()));
    std::stable_sort(passages.begin(), passages.end(),
                     [&order](const std::shared_ptr<DocRange>& a,
                              const std::shared_ptr<DocRange>& b) { return order(a, b); });
    // Added in batches: the editor finds the chain's end and a document's last block once per
    // batch (a walk over the blocks it holds), not per hit. A batch holds at least an eighth of
    // what was added before it, so that those walks cost about as much as the adding itself
    // however many hits there are, and at most that eighth, so that a batch is added quickly
    // whenever it comes (the progress function runs between the passages, not inside a batch).
    constexpr std::size_t LEAST_BATCH = 50;
    EditorData batch;
    batch.reserve(LEAST_BATCH);
    std::size_t added = 0;
    const auto flush = [&] {
        if (target && !batch.empty())
            target->getModel().addTexts(batch);
        added += batch.size();
        batch.clear();
    };
    for (const std::shared_ptr<DocRange>& passage : passages) {
        if (progress && !progress())
            break;
        // The yields of the progress function may have let the editor go.
        if (!target)
            return;
        if (onFillForTests)
            onFillForTests();
        const std::shared_ptr<Document> document = passage->getDocument();
        if (!document)
            continue;
        const Range range = widened(*document, passage->getRange(), mode, wordRange);
        // A range of no length would stand for the whole document.
        if (range.getLength() < 1)
            continue;
        batch.emplace_back(document, range);
        if (batch.size() >= std::max<std::size_t>(LEAST_BATCH, added / 8))
            flush();
    }
    flush();
}

// --- the auto-coding ---------------------------------------------------------------------------

kastr SearchFilterEditorController::createMemoText(const SearchFilterData& data, int wordRange) {
    wxString term = uiText("SEARCH_TERM") + ": " + data.searchTerm;
    if (data.caseSensitive || data.wholeWord) {
        term += "(";
        if (data.caseSensitive)
            term += uiText("CASE_SENSE");
        if (data.caseSensitive && data.wholeWord)
            term += ", ";
        if (data.wholeWord)
            term += uiText("WHOLE_WORD");
        term += ")";
    }
    wxString range = uiText("SEARCH_RANGE") + ": ";
    const std::vector<std::weak_ptr<Text>> texts = data.getTexts();
    const std::vector<std::weak_ptr<Code>> codes = data.getCodes(false);
    for (const auto& entry : texts)
        if (std::shared_ptr<Text> text = entry.lock(); text && documentExists(text.get()))
            range += Converter::kastr2wxstr(text->getTitle()) + "; ";
    for (const std::shared_ptr<Code>& code : liveCodes(codes))
        range += Converter::kastr2wxstr(code->getPath()) + "; ";
    if (texts.empty() && codes.empty())
        range += uiText("WHOLE_PROJECT");
    wxString view = uiText("VIEW_AS") + ": ";
    switch (data.resultMode) {
    case SearchFilterResultMode::WORD:
        view += uiText("WORD");
        break;
    case SearchFilterResultMode::WORD_COUNT:
        view += wxString::Format(uiText("WORD_COUNT"), wordRange);
        break;
    case SearchFilterResultMode::PARAGRAPH:
        view += uiText("PARAGRAPH");
        break;
    }
    return Converter::wxstr2kastr(term + "\n" + range + "\n" + view);
}

int SearchFilterEditorController::wordRangeFromPreferences() {
    if (!mainPrefs)
        return 10;
    long value = 0;
    if (!mainPrefs->GetPref(PREFID_SEARCHRESULT_WORDRANGE).Trim().Trim(false).ToLong(&value) ||
        value < 0 || value > 100000)
        return 0;
    return static_cast<int>(value);
}

SlotResult SearchFilterEditorController::onAutocode(SearchFilterActionSlotData) {
    autocode();
    return SlotResult::NEXT_SLOT;
}

std::shared_ptr<Code> SearchFilterEditorController::autocode() {
    SearchFilter* panel = filter.get();
    Editor* target = editor.get();
    const std::shared_ptr<Project> project = Project::getActiveProject();
    lastSkipped = 0;
    if (!panel || !target || !project || !project->getRootCode() || searching)
        return nullptr;
    const SearchFilterData data = panel->getData();
    const kastr name = Converter::wxstr2kastr(data.searchTerm);
    const std::shared_ptr<Code> root = project->getRootCode();
    // What the editor shows now is what gets coded, read before any command changes it.
    const std::vector<std::pair<std::shared_ptr<Document>, Range>> shown =
        Block::getPassagesFrom(target->getModel().getStartBlock());

    // One undo step, also when a step fails; the lock ends however the action ends.
    const ScopedMainWindowLock lock;
    const ScopedCursor busy(nullptr, this);
    Command* start = Command::execute(
        ContextCommand::createStartCommand(UNDO_CONTEXT_AUTOCODE_SEARCH_RESULTS, project));
    if (!start)
        return nullptr;
    struct EndContext {
        Command* start;
        std::shared_ptr<Project> project;
        ~EndContext() {
            start->executeAndBundleWith(
                ContextCommand::createEndCommand(UNDO_CONTEXT_AUTOCODE_SEARCH_RESULTS, project));
        }
    } end{start, project};

    const bool atBottom = mainPrefs && mainPrefs->GetPrefInt(PREFID_CODEMANAGER_INSERT_BOTTOM) != 0;
    start->executeAndBundleWith(
        CodeCommand::createNewCodeCommand(name, root, atBottom ? root->getChildCount() : 0));
    const std::shared_ptr<Code> code = CodeRegistry::getRecent();
    if (!code)
        return nullptr;
    start->executeAndBundleWith(
        CodeCommand::createChangeCodeColorCommand(code, CODE_CLRS[AUTOCODE_COLOUR_INDEX], false));
    start->executeAndBundleWith(DocumentCommand::createNewMemoCommand(
        code, createMemoText(data, wordRangeFromPreferences()), {0}));

    // Ranges an AI answer is being written into stay as they are: coding them would change
    // text the assistant still writes.
    for (const auto& [document, range] : shown) {
        if (!document || range.getLength() <= 0 || !documentExists(document.get()))
            continue;
        if (DataLockRegistry::getInstance().testLock(CodingRangeLock(document->getId(), range))) {
            ++lastSkipped;
            continue;
        }
        CommandChain chain(start);
        std::shared_ptr<Coding> made;
        PassageCommand::chainNewCoding(chain, document, range, code, made);
        chain.execute();
    }
    if (lastSkipped > 0)
        StatusDisplay::get().setStatusText(
            wxString::Format(uiText("AUTOCODE_SKIPPED_LOCKED"), lastSkipped), 5000, -1);
    resultsAutocoded = true;
    return code;
}

void SearchFilterEditorController::onCommandEvent(CommandEvent* event) {
    if (!event)
        return;
    // A change of the project during a fill: the passages still to come may no longer be
    // where they were found, so the fill stops with what it shows.
    if (fill && (event->getEventType() == CommandEventType::BEFORE_EXECUTE ||
                 event->getEventType() == CommandEventType::UNDONE ||
                 event->getEventType() == CommandEventType::REDONE)) {
        dropFill();
        if (SearchFilter* panel = filter.get())
            panel->setAborted(true);
        showStopped(editor.get(), filter.get());
    }
    const int context = CommandRegistry::getContext(Project::getActiveProject());
    switch (event->getEventType()) {
    case CommandEventType::UNDONE:
        if (context == UNDO_CONTEXT_AUTOCODE_SEARCH_RESULTS)
            autocodeUndone = true;
        break;
    case CommandEventType::REDONE:
        if (context == UNDO_CONTEXT_AUTOCODE_SEARCH_RESULTS)
            autocodeRedone = true;
        break;
    case CommandEventType::CONTEXT_END: {
        SearchFilter* panel = filter.get();
        if (!resultsAutocoded || !panel)
            break;
        if (autocodeUndone) {
            panel->refreshAutoCodeButton();
            autocodeUndone = false;
        }
        if (autocodeRedone) {
            panel->hideAutoCodeButton();
            autocodeRedone = false;
        }
        break;
    }
    default:
        break;
    }
}
