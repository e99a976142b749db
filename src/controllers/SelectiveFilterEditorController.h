#pragma once

#include "analysis/FilterData.h"
#include "commands/CommandEvent.h"
#include "data/DocumentRegistryObserver.h"
#include "data/PassageRegistry.h"
#include "data/PassageRegistryObserver.h"
#include "data/TypedObject.h"
#include "editdialogs/CodeEditDlg.h"
#include "utils/EnumNames.h"
#include "utils/ObserverRegistration.h"
#include "utils/Range.h"
#include "utils/SignalHub.h"

#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <vector>

class Code;
class DataItem;
class DocRange;
class Editor;
class MediaPlayer;
class Memoable;
class SelectiveFilter;
class Text;
struct EditorActionSlotData;
struct FilterActionSlotData;
struct SelectiveFilterActionSlotData;

/// Turns one selection of the selection view into the content of its editor: the passages of
/// the chosen codes in the chosen sources (texts, groups, AI dialogs), joined from left to
/// right by the filter's operator, with the memos of comments standing for the memo
/// pseudo-codes, in display order, one block per piece.
///
/// Changes in the registries only mark a rebuild; it runs once after the outermost command, or
/// when an undo context ends, while the filter is active, else when the filter is activated. A
/// change of the filter itself rebuilds at once outside an undo context. Moves of passages
/// behind an edit never rebuild (they change no length); they repaint the editor once when it
/// shows the moved document.
///
/// The editor, filter and player are not owned; the registrations end with the controller.
/// GUI thread only.
class SelectiveFilterEditorController : public DocumentRegistryObserver,
                                        public PassageRegistryObserver,
                                        public CommandObserver {
public:
    using SubPassage = PassageRegistry::SubPassage;
    using Codes = std::vector<std::shared_ptr<Code>>;

    /// The editor style the selection's editor gets on every build.
    static constexpr int SELECTION_EDITOR_STYLE = 6060;

    SelectiveFilterEditorController();
    ~SelectiveFilterEditorController() override;
    SelectiveFilterEditorController(const SelectiveFilterEditorController&) = delete;
    SelectiveFilterEditorController& operator=(const SelectiveFilterEditorController&) = delete;

    void setEditor(Editor* editor);
    void setFilter(SelectiveFilter* filter);
    void setMediaPlayer(MediaPlayer* player) { mediaPlayer = player; }

    /// Rebuilds the editor's content from the filter's data. Buffered: the old content stays
    /// shown while the new blocks are collected, then they are swapped in.
    void buildEditorContent(bool buffered);

    /// How many builds ran and whether one is pending (tests and diagnostics).
    int getBuildCount() const { return buildCount; }
    /// Called by every build once the main window is locked (a test makes a build fail there).
    static std::function<void()> onBuildForTests;
    bool isRebuildPending() const { return rebuildPending; }

    // --- the collection (reads only its arguments and the registries) --------------------------

    /// The pieces of one text: without codes every connected coding; with codes the pieces of
    /// each code (subcodes joined by OR) joined from left to right by the operator. Then a
    /// document covered whole by a piece is shown once, as its first covering piece.
    static std::vector<SubPassage> collectPassagesForText(const std::shared_ptr<Text>& text,
                                                          const Codes& codes, CodeFilterOperator op,
                                                          bool withSubcodes);
    /// One range over the whole memo for each memo of the text's comments that the filter
    /// passes, comment by comment.
    static std::vector<std::shared_ptr<DocRange>>
    collectMemoDocuments(const std::shared_ptr<Text>& text, const TypeFilter<DataItemType>& filter);
    /// The entities whose own memos are searched: each group with the AI dialogs among its
    /// members, each AI dialog; each once, in source order.
    static std::vector<std::shared_ptr<Memoable>>
    collectCommentEntities(const std::vector<std::shared_ptr<Memoable>>& sources);
    /// The pieces of the codings inside the entities' memos (the pseudo-codes give nothing
    /// there).
    static std::vector<SubPassage>
    findCodingsInEntityComments(const std::vector<std::shared_ptr<Memoable>>& entities,
                                const Codes& codes, CodeFilterOperator op, bool withSubcodes);
    /// The pieces of the codings inside the memos of codes and of the two pseudo-codes.
    static std::vector<SubPassage>
    findCodingsInCodeComments(const Codes& codes, CodeFilterOperator op, bool withSubcodes);
    static std::vector<std::shared_ptr<DataItem>> createSortOrder(const FilterData& data);
    /// Keeps, for every document covered whole by a piece, only its first covering piece.
    static std::vector<SubPassage> reduceWholeDocuments(std::vector<SubPassage> pairs);
    /// Fills the editor with the pieces in display order (empty ones left out).
    static void setMultiContent(Editor* editor, const std::vector<SubPassage>& pairs,
                                const std::vector<std::shared_ptr<DataItem>>& displayOrder,
                                bool buffered);

    // --- signals and registry hooks ------------------------------------------------------------

    SlotResult onFilterChange(FilterActionSlotData data);
    SlotResult onFilterActivate(FilterActionSlotData data);
    SlotResult onAllMemosHidden(EditorActionSlotData data);
    SlotResult onPassagesAsCodings(SelectiveFilterActionSlotData data);
    /// "Code passages": a new code (named uniquely among the root's children, first or last
    /// by the preference) with an empty memo, every block of the editor coded with it, all one
    /// undo step; blocks an AI answer is being written into are left and counted in the status
    /// line. Shows the code in its edit dialog, made once. The new code; null when nothing ran.
    std::shared_ptr<Code> codePassages();
    /// The dialog "Code passages" shows its code in; null before the first use.
    CodeEditDlg* getCodeEditDialog() const { return codeEditDialog.get(); }

    /// Whether a change of the passage can alter the selection.
    bool isPassageRelevant(const Passage* passage) const;

    void afterUpdateDocument(const DocumentChangeEvent& event) override;
    void afterInsertPassage(Passage* passage) override;
    void beforeUpdatePassage(const PassageEvent& event) override;
    void afterUpdatePassage(const PassageEvent& event) override;
    void beforeMovePassages(const PassageMove& move) override;
    void afterMovePassages(const PassageMove& move) override;
    void beforeDeletePassage(Passage* passage) override;
    void afterDeletePassage(const void* passage) override;
    void onCommandEvent(CommandEvent* event) override;

private:
    FilterData filterData() const;
    bool filterActive() const;

    SelectiveFilter* filter = nullptr;
    wxWeakRef<Editor> editor;
    MediaPlayer* mediaPlayer = nullptr;
    wxWeakRef<CodeEditDlg> codeEditDialog;
    bool rebuildPending = false;
    const Passage* pendingDeletion = nullptr;
    Range pendingUpdateRange = Range::NULL_RANGE;
    const Passage* pendingUpdate = nullptr;
    int buildCount = 0;
    ScopedConnections filterConnections;
    ScopedConnections editorConnections;
    ObserverRegistrations registrations;
};
