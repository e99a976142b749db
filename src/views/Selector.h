#pragma once

#include "gui/PPISupport.h"
#include "utils/Component.h"
#include "utils/SignalHub.h"

#include <wx/panel.h>
#include <wx/string.h>

#include <utility>
#include <vector>

class KaGroupedButton;
class wxBoxSizer;
class wxCommandEvent;

/// One choice of a grouped-button selector: an id (also the window id of its button) and the
/// text of its button. Made and kept by the selector's owner.
class SelectorElement {
public:
    SelectorElement() = default;
    SelectorElement(int id, wxString title) : id(id), title(std::move(title)) {}
    virtual ~SelectorElement() = default;

    virtual int getId() const { return id; }
    virtual wxString getTitle() const { return title; }

protected:
    int id = -1;
    wxString title;
};

/// The elements of a selector in button order; refers to them without owning them. Equal when
/// both lists hold the same element pointers in the same order.
template <class Element> class SelectorData {
public:
    virtual ~SelectorData() = default;
    virtual bool operator==(const SelectorData& other) const { return elements == other.elements; }

    std::vector<Element*> elements;
};

/// `selection`: the selected element, none at first.
template <class Element> struct SelectorState { Element* selection = nullptr; };

KA_SIGNAL_HUB(SelectorAction);

/// A row of grouped toggle buttons, one per element, of which one is selected; pressing a button
/// selects its element and raises `SELECTED`. It knows nothing of views: its elements are plain
/// records that the owner keeps for the selector's lifetime.
///
/// `setData` is meant to be called once; a later call with other elements rebuilds the row (the
/// old buttons are unbound and destroyed) and selects the first new element. GUI thread only.
template <class Button, class Element>
class Selector : public wxPanel,
                 public DataTransceiver<SelectorData<Element>, SelectorState<Element>>,
                 public SelectorActionObserveable,
                 public PPISupport {
public:
    /// The base size of the space between two buttons.
    static constexpr int BUTTON_SPACE = 16;

    Selector(wxWindow* parent, int id, const wxPoint& position = wxDefaultPosition);
    ~Selector() override;

    /// Makes a button per element (an equal list changes nothing) and selects the first one.
    void setData(SelectorData<Element> newData) override;
    /// Selects the element (nothing when there are no buttons or it is selected already) and
    /// raises `SELECTED`. An element that is not in the data is stored and no button is marked.
    virtual void setSelection(Element* element);
    /// Selects the first element with that id; an unknown id changes nothing.
    virtual void setSelection(int id);
    /// The elements' ids in button order.
    virtual std::vector<int> getIds() const;
    virtual Element* getSelection() const { return this->state.selection; }

    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override {}

    const std::vector<Button*>& getButtons() const { return buttons; }
    wxBoxSizer* getButtonSizer() const { return buttonSizer; }

private:
    void removeButtons();
    void onTabSelect(wxCommandEvent& event);

    wxBoxSizer* buttonSizer = nullptr;
    std::vector<Button*> buttons;
};

extern template class SelectorData<SelectorElement>;
extern template class Selector<KaGroupedButton, SelectorElement>;
