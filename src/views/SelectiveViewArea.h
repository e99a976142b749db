#pragma once

#include "export/views/SelectionViewData.h"
#include "gui/PPISupport.h"
#include "utils/EnumNames.h"
#include "utils/SignalHub.h"
#include "views/Selector.h"
#include "views/ViewArea.h"
#include "views/ViewRTFExportable.h"

#include <memory>

class CommentArea;
class Editor;
class EditorActionPauseController;
class FilterCommentSelectorController;
class KaGroupedButton;
class KaInvisibleSplitter;
class MediaPlayer;
class PlaybackEditorController;
class SearchBar;
class SearchBarEditorController;
class SelectiveFilter;
class SelectiveFilterEditorController;
class SelectiveViewSelectorController;
class wxBoxSizer;
class wxPanel;
template <typename Page> class KaBook;

/// The export record of the selection view: the base fields as side A fills them (the view's
/// id, editor A, no text, the memos of comment area A, the codes of filter A without their
/// subcodes, its texts as listed), then side B's editor, memos, codes and texts, and the code
/// operators of side B and of side A, in this order. Everything is held weakly: an item deleted
/// later stays as a pointer that no longer locks.
class SelectiveRTFExportData : public RTFExportData {
public:
    Editor* editorB = nullptr;
    std::vector<std::weak_ptr<Memo>> commentsB;
    std::vector<std::weak_ptr<Code>> codesB;
    std::vector<std::weak_ptr<Text>> textsB;
    CodeFilterOperator codeFilterOperatorB = CodeFilterOperator::OR;
    CodeFilterOperator codeFilterOperatorA = CodeFilterOperator::OR;
};

/// The view in which the passages of chosen codes in chosen texts are read (window id 360, tab
/// "Selection"). It holds two independent selections, A and B, each with its own selective
/// filter, editor, media player and comment area; a selector of three tabs shows side A, side
/// B, or both side by side for comparison. The same filter, editor and comment area of a side
/// stand on its own page and in its half of the comparison: the three books move them into the
/// slots of the page shown. Below an invisible splitter the lower panel holds the comment areas
/// and the search bar (hidden until the user searches) over all four editors.
///
/// The view computes nothing itself: its controllers fill each editor and comment area from its
/// filter, follow the tabs, couple editors and players. Every registration the view makes with
/// a process-wide controller (the editor preferences, the tool bars' editors, the group
/// creator's two filters) ends in its destructor, before its windows go. GUI thread only.
class SelectiveViewArea : public View, public ViewRTFExportable, public PPISupport {
public:
    using TabSelector = Selector<KaGroupedButton, SelectorElement>;

    static constexpr int WINDOW_ID = 360;
    static constexpr int UPPER_PANEL_ID = 324;
    static constexpr int EDITOR_A_ID = 364;
    static constexpr int EDITOR_B_ID = 365;
    static constexpr int SIDE_A_TAB = 361;
    static constexpr int COMPARISON_TAB = 362;
    static constexpr int SIDE_B_TAB = 363;
    /// The container id the filter editor's splitter remembers its sizes under (the upper and
    /// lower one remembers them under the view panel area's, as every view's splitter does).
    static constexpr int FILTER_EDITOR_CONTAINER_ID = 324;
    /// The drop source ids of the filters' sources and codes canvases.
    static constexpr int FILTER_A_SOURCES_DROP_ID = 11;
    static constexpr int FILTER_B_SOURCES_DROP_ID = 12;
    static constexpr int FILTER_A_CODES_DROP_ID = 13;
    static constexpr int FILTER_B_CODES_DROP_ID = 14;
    /// The lower panel's first height, unscaled.
    static constexpr int LOWER_PANEL_HEIGHT = 200;

    /// Constructs the view under the parent and runs its four steps.
    static SelectiveViewArea* create(wxWindow* parent);
    ~SelectiveViewArea() override;

    /// Empties comment areas, editors, filters and players, in this order; the page and the tab
    /// stay.
    void reset() override;
    std::unique_ptr<RTFExportData> getRTFExportData() override;
    /// Both sides, A then B, whatever page is shown.
    SelectionViewExportData getExportData() const;
    /// One side: the filter's living items in its order, its operator and subcode switch, the
    /// editor's first block and the living memos of the comment area.
    static SelectionViewData buildSelectionViewData(const SelectiveFilter* filter,
                                                    const Editor* editor,
                                                    const CommentArea* commentArea);
    void updateSizes() override;

    void initControllers() override;
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override;

    /// Selects the tab; an unknown id or the tab already selected changes nothing.
    void setActiveTab(int id);
    /// The three books to the page, then the view laid out.
    void switchPage(SelectiveViewPages page);
    /// SELECTED of the selector: the page of the selected tab (none for an unknown id).
    SlotResult onSelectorChanged(SelectorActionSlotData data);

    MediaPlayer* getMediaPlayerA() const { return mediaPlayerA; }
    MediaPlayer* getMediaPlayerB() const { return mediaPlayerB; }
    CommentArea* getCommentAreaA() const { return commentAreaA; }
    CommentArea* getCommentAreaB() const { return commentAreaB; }
    Editor* getEditorA() const { return editorA; }
    Editor* getEditorB() const { return editorB; }
    SearchBar* getSearchBar() const { return searchBar; }
    SelectiveFilter* getFilterA() const { return filterA; }
    SelectiveFilter* getFilterB() const { return filterB; }
    wxPanel* getFilterSplitterLine() const { return filterSplitterLine; }
    wxPanel* getEditorSplitterLine() const { return editorSplitterLine; }
    KaInvisibleSplitter* getUpperLowerSplitter() const { return upperLowerSplitter.get(); }
    KaInvisibleSplitter* getFilterEditorSplitter() const { return filterEditorSplitter.get(); }
    TabSelector* getSelector() const { return selector; }
    KaBook<SelectiveViewPages>* getFilterBook() const { return filterBook; }
    KaBook<SelectiveViewPages>* getEditorBook() const { return editorBook; }
    KaBook<SelectiveViewPages>* getCommentBook() const { return commentBook; }
    wxPanel* getFilterPanel() const { return filterPanel; }
    wxPanel* getEditorPanel() const { return editorPanel; }
    wxPanel* getUpperPanel() const { return upperSelectorFilterEditorPanel; }
    wxPanel* getLowerPanel() const { return lowerCommentSearchPanel; }
    SearchBarEditorController* getSearchBarEditorController() const {
        return searchBarEditorController.get();
    }
    SelectiveFilterEditorController* getSelectiveFilterEditorControllerA() const {
        return selectiveFilterEditorControllerA.get();
    }
    SelectiveFilterEditorController* getSelectiveFilterEditorControllerB() const {
        return selectiveFilterEditorControllerB.get();
    }
    SelectiveViewSelectorController* getSelectiveViewSelectorController() const {
        return selectiveViewSelectorController.get();
    }
    FilterCommentSelectorController* getFilterCommentSelectorControllerA() const {
        return filterCommentSelectorControllerA.get();
    }
    FilterCommentSelectorController* getFilterCommentSelectorControllerB() const {
        return filterCommentSelectorControllerB.get();
    }

protected:
    void doSetActive(bool active) override;

private:
    explicit SelectiveViewArea(wxWindow* parent);

    void createUpperSelectorFilterEditorPanel();
    void createLowerCommentSearchPanel();
    void createSelector(wxPanel* parent, const wxString& titleA, const wxString& titleB);
    void createFilterBook(wxPanel* parent, const wxString& titleA, const wxString& titleB);
    void createEditorBook(wxPanel* parent);
    void createCommentBook(wxPanel* parent);
    wxPanel* newPanel(wxWindow* parent, int id = wxID_ANY);

    MediaPlayer* mediaPlayerA = nullptr;
    MediaPlayer* mediaPlayerB = nullptr;
    std::unique_ptr<PlaybackEditorController> playbackEditorControllerA;
    std::unique_ptr<PlaybackEditorController> playbackEditorControllerB;
    std::unique_ptr<EditorActionPauseController> editorActionPauseControllerA;
    std::unique_ptr<EditorActionPauseController> editorActionPauseControllerB;
    CommentArea* commentAreaA = nullptr;
    CommentArea* commentAreaB = nullptr;
    Editor* editorA = nullptr;
    Editor* editorB = nullptr;
    SearchBar* searchBar = nullptr;
    SelectiveFilter* filterA = nullptr;
    SelectiveFilter* filterB = nullptr;
    wxPanel* filterSplitterLine = nullptr;
    wxPanel* editorSplitterLine = nullptr;
    std::unique_ptr<KaInvisibleSplitter> upperLowerSplitter;
    std::unique_ptr<KaInvisibleSplitter> filterEditorSplitter;
    TabSelector* selector = nullptr;
    SelectorData<SelectorElement> tabs;
    std::unique_ptr<SelectorElement> tabA;
    std::unique_ptr<SelectorElement> tabB;
    std::unique_ptr<SelectorElement> tabAB;
    KaBook<SelectiveViewPages>* filterBook = nullptr;
    KaBook<SelectiveViewPages>* editorBook = nullptr;
    KaBook<SelectiveViewPages>* commentBook = nullptr;
    std::unique_ptr<SearchBarEditorController> searchBarEditorController;
    std::unique_ptr<SelectiveFilterEditorController> selectiveFilterEditorControllerA;
    std::unique_ptr<SelectiveFilterEditorController> selectiveFilterEditorControllerB;
    std::unique_ptr<SelectiveViewSelectorController> selectiveViewSelectorController;
    std::unique_ptr<FilterCommentSelectorController> filterCommentSelectorControllerA;
    std::unique_ptr<FilterCommentSelectorController> filterCommentSelectorControllerB;
    wxPanel* filterPanel = nullptr;
    wxPanel* editorPanel = nullptr;
    wxPanel* upperSelectorFilterEditorPanel = nullptr;
    wxPanel* lowerCommentSearchPanel = nullptr;
    wxBoxSizer* upperSizer = nullptr;
    ScopedConnections connections;
};
