#pragma once

#include "controls/KaButton.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/PPISupport.h"
#include "gui/Themeable.h"

#include <wx/event.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <functional>
#include <memory>
#include <unordered_map>

class KaImageResource;

/// The column of rows on the left of the preference dialog, over a page enumeration. An entry
/// row is a full-width toggle button with a thin selection marker on its left: a click on it
/// selects its page and tells the owner through the selection callback. An action row runs its
/// action and selects nothing. The owner records a page or an action for each row it creates
/// and may append rows of its own (section headings) to the row column, counting them with
/// `addRowCount`. The height covers every row, shown or hidden, plus one row of space, so that
/// hiding rows never shrinks the owner. All windows are children of the navigation; the maps
/// hold plain pointers to them. GUI thread only.
template <typename Page> class PreferenceNavigation : public wxPanel, public PPISupport {
public:
    explicit PreferenceNavigation(wxWindow* parent)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                  wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
          PPISupport(wxWeakRef<wxWindow>(this), std::make_unique<Styles>()) {
        height = addScalableSize(BaseSize<int>(0));
        SetBackgroundColour(NAV_BG_CLR);
        rowColumn = new wxBoxSizer(wxVERTICAL);
        SetSizer(rowColumn);
        Bind(wxEVT_BUTTON, &PreferenceNavigation::onButtonClick, this);
        updatePPI();
    }

    /// A row at the end of the column: a label button, or an image-and-label button with the
    /// image at the size and a gap of `BUTTON_SPACE_BASE` before the label. Indent 1 moves the
    /// label to a left padding of 32. Records neither a page nor an action.
    KaButton* createEntryRow(int id, const wxString& label, int indent, KaImageResource* image,
                             const BaseSize<wxSize>& imageSize) {
        auto* row = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL | wxBORDER_NONE);
        row->SetBackgroundColour(NAV_ENTRY_BG_CLR);
        auto* rowSizer = new wxBoxSizer(wxHORIZONTAL);
        row->SetSizer(rowSizer);
        row->Bind(wxEVT_BUTTON, &PreferenceNavigation::onButtonClick, this);

        auto* marker = new wxPanel(row, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL | wxBORDER_NONE);
        marker->SetBackgroundColour(NAV_ENTRY_BG_CLR);
        addScalablePanel(marker, NAV_SELECTION_MARKER_SIZE_BASE);
        rowSizer->Add(marker, 0, wxEXPAND);

        KaButton* button = nullptr;
        if (image) {
            button = KaButton::createImageLabelButton(row, id, label, Theme::PREF_NAV_ENTRY, image,
                                                      imageSize);
            button->getStyles()->setScaledSpace(BUTTON_SPACE_BASE);
        } else {
            button = KaButton::createLabelButton(row, id, label, Theme::PREF_NAV_ENTRY);
        }
        if (indent == 1)
            button->getStyles()->setScaledPaddingLeft(BaseSize<int>(INDENTED_PADDING));
        button->updatePPI();
        rowSizer->Add(button, 1, wxEXPAND);
        rowColumn->Add(row, 0, wxEXPAND);

        addRowCount();
        rows[button] = row;
        markers[button] = marker;
        return button;
    }

    /// Counts one more row (an entry row or one the owner appended) in the height.
    void addRowCount() {
        ++rowCount;
        updateScalableSize(height, PREFERENCE_PANEL_HEIGHT_BASE * BaseSize<int>(rowCount + 1));
    }

    /// Selects the page's entry; a page without an entry clears the selection.
    void setActive(Page page) {
        KaButton* found = nullptr;
        for (const auto& [button, entryPage] : pages) {
            if (entryPage == page) {
                found = button;
                break;
            }
        }
        if (found != nullptr && found == activeButton) {
            markSelected(found, true);
            return;
        }
        if (activeButton)
            markSelected(activeButton, false);
        activeButton = found;
        if (activeButton) {
            markSelected(activeButton, true);
            activeButton->SetFocus();
        }
    }

    KaButton* getActiveButton() const { return activeButton; }
    wxBoxSizer* getRowColumn() const { return rowColumn; }
    int getRowCount() const { return rowCount; }
    /// The scaled height of all rows plus one.
    int getHeight() const { return *height; }
    /// The row panel of an entry (null for a button that has none).
    wxPanel* getRow(KaButton* button) const {
        auto found = rows.find(button);
        return found == rows.end() ? nullptr : found->second;
    }
    wxPanel* getMarker(KaButton* button) const {
        auto found = markers.find(button);
        return found == markers.end() ? nullptr : found->second;
    }
    /// The entry of a page, or null.
    KaButton* findEntry(Page page) const {
        for (const auto& [button, entryPage] : pages)
            if (entryPage == page)
                return button;
        return nullptr;
    }

    void updateSizes() override {}

    /// The page of each entry button and the action of each action button, filled by the owner.
    std::unordered_map<KaButton*, Page> pages;
    std::unordered_map<KaButton*, std::function<void()>> actions;
    /// Called with the page after a click moved the selection; may be empty.
    std::function<void(Page)> selectionCallback;

private:
    static constexpr int INDENTED_PADDING = 32;

    void markSelected(KaButton* button, bool selected) {
        button->setSelected(selected);
        if (wxPanel* marker = getMarker(button)) {
            marker->SetBackgroundColour(selected ? NAV_SELECTION_MARKER_CLR : NAV_ENTRY_BG_CLR);
            marker->Refresh();
        }
    }

    void onButtonClick(wxCommandEvent& event) {
        auto* button = dynamic_cast<KaButton*>(event.GetEventObject());
        if (button == nullptr) {
            event.Skip();
            return;
        }
        if (auto action = actions.find(button); action != actions.end()) {
            if (action->second) {
                // A copy: the action may change the maps.
                const std::function<void()> run = action->second;
                run();
            }
            return;
        }
        auto found = pages.find(button);
        if (found == pages.end())
            return;
        if (button == activeButton) {
            // The press flipped the toggle; a selected entry stays selected.
            markSelected(button, true);
            return;
        }
        const Page page = found->second;
        setActive(page);
        if (selectionCallback) {
            const std::function<void(Page)> callback = selectionCallback;
            callback(page);
        }
    }

    wxBoxSizer* rowColumn = nullptr;
    int rowCount = 0;
    int* height = nullptr;
    std::unordered_map<KaButton*, wxPanel*> rows;
    std::unordered_map<KaButton*, wxPanel*> markers;
    KaButton* activeButton = nullptr;
};
