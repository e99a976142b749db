#pragma once

#include "gui/PPISupport.h"
#include "views/ViewArea.h"
#include "views/ViewRTFExportable.h"

#include <memory>

class CommentArea;
class Editor;
class EditorActionPauseController;
class FilterCommentSelectorController;
class KaInvisibleSplitter;
class MediaPlayer;
class PlaybackEditorController;
class SearchBar;
class SearchBarEditorController;
class SummaryFilter;
class SummaryFilterEditorController;
class wxPanel;

/// The view in which the user reads a summary (window id 366, tab "Summary"): the summary
/// filter and the summary editor in the upper panel, the comment area and the search bar
/// (hidden until the user searches) in the lower one, an invisible splitter between them. The
/// view builds nothing itself: its controllers fill the editor from the filter, offer the
/// item's memos in the comment area and couple editor, search bar and player.
///
/// Every registration the view makes with the process-wide controllers (editor preferences,
/// the memo switch of the tool bar) ends in its destructor, before its windows go; its own
/// controllers go there too, while the filter they read still exists. GUI thread only.
class SummaryViewArea : public View, public ViewRTFExportable, public PPISupport {
public:
    static constexpr int WINDOW_ID = 366;
    static constexpr int EDITOR_ID = 367;
    /// The summary editor's style flags.
    static constexpr int EDITOR_STYLE = 5932;

    /// Constructs the view under the parent and runs its four steps.
    static SummaryViewArea* create(wxWindow* parent);
    ~SummaryViewArea() override;

    void reset() override;
    /// A new record: no text, the comment selector's memos, the filter's codes and texts and
    /// its three toggles at the time of the call.
    std::unique_ptr<RTFExportData> getRTFExportData() override;

    void initControllers() override;
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override;

    SummaryFilter* getFilter() const { return filter; }
    Editor* getEditor() const { return editor; }
    MediaPlayer* getMediaPlayer() const { return mediaPlayer; }
    CommentArea* getCommentArea() const { return commentArea; }
    SearchBar* getSearchBar() const { return searchBar; }
    wxPanel* getLowerPanel() const { return lowerPanel; }
    KaInvisibleSplitter* getSplitter() const { return splitter.get(); }
    SearchBarEditorController* getSearchBarEditorController() const {
        return searchBarEditorController.get();
    }
    SummaryFilterEditorController* getSummaryFilterEditorController() const {
        return summaryFilterEditorController.get();
    }
    FilterCommentSelectorController* getFilterCommentSelectorController() const {
        return filterCommentSelectorController.get();
    }

protected:
    void doSetActive(bool active) override;

private:
    explicit SummaryViewArea(wxWindow* parent);

    MediaPlayer* mediaPlayer = nullptr;
    std::unique_ptr<PlaybackEditorController> playbackEditorController;
    std::unique_ptr<EditorActionPauseController> editorActionPauseController;
    CommentArea* commentArea = nullptr;
    Editor* editor = nullptr;
    SearchBar* searchBar = nullptr;
    SummaryFilter* filter = nullptr;
    wxPanel* lowerPanel = nullptr;
    std::unique_ptr<KaInvisibleSplitter> splitter;
    std::unique_ptr<SearchBarEditorController> searchBarEditorController;
    std::unique_ptr<SummaryFilterEditorController> summaryFilterEditorController;
    std::unique_ptr<FilterCommentSelectorController> filterCommentSelectorController;
};
