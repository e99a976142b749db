#pragma once

#include "analysis/SummaryFilterData.h"
#include "commands/CommandEvent.h"
#include "data/DataItem.h"
#include "data/DocumentRegistryObserver.h"
#include "data/PassageRegistryObserver.h"
#include "utils/ObserverRegistration.h"
#include "utils/Range.h"
#include "utils/SignalHub.h"

#include <wx/weakref.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Editor;
class MediaPlayer;
class Passage;
class PassageEvent;
class SummaryFilter;
struct EditorActionSlotData;
struct FilterActionSlotData;

/// Fills the summary view's editor with what `SummaryContentCollector` gathers for the summary
/// filter's item, and keeps it current. A change of the filter rebuilds at once, also inside an
/// undo context; a change in the project that concerns the shown item only marks a rebuild,
/// which runs after the outermost command or at the end of the undo context while the filter
/// is active, else when the filter is activated. The content is never patched: every reaction
/// is a full rebuild.
///
/// A filter change that repeats the build just done (the filter announces one change of its
/// selection twice) is skipped: same item and toggles, the passage registry's listed version
/// unchanged, and no command event or passage change in between.
///
/// The editor, filter and player are not owned; the registrations and connections end with the
/// controller. GUI thread only.
class SummaryFilterEditorController : public PassageRegistryObserver,
                                      public CommandObserver,
                                      public DocumentRegistryObserver {
public:
    SummaryFilterEditorController();
    ~SummaryFilterEditorController() override;
    SummaryFilterEditorController(const SummaryFilterEditorController&) = delete;
    SummaryFilterEditorController& operator=(const SummaryFilterEditorController&) = delete;

    void setMediaPlayer(MediaPlayer* player) { mediaPlayer = player; }
    /// Connects the editor's ALL_MEMOS_HIDDEN.
    void setEditor(Editor* editor);
    /// Connects the filter's FILTER_CHANGED and ACTIVATE.
    void setSummaryFilter(SummaryFilter* filter);

    /// Rebuilds the editor from the filter's data. Buffered: the old content stays shown while
    /// the new blocks are collected, then they are swapped in; else the editor is cleared first.
    /// The busy cursor and the main-window lock end with the build, however it ends.
    void buildEditorContent(bool buffered);

    /// The display order: the filter's texts and groups in the active project.
    static std::vector<std::shared_ptr<DataItem>> createSortOrder(const SummaryFilterData& data);

    // --- relevance ------------------------------------------------------------------------------

    /// A coding the summary of the data's item shows with the codings toggle on.
    static bool isPassageCodingRelevant(const Passage* passage, const SummaryFilterData& data);
    /// A comment of the shown item (for a code: one over a coding of it).
    static bool isCommentInScope(const Passage* passage, const SummaryFilterData& data);
    static bool isPassageMemoRelevant(const Passage* passage, const SummaryFilterData& data);
    /// Whether the update can change the summary: a memo-list change of a comment in scope
    /// while memos or codings are on, a range change of a relevant passage.
    static bool updateNeedsRebuild(const PassageEvent& event, const SummaryFilterData& data);
    bool isPassageCodingRelevant(const Passage* passage) const;
    bool isCommentInScope(const Passage* passage) const;
    bool isPassageMemoRelevant(const Passage* passage) const;

    // --- signals and hooks ----------------------------------------------------------------------

    SlotResult onFilterChange(FilterActionSlotData data);
    SlotResult onFilterActivate(FilterActionSlotData data);
    SlotResult onAllMemosHidden(EditorActionSlotData data);

    void afterInsertPassage(Passage* passage) override;
    void beforeUpdatePassage(const PassageEvent& event) override;
    void afterUpdatePassage(const PassageEvent& event) override;
    /// A content edit moves passages together without changing a length or a memo list: a move
    /// never changes what the summary shows, so it is judged once and marks nothing.
    void beforeMovePassages(const PassageMove& move) override;
    void afterMovePassages(const PassageMove& move) override;
    void beforeDeletePassage(Passage* passage) override;
    void afterDeletePassage(const void* passage) override;
    void onCommandEvent(CommandEvent* event) override;
    /// A memo given to or taken from a comment in scope changes the comment's memo list
    /// without a passage notice: it marks a rebuild as a memo-list change does.
    void afterCreateDocument(Document* document) override;
    void beforeDeleteDocument(Document* document) override;
    void afterUpdateDocument(const DocumentChangeEvent& event) override;

    /// How many builds ran and whether one is pending (tests and diagnostics).
    int getBuildCount() const { return buildCount; }
    bool isRebuildPending() const { return rebuildPending; }
    /// Called by every build once the main window is locked (a test makes a build fail there).
    static std::function<void()> onBuildForTests;

private:
    SummaryFilterData filterData() const;
    bool filterActive() const;
    /// What a build was made from, to recognise a repeated filter change.
    struct BuildKey {
        const void* item = nullptr;
        bool memos = false, codings = false, comments = false;
        std::uint64_t listedVersion = 0;
        bool operator==(const BuildKey&) const = default;
    };
    static BuildKey keyOf(const SummaryFilterData& data);
    /// The document is a memo of a comment whose memo list the summary shows.
    bool isMemoOfCommentInScope(const Document* document) const;

    wxWeakRef<SummaryFilter> filter;
    wxWeakRef<Editor> editor;
    MediaPlayer* mediaPlayer = nullptr;
    bool rebuildPending = false;
    const Passage* pendingDeletion = nullptr;
    Range pendingUpdateRange = Range::NULL_RANGE;
    const Passage* pendingUpdate = nullptr;
    /// The key of the last unbuffered filter build while nothing has happened since.
    std::optional<BuildKey> lastFilterBuild;
    int buildCount = 0;
    ScopedConnections filterConnections;
    ScopedConnections editorConnections;
    ObserverRegistrations registrations;
};
