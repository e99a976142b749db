#pragma once

#include "gui/PPISupport.h"
#include "views/ViewArea.h"
#include "views/ViewRTFExportable.h"

#include <memory>

class Editor;
class EditorActionPauseController;
class KaInvisibleSplitter;
class MediaPlayer;
class PlaybackEditorController;
class SearchFilter;
class SearchFilterEditorController;

/// The view in which the user searches the project for a term and reads the hits (window id
/// 358, tab "Search"): the search filter above, the result editor below, an invisible splitter
/// between them, and a player for the hits' media. The search controller runs the searches
/// of the filter and fills the editor; the playback and pause controllers join editor and
/// player.
///
/// Every registration the view makes (its controllers, the editor preferences and the memo
/// switch of its editor) ends in its destructor, before its windows go, so a view destroyed
/// first is never called. GUI thread only.
class SearchViewArea : public View, public ViewRTFExportable, public PPISupport {
public:
    static constexpr int WINDOW_ID = 358;
    static constexpr int EDITOR_ID = 359;

    /// Constructs the view under the parent and runs its four steps.
    static SearchViewArea* create(wxWindow* parent);
    ~SearchViewArea() override;

    /// Empties the result editor and the filter; the player keeps its media.
    void reset() override;
    /// The view's id and editor, the field's current term (also one never searched), no memos,
    /// the filter's codes (without descendants) and texts.
    std::unique_ptr<RTFExportData> getRTFExportData() override;
    /// The splitter's top part stops at the filter's minimum height.
    void updateSizes() override;

    void initControllers() override;
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override;

    SearchFilter* getFilter() const { return filter; }
    Editor* getEditor() const { return editor; }
    MediaPlayer* getMediaPlayer() const { return mediaPlayer; }
    KaInvisibleSplitter* getSplitter() const { return splitter.get(); }
    SearchFilterEditorController* getSearchFilterEditorController() const {
        return searchFilterEditorController.get();
    }
    PlaybackEditorController* getPlaybackEditorController() const {
        return playbackEditorController.get();
    }
    EditorActionPauseController* getEditorActionPauseController() const {
        return editorActionPauseController.get();
    }
    /// The splitter's top part at its start, unscaled: 291, 251 in the xsmall style.
    static BaseSize<int> topDefaultSize();

protected:
    /// Filter, editor and splitter follow the flag; only activation touches the player.
    void doSetActive(bool active) override;

private:
    explicit SearchViewArea(wxWindow* parent);

    std::unique_ptr<PlaybackEditorController> playbackEditorController;
    std::unique_ptr<SearchFilterEditorController> searchFilterEditorController;
    std::unique_ptr<EditorActionPauseController> editorActionPauseController;
    std::unique_ptr<KaInvisibleSplitter> splitter;
    MediaPlayer* mediaPlayer = nullptr;
    Editor* editor = nullptr;
    SearchFilter* filter = nullptr;
};
