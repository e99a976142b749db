#pragma once

#include "commands/CommandStack.h"
#include "controls/ToolBarActionObserveable.h"
#include "data/ProjectRegistryObserver.h"
#include "dialogs/KaLastFilesMenuPopup.h"
#include "editor/EditorMemoToolBar.h"
#include "editor/SearchButtonHost.h"
#include "gui/BreakpointAwareness.h"
#include "gui/PPISupport.h"
#include "prefs/PreferenceObserver.h"
#include "utils/Component.h"
#include "utils/ObserverRegistration.h"

#include <wx/panel.h>
// After the window headers: the weak reference needs the toolkit's definitions first.
#include <wx/weakref.h>

#include <vector>

class KaButton;
class wxCommandEvent;
class wxSizerItem;

struct ToolBarData {};

/// The flags that decide which save and export entries are enabled and which toggle buttons
/// look selected, and the icon widths of the last layout (unscaled base pixels).
struct ToolBarState {
    bool saveEnabled = false;
    bool projectDirty = false;
    bool exportEnabled = false;
    bool exportCodesAndQuotes = false;
    bool exportTextCommentsAndMemos = false;
    bool exportGroupComments = false;
    bool exportAllTexts = false;
    bool exportAIDocumentation = false;
    bool exportDistribution = false;
    bool exportView = false;
    bool exportXHTML = false;
    bool searchSelected = false;
    bool memoSelected = true;
    bool pinSelected = false;
    int selectedViewId = -1;
    double squareIconWidth = 0;
    double rectIconWidth = 0;
};

/// The strip of nine image buttons at the head of the main window's left panel: main menu,
/// open and import, save, export, undo, redo, memo display, search and pin board. Four open
/// popups whose entries post button commands (with the entry's id) that travel up to the main
/// window; undo and redo act on the command stack; the three toggle buttons raise their action
/// on the tool bar's hub. Its flags follow the project in use (dirty, empty) and the setters of
/// the controllers; its buttons are sized from the main window's horizontal breakpoint.
///
/// Every registration it makes (hotkeys, command stack, project registry, the controllers'
/// connections) ends with the tool bar. GUI thread only.
class ToolBar : public wxPanel,
                public Component<ToolBarData, ToolBarState>,
                public IconWidthSource,
                public PreferenceObserver,
                public CommandStackObserver,
                public ProjectRegistryObserver,
                public PPISupport,
                public BreakpointAwareness,
                public SearchButtonHost,
                public EditorMemoToolBar {
public:
    static constexpr int WINDOW_ID = 350;
    static constexpr int MAIN_ID = 250;
    static constexpr int LOAD_ID = 251;
    static constexpr int SAVE_ID = 258;
    static constexpr int EXPORT_ID = 249;
    static constexpr int UNDO_ID = 260;
    static constexpr int REDO_ID = 257;
    static constexpr int MEMO_ID = 247;
    static constexpr int SEARCH_ID = 170;
    static constexpr int PIN_ID = 299;
    /// Commands of other windows that toggle the search and memo flags as the buttons do.
    static constexpr int SEARCH_MENU_ID = 171;
    static constexpr int MEMO_MENU_ID = 248;
    /// The popups' entries.
    static constexpr int NEW_PROJECT_ID = 282;
    static constexpr int PREFERENCES_ID = 304;
    static constexpr int EXIT_ID = 176;
    static constexpr int SEPARATOR_ID = 259;
    static constexpr int SAVE_POPUP_ID = 252;
    static constexpr int SAVE_PROJECT_ID = 308;
    static constexpr int SAVE_PROJECT_AS_ID = 309;
    static constexpr int LOAD_POPUP_ID = 312;
    static constexpr int OPEN_PROJECT_ID = 307;
    static constexpr int MERGE_PROJECT_ID = 213;
    static constexpr int EXPORT_VIEW_ID = 186;
    static constexpr int EXPORT_THEMATIC_ID = 181;
    static constexpr int EXPORT_CASES_ID = 180;
    static constexpr int EXPORT_GROUP_COMMENTS_ID = 183;
    static constexpr int EXPORT_TABLE_ID = 182;
    static constexpr int EXPORT_ALL_TEXTS_ID = 177;
    static constexpr int EXPORT_ALL_TEXTS_SRT_ID = 178;
    static constexpr int EXPORT_AI_DOCUMENTATION_ID = 179;
    static constexpr int EXPORT_XHTML_ID = 187;
    static constexpr int EXPORT_REFI_ID = 185;

    /// With `build` the parts are made, connected and scaled now; the vertical variant builds
    /// itself.
    ToolBar(wxWindow* parent, int id, bool build);
    ~ToolBar() override;

    void onPreferenceEvent(wxString key, PreferenceEventType type) override;
    void onCommandStackEvent(CommandStackEvent* event) override;
    void afterUpdateProject(const std::shared_ptr<ProjectEvent>& event) override;
    void updateSizes() override;
    /// Sizes the buttons and gaps for the given square and rectangular icon widths (base
    /// pixels).
    virtual void updateButtons(const double& square, const double& rect);

    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override {}

    void setSaveProject(bool value);
    void setSaveEnabled(bool value);
    void setExportEnabled(bool value);
    void setExportDistribution(bool value);
    void setExportView(bool value);
    void setExportXHTML(bool value);
    void setExportCodesAndQuotes(bool value);
    void setExportTextCommentsAndMemos(bool value);
    void setExportGroupComments(bool value);
    void setExportAllTexts(bool value);
    void setExportAIDocumentation(bool value);
    void setSearchButSelected(bool value) override;
    void setMemoButSelected(bool value) override;
    void setPinButSelected(bool value);
    void setSearchButEnabled(bool value);
    void setMemoButEnabled(bool value);
    bool isSearchButSelected() const override;
    /// The search button's press raises ON_SEARCH_BUT on the tool bar's own hub.
    ToolBarActionObserveable& getSearchButtonHub() override { return *this; }
    bool isMemoButSelected() const override;
    bool isPinButSelected() const;
    /// Stored for the view controllers; the tool bar's behaviour does not depend on it.
    void setSelectedViewId(int id) { state.selectedViewId = id; }
    int getSelectedViewId() const { return state.selectedViewId; }
    const ToolBarState& getState() const { return state; }

    double getSquareIconWidth() const override { return state.squareIconWidth; }
    double getRectIconWidth() const override { return state.rectIconWidth; }

    /// Applies the flags to the save and export entries and to the toggle buttons.
    void updateToolBar();
    /// Sizes everything from the horizontal ratio base and the current height, then raises
    /// `ICON_WIDTH_CHANGED`.
    void reLayout();

    KaButton* getMainButton() const { return mainButton; }
    KaButton* getLoadButton() const { return loadButton; }
    KaButton* getSaveButton() const { return saveButton; }
    KaButton* getExportButton() const { return exportButton; }
    KaButton* getUndoButton() const { return undoButton; }
    KaButton* getRedoButton() const { return redoButton; }
    KaButton* getSearchButton() const { return searchButton; }
    KaButton* getMemoButton() const { return memoButton; }
    KaButton* getPinButton() const { return pinButton; }
    KaMenuPopup* getMainMenu() const { return mainMenu.get(); }
    KaLastFilesMenuPopup* getLoadMenu() const { return loadMenu.get(); }
    KaMenuPopup* getSaveMenu() const { return saveMenu.get(); }
    KaMenuPopup* getExportMenu() const { return exportMenu.get(); }
    const std::vector<wxSizerItem*>& getOuterSpacers() const { return outerSpacers; }
    const std::vector<wxSizerItem*>& getButtonGapSpacers() const { return buttonGapSpacers; }
    const std::vector<wxSizerItem*>& getGroupGapSpacers() const { return groupGapSpacers; }

    /// The six hotkeys whose texts the tooltips show.
    static const char* const TOOLTIP_HOTKEYS[6];

protected:
    void onBreakpointChange(const BreakpointEvent& event) override;
    virtual void layoutComponents();
    void createButtons();
    void createMainMenu();
    void createLoadMenu();
    void createSaveMenu();
    void createExportMenu();
    void createTooltips();
    void registerAsPreferenceObserver();
    void onButton(wxCommandEvent& event);
    void onMenuItem(wxCommandEvent& event);
    void onUndoRedoDoubleClick(int id);
    const std::vector<KaButton*>& getSquareButtons() const { return squareButtons; }
    const std::vector<KaButton*>& getRectButtons() const { return rectButtons; }
    /// The image height for a square edge (base pixels): 24/29 of it, at least 1.
    static int imageHeightFor(double square);

    KaButton* mainButton = nullptr;
    KaButton* loadButton = nullptr;
    KaButton* saveButton = nullptr;
    KaButton* exportButton = nullptr;
    KaButton* undoButton = nullptr;
    KaButton* redoButton = nullptr;
    KaButton* searchButton = nullptr;
    KaButton* memoButton = nullptr;
    KaButton* pinButton = nullptr;
    std::vector<KaButton*> squareButtons;
    std::vector<KaButton*> rectButtons;
    wxSize* headlineSize = nullptr;

    /// Gives the button the size (base pixels, scaled here) and an image of the height that
    /// follows the image's aspect ratio; no size below one pixel.
    void applyButtonSize(KaButton* button, int width, int height, int imageHeight);

private:
    KaMenuPopup* makePopup();

    std::vector<wxSizerItem*> outerSpacers;
    std::vector<wxSizerItem*> buttonGapSpacers;
    std::vector<wxSizerItem*> groupGapSpacers;
    // Weak: the popups are children of the top-level window, which may destroy them first.
    wxWeakRef<KaMenuPopup> mainMenu;
    wxWeakRef<KaLastFilesMenuPopup> loadMenu;
    wxWeakRef<KaMenuPopup> saveMenu;
    wxWeakRef<KaMenuPopup> exportMenu;
    ObserverRegistrations registrations;
    bool hotkeysObserved = false;
};
