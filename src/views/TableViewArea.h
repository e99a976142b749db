#pragma once

#include "gui/PPISupport.h"
#include "views/Selector.h"
#include "views/ViewArea.h"

#include <wx/weakref.h>

#include <memory>

class CodeManager;
class CommentArea;
class FilterCommentSelectorController;
class KaGroupedButton;
class KaInvisibleSplitter;
class MediaPlayer;
class SearchBar;
class SearchBarEditorController;
class SelectorVisibilityController;
class Table;
class TableViewSelectorController;
class wxPanel;

/// The view of the analysis tables (window id 368, tab "Table"): the frequency table (texts by
/// codes, tab 370) and the intersection table (codes by codes, tab 369), one at a time, chosen
/// with a tab selector above them. Below an invisible splitter sit one comment area per table
/// (the shown table's) and the search bar, hidden until the user searches.
///
/// Only the shown table works: the other one is inactive, its calculation switched off, and
/// catches up once when its tab is chosen. The main window hands over its code manager, whose
/// memo codes become unselectable while the intersections are shown. Every connection the view
/// and its controllers make ends in its destructor, before its windows go. GUI thread only.
class TableViewArea : public View, public PPISupport {
public:
    using TabSelector = Selector<KaGroupedButton, SelectorElement>;

    static constexpr int WINDOW_ID = 368;
    static constexpr int UPPER_PANEL_ID = 335;
    static constexpr int FREQUENCIES_TAB = 370;
    static constexpr int INTERSECTIONS_TAB = 369;

    /// Constructs the view under the parent and runs its four steps.
    static TableViewArea* create(wxWindow* parent);
    ~TableViewArea() override;

    /// Empties both tables' filters (also the hidden one's) and both comment areas.
    void reset() override;

    void initControllers() override;
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override;
    /// Before the user moved the splitter the lower panel takes the scaled minimum height;
    /// afterwards its height stays.
    void updateSizes() override;

    /// The table of the selected tab; for any other selection the table the tab controller
    /// activated last (null when there is none).
    Table* getActiveTable() const;
    /// The main window's code manager, held weakly; null lets go (the flag is then left alone).
    void setCodeManager(CodeManager* manager);

    TabSelector* getSelector() const { return selector; }
    /// The table or comment area of tab 370 or 369; null for another tab.
    Table* getTable(int tab) const;
    CommentArea* getCommentArea(int tab) const;
    SearchBar* getSearchBar() const { return searchBar; }
    SearchBarEditorController* getSearchBarEditorController() const {
        return searchBarEditorController.get();
    }
    MediaPlayer* getMediaPlayer() const { return mediaPlayer; }
    wxPanel* getUpperPanel() const { return upperPanel; }
    wxPanel* getTablePanel() const { return tablePanel; }
    wxPanel* getLowerPanel() const { return lowerPanel; }
    KaInvisibleSplitter* getSplitter() const { return splitter.get(); }
    /// The scaled minimum height of the lower panel now.
    int getLowerPanelMinHeight() const { return lowerMinHeight ? *lowerMinHeight : -1; }
    TableViewSelectorController* getTableViewSelectorController() const {
        return tableViewSelectorController.get();
    }
    SelectorVisibilityController* getSelectorVisibilityController() const {
        return selectorVisibilityController.get();
    }

protected:
    /// The splitter and the tab controller follow the flag; only an activation activates the
    /// media player.
    void doSetActive(bool active) override;

private:
    explicit TableViewArea(wxWindow* parent);

    void createUpperPanel();
    void createLowerPanel();
    Table* createTable(int type, const char* nameKey);

    std::unique_ptr<SearchBarEditorController> searchBarEditorController;
    std::unique_ptr<FilterCommentSelectorController> commentSelectorController1;
    std::unique_ptr<FilterCommentSelectorController> commentSelectorController2;
    std::unique_ptr<SelectorVisibilityController> selectorVisibilityController;
    std::unique_ptr<TableViewSelectorController> tableViewSelectorController;

    SelectorData<SelectorElement> tabs;
    std::unique_ptr<SelectorElement> frequenciesTab;
    std::unique_ptr<SelectorElement> intersectionsTab;
    wxPanel* upperPanel = nullptr;
    TabSelector* selector = nullptr;
    wxPanel* tablePanel = nullptr;
    wxWeakRef<Table> table1;
    wxWeakRef<Table> table2;
    wxPanel* lowerPanel = nullptr;
    CommentArea* commentArea1 = nullptr;
    CommentArea* commentArea2 = nullptr;
    SearchBar* searchBar = nullptr;
    MediaPlayer* mediaPlayer = nullptr;
    std::unique_ptr<KaInvisibleSplitter> splitter;
    /// The lower panel's minimum height, scaled with the view.
    int* lowerMinHeight = nullptr;
};
