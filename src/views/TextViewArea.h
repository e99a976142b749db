#pragma once

#include "analysis/FilterHubs.h"
#include "gui/PPISupport.h"
#include "prefs/GlobalSwitch.h"
#include "utils/EnumNames.h"
#include "utils/SignalHub.h"
#include "views/ViewArea.h"
#include "views/ViewRTFExportable.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class AutoPlayPauseController;
class CommentArea;
class Editor;
class EditorActionPauseController;
class FilterCommentSelectorController;
class KaInvisibleSplitter;
class PlaybackEditorController;
class RynClient;
struct RynEventSlotData;
class SearchBar;
class SearchBarEditorController;
class MediaBar;
class MediaBarPlayerController;
class MediaBarSingleFilterController;
class MediaPlayer;
class PGFEditorPreviewPanel;
class SingleFilter;
class SingleFilterEditorController;
class SingleFilterPlayerController;
class TextViewInfoPanel;
class wxCommandEvent;
class wxPanel;
class wxSizer;
class wxTopLevelWindow;
enum class FontName;
template <typename Page> class KaBook;

/// The view in which one text is transcribed and analysed (window id 371, tab "Text"). Its own
/// single filter decides the text: the editor shows it, on the transcription page with the
/// media bar below, on the analysis page without; with no text the information page of the
/// working mode offers ways to start. One editor window moves between the two editor pages.
///
/// Below the book the comment panel holds the search bar, hidden until the user searches; the
/// bar searches the transcript.
///
/// Every registration the view makes (its filter's hub, the working mode's MODE_SWITCHED, the
/// editor preferences of its editor, the filter-manager registrations of its filter) ends in
/// its destructor, before its windows go, so a view destroyed first is never called. The
/// filter outlives the controllers that read it. GUI thread only.
class TextViewArea : public View, public ViewRTFExportable, public PPISupport {
public:
    static constexpr int WINDOW_ID = 371;
    static constexpr int EDITOR_ID = 372;
    /// The window whose `onTextMenu` handles the open-text and type-manually cards.
    static constexpr int MAIN_WINDOW_ID = 100;
    static constexpr int OPEN_TEXT_ID = 226;
    static constexpr int TYPE_MANUALLY_ID = 231;
    static constexpr int AUTOMATIC_TRANSCRIPTION_ID = 280;
    static constexpr int SWITCH_TO_TRANSCRIPTION_ID = 373;

    /// Constructs the view under the parent and runs its four steps.
    static TextViewArea* create(wxWindow* parent);

    /// Starts the online account's login flow over the parent (null: no main window).
    using LoginRequest = std::function<void(wxTopLevelWindow* parent)>;
    /// The online service of the views made from now on: the client whose LOGGED_IN they
    /// follow and whose login state the automatic-transcription card reads, and the login
    /// request (the account flow lies above this target). The main window sets them before it
    /// makes its views; without a client the card reports the service unavailable.
    static void setOnlineService(RynClient* client, LoginRequest requestLogin);
    ~TextViewArea() override;

    void reset() override;
    std::unique_ptr<RTFExportData> getRTFExportData() override;

    void initControllers() override;
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override;

    /// Selects the page by the table of filter, preview flag and working mode; nothing before
    /// the book and the filter exist. A mode other than transcription (also none yet) counts
    /// as analysis.
    void updateBookPage();
    SlotResult onFilterChanged(FilterActionSlotData data);
    SlotResult onGlobalModeSwitched(GlobalSwitchActionSlotData data);
    /// A login while the automatic-transcription card waits for one replays the card's click
    /// later from the event loop: a button event with id 280 posted to the window with that id
    /// (nothing without it).
    SlotResult onRynLoggedIn(RynEventSlotData data);
    /// The automatic-transcription card waits for a login.
    bool isLoginPending() const { return loginPending; }
    /// The cards' button events: 226 and 231 go to the main window's text menu (as a button
    /// event with the card's id, processed at once by the window with id 100; nothing without
    /// it); 280 posts a button event with its id to the window with id 280 when logged in to
    /// the online service, else asks for a login and replays the click after it (without a
    /// service client: logged as unavailable, nothing posted); 373 switches to the transcription
    /// mode (when enabled); any other id travels on.
    void onInfoPanelClicked(wxCommandEvent& event);

    /// The painted preview: while the flag is set and a text is chosen, the `PGF_TEXT` page is
    /// shown and the editor is not refilled; hiding it refills the editor from the filter.
    void showPGFEditorPreview();
    void hidePGFEditorPreview();
    void togglePGFEditorPreview();
    bool isPGFEditorPreviewEnabled() const { return previewFlag; }
    /// The preview panel on the `PGF_TEXT` page; null until the preview is first shown.
    PGFEditorPreviewPanel* getPGFEditorPreview() const { return pgfPreview; }

    MediaBar* getMediaBar() const { return mediaBar; }
    /// Below the comment area in the comment panel.
    SearchBar* getSearchBar() const { return searchBar; }
    SearchBarEditorController* getSearchBarEditorController() const {
        return searchBarEditorController.get();
    }
    MediaPlayer* getMediaPlayer() const { return mediaPlayer; }
    Editor* getEditor() const { return editor; }
    SingleFilter* getSingleFilter() const { return singleFilter.get(); }
    AutoPlayPauseController* getAutoPlayPauseController() const {
        return autoPlayPauseController.get();
    }
    PlaybackEditorController* getPlaybackEditorController() const {
        return playbackEditorController.get();
    }
    EditorActionPauseController* getEditorActionPauseController() const {
        return editorActionPauseController.get();
    }
    SingleFilterEditorController* getSingleFilterEditorController() const {
        return singleFilterEditorController.get();
    }
    FilterCommentSelectorController* getFilterCommentSelectorController() const {
        return filterCommentSelectorController.get();
    }
    /// The memo pane below the splitter: the comment area in single-owner mode with the text
    /// impulse allowed.
    CommentArea* getCommentArea() const { return commentArea; }
    wxPanel* getCommentPanel() const { return commentPanel; }
    KaInvisibleSplitter* getSplitter() const { return splitter.get(); }
    KaBook<TextViewAreaPages>* getBook() const { return book; }
    wxPanel* getPage(TextViewAreaPages page) const;
    wxPanel* getMediaBarPanel() const { return mediaBarPanel; }
    /// The cards of the information page, in their order.
    const std::vector<TextViewInfoPanel*>& getInfoPanels(TextViewAreaPages page) const;

protected:
    void doSetActive(bool active) override;

private:
    explicit TextViewArea(wxWindow* parent);

    void createInfoPage(wxPanel* page, const char* introKey);
    TextViewInfoPanel* createInfoPanel(wxWindow* parent, int buttonId, const char* titleKey,
                                       const char* bodyKey, const char* hintKey,
                                       const wxColour& colour);
    wxSizer* createInfoPanelRow(const std::vector<TextViewInfoPanel*>& panels);
    wxSizer* addInfoLabel(wxWindow* parent, wxSizer* sizer, const char* key, FontName font);
    /// The open-text and type-manually cards: the main window's text menu, processed at once.
    void forwardToMainWindow(int id);
    /// Card 280: the online service's automatic transcription, after a login when needed.
    void onAutomaticTranscriptionClicked();
    /// Creates the preview panel on the `PGF_TEXT` page when it is not there yet.
    void ensurePGFEditorPreview();
    /// Fills the preview from the filter when it holds a text; clears it otherwise.
    void rebuildPGFEditorPreview();

    // Declared before the controllers: it outlives them.
    std::unique_ptr<SingleFilter> singleFilter;
    std::unique_ptr<MediaBarPlayerController> mediaBarPlayerController;
    std::unique_ptr<SearchBarEditorController> searchBarEditorController;
    std::unique_ptr<FilterCommentSelectorController> filterCommentSelectorController;
    std::unique_ptr<SingleFilterEditorController> singleFilterEditorController;
    std::unique_ptr<SingleFilterPlayerController> singleFilterPlayerController;
    std::unique_ptr<MediaBarSingleFilterController> mediaBarSingleFilterController;
    std::unique_ptr<PlaybackEditorController> playbackEditorController;
    std::unique_ptr<AutoPlayPauseController> autoPlayPauseController;
    std::unique_ptr<EditorActionPauseController> editorActionPauseController;

    Editor* editor = nullptr;
    KaBook<TextViewAreaPages>* book = nullptr;
    std::array<wxPanel*, 5> pages{};
    std::vector<TextViewInfoPanel*> transcriptionCards;
    std::vector<TextViewInfoPanel*> analysisCards;
    wxPanel* mediaBarPanel = nullptr;
    wxPanel* commentPanel = nullptr;
    CommentArea* commentArea = nullptr;
    std::unique_ptr<KaInvisibleSplitter> splitter;
    MediaBar* mediaBar = nullptr;
    MediaPlayer* mediaPlayer = nullptr;
    SearchBar* searchBar = nullptr;
    PGFEditorPreviewPanel* pgfPreview = nullptr;
    bool previewFlag = false;
    RynClient* rynClient = nullptr;
    LoginRequest requestLogin;
    bool loginPending = false;
    ScopedConnections connections;
};
