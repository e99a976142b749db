#pragma once

#include "analysis/FilterHubs.h"
#include "commands/CommandEvent.h"
#include "filters/SearchFilterActionObserveable.h"
#include "utils/EnumNames.h"
#include "utils/ObserverRegistration.h"
#include "utils/Range.h"
#include "utils/SignalHub.h"
#include "utils/kastr.h"

#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Code;
class DataItem;
class DocRange;
class Document;
class Editor;
class Memoable;
class Project;
class SearchFilter;
class SearchFilterData;
class wxEventLoopBase;

/// Runs the search of the search view: on START_SEARCH it collects what the filter's scope
/// names (the whole project when it names nothing), searches it with `Document::find`, shows
/// every hit in the result editor as a passage (the hit alone, with words around it, or its
/// paragraphs) and reports the counts to the panel. On AUTOCODE it codes every passage the
/// editor shows with a new code named after the term, in one undo step; ranges an AI answer is
/// being written into are left and counted in the status line.
///
/// The search finds every hit and sets the total first; then the fill hands the passages to the
/// editor in the order they stand on the screen, the first `FIRST_SLICE` of them before the
/// search returns and the rest in slices of about `SLICE_MILLIS` from a timer, each followed by
/// the layout of what the window shows, so that the window paints as the result grows and
/// takes input between the slices. Escape held, the panel's abort, a change of the term, an
/// option or the scope, a new search, a command and the end of the project end a fill; a
/// slice that falls into a nested event loop or an open undo context waits for its end.
///
/// The editor and the panel are not owned and are held weakly; the connections to the panel
/// and the command registration end with the controller. GUI thread only.
class SearchFilterEditorController : public CommandObserver {
public:
    /// A document and the range of it to search; `Range::NULL_RANGE` is the whole document.
    using SearchItem = std::pair<std::shared_ptr<Document>, Range>;
    /// Called before each passage is put into the editor; false stops the fill.
    using ProgressFunction = std::function<bool()>;

    /// The result editor's style on every search.
    static constexpr int RESULT_EDITOR_STYLE = 5932;
    /// The palette index of a new search code's colour (239, 124, 0).
    static constexpr int AUTOCODE_COLOUR_INDEX = 13;
    /// How many passages the search hands to the editor before it returns.
    static constexpr int FIRST_SLICE = 1000;
    /// How long one later slice of a fill hands passages over.
    static constexpr int SLICE_MILLIS = 30;

    SearchFilterEditorController();
    ~SearchFilterEditorController() override;
    SearchFilterEditorController(const SearchFilterEditorController&) = delete;
    SearchFilterEditorController& operator=(const SearchFilterEditorController&) = delete;

    void setEditor(Editor* editor);
    /// Connects START_SEARCH, AUTOCODE, ABORT_SEARCH, RESET_SEARCH, DATA_CHANGED and the panel's
    /// FILTER_CHANGED; a previous panel's connections end.
    void setSearchFilter(SearchFilter* filter);

    /// The search. NEXT_SLOT when it ran to its end, BREAK_HANDLING when it was stopped, so
    /// later slots of START_SEARCH do not run after an abort. An exception leaves it with the
    /// busy cursor reset and the progress display ended.
    SlotResult onStartSearch(SearchFilterActionSlotData data);
    SlotResult onAbortSearch(SearchFilterActionSlotData data);
    /// Empties the editor; during a fill only once the fill has stopped.
    SlotResult onResetSearch(SearchFilterActionSlotData data);
    /// Any change of term, options or scope resets the panel's search; during a fill the fill
    /// stops first.
    SlotResult onDataChanged(SearchFilterActionSlotData data);
    SlotResult onFilterChanged(FilterActionSlotData data);
    SlotResult onAutocode(SearchFilterActionSlotData data);
    /// Brings the auto-code button back when the auto-coding is undone and hides it on redo,
    /// while the shown results are the auto-coded ones.
    void onCommandEvent(CommandEvent* event) override;

    /// The auto-coding of the passages the editor shows. The new code; null when nothing ran.
    std::shared_ptr<Code> autocode();
    /// How many passages the last auto-coding left because an AI answer is written into them.
    int getLastSkippedCount() const { return lastSkipped; }
    bool isSearching() const { return searching; }
    /// Whether passages of the last search are still to be handed to the editor.
    bool isFilling() const { return fill != nullptr; }
    /// A fill in progress hands every passage still to come to the editor now and ends as a
    /// fill that ran to its end, so that what reads the editor's blocks next (an export) reads
    /// the whole result. A fill whose project is no longer the active one is dropped; nothing
    /// without a fill.
    void completeFill();
    bool areResultsAutocoded() const { return resultsAutocoded; }

    /// Called once per passage of a fill before it is added (a test makes a fill fail there).
    static std::function<void()> onFillForTests;
    /// Called for each document or range a search reads; the tests count them.
    static std::function<void()> onFindForTests;

    // --- the collection (reads only its arguments and the registries) --------------------------

    /// The codes that still exist, then per left item that still exists: a text itself; a
    /// group its texts, itself, its AI dialogs; an AI dialog its two documents and itself.
    static std::vector<std::shared_ptr<Memoable>>
    createFilterItems(const std::vector<std::weak_ptr<Memoable>>& leftItems,
                      const std::vector<std::weak_ptr<Code>>& codes);
    /// What the filter items name, in order: a text whole with the memos of its comments; a
    /// code its codings; the memo pseudo-codes their comments with their memos; every item its
    /// own memos. A document searched whole is searched once and none of its ranges besides.
    static std::vector<SearchItem>
    collectDocumentRangesToSearch(const std::vector<std::shared_ptr<Memoable>>& items,
                                  const std::shared_ptr<Project>& project);
    /// Every document of the project, then the two documents of each AI dialog and the prompt
    /// text of each AI meta information not yet listed; each once.
    static std::vector<std::shared_ptr<Document>>
    collectProjectDocumentsToSearch(const std::shared_ptr<Project>& project);
    /// The display order of the items and codes that still exist, reversed: the passages of
    /// the item selected last come first.
    static std::vector<std::shared_ptr<DataItem>>
    createSortOrder(const std::vector<std::weak_ptr<Memoable>>& leftItems,
                    const std::vector<std::weak_ptr<Code>>& codes,
                    const std::shared_ptr<Project>& project);
    /// Hits of documents in the order found, with the documents.
    using HitGroups = std::vector<std::pair<std::shared_ptr<Document>, std::vector<Range>>>;
    /// The hits in the order a fill hands them to the editor with `EditorModel::appendTexts`:
    /// first the documents that stand by their own blocks, in the order they stand on the
    /// screen (the reverse of the sort order), each in position order; then the hits in memos
    /// with an owner, in the sort order. The editor then holds what `setContentToEditor` gives
    /// for the same hits.
    static std::vector<SearchItem>
    orderForFill(const HitGroups& groups, const std::vector<std::shared_ptr<DataItem>>& sortOrder);
    /// Adds the passages, each widened by the result mode, so that the editor shows their
    /// documents in the sort order and each document's passages by position; stops when the
    /// progress function returns false (the passages before stay). Does not render.
    static void setContentToEditor(Editor* editor, std::vector<std::shared_ptr<DocRange>> passages,
                                   const std::vector<std::shared_ptr<DataItem>>& sortOrder,
                                   SearchFilterResultMode mode, int wordRange,
                                   const ProgressFunction& progress);
    /// The memo of a new search code: the term with its options, the range, the result mode;
    /// three lines.
    static kastr createMemoText(const SearchFilterData& data, int wordRange);
    /// SEARCHRESULT_WORDRANGE as a number; 0 when it is none.
    static int wordRangeFromPreferences();

private:
    /// Stops a running fill (the panel marked aborted) and resets once it has stopped.
    void stopAndReset();

    /// A document searched (over a range, or whole for `Range::NULL_RANGE`) and the length and
    /// a fingerprint of its content when it was searched.
    struct SearchedDocument {
        std::weak_ptr<Document> document;
        Range range;
        std::size_t length = 0;
        std::size_t fingerprint = 0;
        bool operator==(const SearchedDocument& other) const;
    };
    /// The hits of the searched documents, in their order: those of the last search when the
    /// term, the options and the searched documents with their ranges and contents are the
    /// same (a change of the result display only), else found anew and kept for the next.
    HitGroups findHits(const kastr& term, int mode, std::vector<SearchedDocument> searched,
                       bool keepEmptyGroups);

    /// The last search's hits and what they were found in.
    struct FoundHits {
        kastr term;
        int mode = 0;
        bool keepEmptyGroups = false;
        std::vector<SearchedDocument> searched;
        std::vector<std::pair<std::weak_ptr<Document>, std::vector<Range>>> groups;
    };
    std::unique_ptr<FoundHits> lastHits;

    /// A fill that goes on in slices after the search returned.
    struct Fill {
        std::weak_ptr<Project> project;
        /// The event loop active when the search ran (compared only, never used).
        const wxEventLoopBase* loop = nullptr;
        std::vector<SearchItem> passages;
        std::size_t next = 0;
        SearchFilterResultMode mode{};
        int wordRange = 0;
        kastr term;
        int searchMode = 0;
    };
    /// Hands the fill's next passages to the editor while `goOn` allows.
    static void handOver(Fill& job, Editor& target, const std::function<bool()>& goOn);
    /// The next slice of the fill, from its timer.
    void continueFill();
    /// The end of a fill that handed every passage over.
    void finishFill(Editor& target, SearchFilter* panel, const Fill& job);
    /// A fill stopped before its end: what it showed is counted, laid out as it is shown (the
    /// window first) and counted again from the event loop.
    void showStopped(Editor* target, SearchFilter* panel);
    /// Ends a fill in progress without a trace.
    void dropFill();
    std::unique_ptr<Fill> fill;
    class FillTimer;
    std::unique_ptr<FillTimer> fillTimer;

    wxWeakRef<Editor> editor;
    wxWeakRef<SearchFilter> filter;
    bool searching = false;
    bool autocodeUndone = false;
    bool autocodeRedone = false;
    bool resultsAutocoded = false;
    /// A reset asked for during a fill, run once the fill has stopped.
    bool resetPending = false;
    int lastSkipped = 0;
    /// Counts the searches and resets; what a stopped search leaves to the event loop checks it.
    std::shared_ptr<int> generation = std::make_shared<int>(0);
    ScopedConnections filterConnections;
    ObserverRegistrations registrations;
};
