#pragma once

#include "editor/SearchActionObserveable.h"
#include "gui/PPISupport.h"
#include "prefs/PreferenceObserver.h"
#include "utils/Component.h"
#include "utils/SignalHub.h"
#include "utils/kastr.h"

#include <wx/panel.h>

#include <vector>

class KaButton;
class KaExtendedLabel;
class KaTextCtrl;
class wxCommandEvent;
class wxKeyEvent;
class wxSizerItem;

/// What a search bar asks its editors to search: the term (empty: nothing is searched) and
/// its `SearchMode` bits (the bar always sets 0: plain, case-insensitive).
struct SearchBarData {
    kastr searchTerm;
    int searchMode = 0;

    bool operator==(const SearchBarData&) const = default;
};

/// How the bar behaves: whether next and previous in a single editor wrap around, and whether
/// this bar is the one the open-search hotkey and the tool bar's search button act on.
struct SearchBarState {
    bool wrapAround = true;
    bool active = false;
};

/// The find-and-replace strip that a view places next to its editors: label, previous and
/// next buttons, the search field with its magnifier, the replace button, the replacement
/// field, the replace-all button and the close button. The bar never touches an editor: it
/// keeps its data and state records and raises every user action as a `SearchAction` on its
/// hub; the search bar controllers connect those to the editors, to the other bars and to the
/// tool bar.
///
/// Typing sets the term to the field's text once it holds two characters or more (fewer:
/// the empty term); showing takes the field's text whatever its length; hiding empties the
/// term and keeps the field's text. A disabled bar cannot be opened; disabling an open bar
/// hides it and enabling opens it again.
///
/// It registers with both process-wide search bar controllers in its connect step and
/// observes the next and previous hotkeys (tooltips and keys follow a change at once);
/// everything it registered ends with it. GUI thread only.
class SearchBar : public wxPanel,
                  public SearchActionObserveable,
                  public DataTransceiver<SearchBarData, SearchBarState>,
                  public PreferenceObserver,
                  public PPISupport {
public:
    static constexpr int NEXT_ID = 167;
    static constexpr int PREV_ID = 169;
    static constexpr int SEARCH_FIELD_ID = 172;
    static constexpr int REPLACE_ID = 313;
    static constexpr int REPLACE_ALL_ID = 314;
    static constexpr int CLOSE_ID = 5001;

    explicit SearchBar(wxWindow* parent);
    ~SearchBar() override;
    SearchBar(const SearchBar&) = delete;
    SearchBar& operator=(const SearchBar&) = delete;

    /// A sizer item of the parent that is shown and hidden together with the bar.
    virtual void addToVisibility(wxSizerItem* item);
    virtual void onButtonClick(wxCommandEvent& event);
    /// Key-down of the search field: next, previous, close, or typed into the field.
    virtual void onKey(wxKeyEvent& event);
    /// Key-down of the replacement field: close, replace on Enter, or typed into the field.
    virtual void onReplaceField(wxKeyEvent& event);
    /// One of the two observed hotkeys changed: the tooltips name the new keys.
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;
    virtual void onSearchFieldTextChange(wxCommandEvent& event);
    /// Empties the search field (without a text event) and the term; raises nothing.
    virtual void reset();
    virtual bool isWrapAround() const { return state.wrapAround; }
    virtual void setWrapAround(bool value) { state.wrapAround = value; }
    SearchBarData getData() const override { return data; }
    /// Takes the record; when the field shows another text than the new term, the field takes
    /// it without a text event and VALUE_CHANGED is raised. The same record changes nothing.
    void setData(SearchBarData newData) override;
    void updateSizes() override;

    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override {}

    /// Showing: SHOWN, the term taken from the field, VALUE_CHANGED, the focus in the field;
    /// shown again it repeats this. Hiding an open bar: the empty term, VALUE_CHANGED, HIDDEN.
    /// A disabled hidden bar stays hidden; hiding a hidden bar raises nothing.
    bool Show(bool show = true) override;
    /// On a change only: disabling hides an open bar and remembers it; enabling opens it again.
    bool Enable(bool enable = true) override;

    /// The replacement field's text.
    kastr getReplacement() const;
    void setReplaceEnabled(bool value);
    void setReplaceAllEnabled(bool value);
    /// The replace-all button's label: "Replace all" for 0, else with the count; lays the bar
    /// out again.
    void setSearchResults(unsigned count);
    /// ACTIVATE or DEACTIVATE when the flag changes.
    void setActive(bool value);
    bool isActive() const { return state.active; }
    /// The keyboard focus into the replacement field (nothing while the bar is not on screen).
    void setReplaceFocus();
    void hideLabel();

    KaTextCtrl* getSearchField() const { return searchField; }
    KaTextCtrl* getReplacementField() const { return replacementField; }
    KaButton* getNextButton() const { return nextButton; }
    KaButton* getPrevButton() const { return prevButton; }
    KaButton* getReplaceButton() const { return replaceButton; }
    KaButton* getReplaceAllButton() const { return replaceAllButton; }
    KaButton* getCloseButton() const { return closeButton; }
    KaExtendedLabel* getLabel() const { return label; }
    wxPanel* getFieldPanel() const { return fieldPanel; }

private:
    void createTooltips();
    void layoutComponents();
    /// Escape or the open-search key in a field, or the close button: HIDDEN, then hidden.
    void closeByUser();
    /// The keyboard focus into the field when the bar is on screen (a window off screen takes
    /// no focus without complaints of the toolkit).
    void focusField(KaTextCtrl* field, bool selectAll);
    void setFieldText(const kastr& text);

    KaExtendedLabel* label = nullptr;
    KaButton* prevButton = nullptr;
    KaButton* nextButton = nullptr;
    wxPanel* fieldPanel = nullptr;
    KaTextCtrl* searchField = nullptr;
    KaButton* magnifier = nullptr;
    KaTextCtrl* replacementField = nullptr;
    KaButton* replaceButton = nullptr;
    KaButton* replaceAllButton = nullptr;
    KaButton* closeButton = nullptr;
    wxSize* fieldPanelSize = nullptr;
    wxSize* iconButtonSize = nullptr;
    wxSize* rowItemHeight = nullptr;
    int* fieldMinWidth = nullptr;
    bool shownWhenDisabled = false;
    bool hotkeysObserved = false;
    std::vector<wxSizerItem*> visibility;
    /// The process-wide controllers' slots on this bar's hub.
    ScopedConnections controllerConnections;
};
