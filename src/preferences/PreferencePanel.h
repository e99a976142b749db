#pragma once

#include "gui/PPISupport.h"
#include "prefgui/DropDownPrefCtrl.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/PreferenceObserver.h"
#include "utils/SignalHub.h"

#include <wx/colour.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <vector>

class FeedbackBanner;
class KaButton;
class KaExtendedLabel;
class KaScrollPanel;
class PreferenceManager;
class ScrollBar;
class ScrollPanelWindow;
class SliderPrefCtrl;
class wxBoxSizer;
class wxSizerItem;
class wxCommandEvent;
class wxTopLevelWindow;

/// The base of a preference page: a fixed three-part frame (a header that does not scroll, a
/// scrolling content column and a sticky footer that stays hidden until a page shows it) and
/// builder operations that append headings, rows and buttons from top to bottom. Every row is a
/// child window of the content panel and is destroyed with the page; the builder keeps no table
/// of them. Keys are looked up in the active UI text table; a key no table holds gives an empty
/// text and the row is still added.
///
/// The rows bound to a preference write the page's store: the user preferences (`mainPrefs`)
/// unless the page was handed another one. A page that wants the restart notice for a key
/// registers itself as the key's observer and deregisters before it goes. Windows given to
/// `addToAnalysisOnly` follow the working-mode switch: shown while analysis is enabled. GUI
/// thread only.
class PreferencePanel : public wxPanel, public PPISupport, public PreferenceObserver {
public:
    /// Null `prefs`: the user preferences as they are now; null `modes`: the program's
    /// working-mode switch. Both outlive the page.
    explicit PreferencePanel(wxWindow* parent, PreferenceManager* prefs = nullptr,
                             GlobalSwitch* modes = nullptr);
    ~PreferencePanel() override;

    /// The page heading in the header column, above the scrolling area: a multi-line label in
    /// the category font (a doubled ampersand of the text shown as one), a space of 5 and a
    /// one-pixel line. A valid accent colour draws the
    /// words the text emphasises; the null colour leaves them in the text colour. The header
    /// panel.
    wxWindow* addCategory(int id, const wxString& headingKey, const wxColour& accent);
    /// A sub-heading row; every one but the first row of the content gets 20 more above it.
    KaExtendedLabel* addSubCategory(int id, const wxString& headingKey);
    /// A hidden banner in the header column; each change of its visibility lays the page (and
    /// its parent) out again.
    FeedbackBanner* addFeedbackBanner();
    /// A new row at the end of the content (a panel that never takes the keyboard focus when
    /// `withoutFocus`); its vertical column sizer, whose window is the row panel, starts with
    /// the row space.
    wxBoxSizer* addPanel(int id, bool withoutFocus);
    /// A row with a label button of that id on its right half; its presses reach `onButton`
    /// after the press itself was handled.
    KaButton* addButton(int id, const wxString& labelKey);

    /// A row with a slider bound to the preference; its value label in the value font. The
    /// slider control.
    SliderPrefCtrl* addSlider(int id, const wxString& labelKey, const wxString& prefKey,
                              long minimum, long maximum);
    /// A row with a check box bound to the preference; the question (already translated, empty
    /// for none) is asked before the box becomes checked. The row panel.
    wxWindow* addCheckBox(int id, const wxString& labelKey, const wxString& prefKey,
                          const wxString& question, bool inverted);
    /// An information row: the label on the left, the text on the right (window id `id`). The
    /// value label, through which a page changes the text later.
    KaExtendedLabel* addInfo(int id, const wxString& labelKey, const wxString& value);
    /// A row with a folder control bound to the preference. The sizer item holding the control.
    wxSizerItem* addFile(int id, const wxString& labelKey, const wxString& prefKey);
    /// A row with the capture control of the hotkey, labelled with the hotkey's action text;
    /// the key codes are accepted as combinations of their own. The row panel.
    wxWindow* addHotkey(int id, const wxString& hotkeyId, const std::vector<int>& keyCodes);
    /// A row with a drop-down of the (title, stored value) pairs bound to the preference; its
    /// list closes when the page scrolls. The drop-down control.
    DropDownPrefCtrl* addCombo(int id, const wxString& labelKey, const wxString& prefKey,
                               const DropDownPrefCtrl::Choices& options);
    /// The window is shown while analysis is enabled, hidden otherwise, from the working-mode
    /// switch's next signal on.
    void addToAnalysisOnly(wxWindow* window);

    /// The restart notice for a change of an observed key; other event types show nothing.
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;
    /// The store the page's rows write.
    PreferenceManager* getPrefs() const;

    /// The parent of the footer's windows; the page adds them to `getStickyFooterSizer`.
    wxWindow* getStickyFooterParent() const;
    wxBoxSizer* getStickyFooterSizer() const { return footerColumn; }
    void showStickyFooter(bool show);
    bool isStickyFooterShown() const;

    /// The position at which the next row is inserted.
    int getElementIndex() const;
    /// Lays the page out, fits the scrolling content and repaints.
    void refresh();
    void reset() { refresh(); }
    /// Scrolls the content to the pixel position (0 is the top); flags as the scroll bar's.
    void scrollTo(int position, int flags);
    void scrollToFocus(bool includeHeight);

    bool SetBackgroundColour(const wxColour& colour) override;

    /// The base handler of page buttons: does nothing.
    virtual void onButton(wxCommandEvent& event);

    wxWindow* getHeaderPanel() const { return headerPanel; }
    ScrollPanelWindow* getContentPanel() const { return contentPanel; }
    KaScrollPanel* getScrollPanel() const { return scrollPanel; }
    FeedbackBanner* getFeedbackBanner() const { return feedbackBanner; }
    /// The top-level window that hosts the page (its dialog parent), or null.
    wxTopLevelWindow* getDialogParent();

protected:
    /// The padding of the columns, the row space and the closing space are scaled; the
    /// information labels are a row high.
    void updateSizes() override;
    /// A new row panel, inserted before the closing spacer; its column sizer.
    wxBoxSizer* insertRow(wxWindow* row);
    const wxColour& getPageBackground() const { return pageBackground; }
    const wxColour& getHeadingTextColour() const { return headingTextColour; }

private:
    void createFrame();
    void onButtonEvent(wxCommandEvent& event);
    SlotResult onGlobalModeEnabled(GlobalSwitchActionSlotData data);
    /// A new row panel with the id (a plain panel), added before the closing spacer.
    wxWindow* newRow(int id, wxBoxSizer*& column);

    wxColour pageBackground = *wxWHITE;
    wxColour headingTextColour;
    wxColour subHeadingTextColour;

    KaScrollPanel* scrollPanel = nullptr;
    ScrollBar* scrollBar = nullptr;
    ScrollPanelWindow* contentPanel = nullptr;
    wxPanel* headerPanel = nullptr;
    wxBoxSizer* headerColumn = nullptr;
    wxPanel* footerPanel = nullptr;
    wxBoxSizer* footerColumn = nullptr;
    wxBoxSizer* contentColumn = nullptr;
    FeedbackBanner* feedbackBanner = nullptr;
    PreferenceManager* prefs;
    GlobalSwitch* modes;
    std::vector<wxWeakRef<wxWindow>> analysisOnly;
    std::vector<KaExtendedLabel*> infoLabels;
    int* infoLabelHeight = nullptr;
    ScopedConnections modeConnections;
};
