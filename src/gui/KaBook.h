#pragma once

#include "gui/GuiUtils.h"

#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

/// A book of pages without tabs, keyed by an enumeration. One component window can be shown on
/// several pages: it gets a slot on each, and the book keeps it in the slot of the current page.
/// Page-aware callbacks learn whether their page is the current one. The book owns its page
/// and slot panels (as their parent); it owns neither the components nor the callbacks' owners.
/// GUI thread only.
template <typename Page> class KaBook : public wxSimplebook {
public:
    KaBook(wxWindow* parent, wxWindowID id) : wxSimplebook(parent, id) {
        pageIndex.max_load_factor(1.0f);
        slots.max_load_factor(1.0f);
        pageAware.max_load_factor(1.0f);
    }

    /// Appends the panel as the page; the first page becomes the current one.
    bool addPage(wxWindow* panel, Page page) {
        const std::size_t index = GetPageCount();
        const bool added = AddPage(panel, wxString(), false);
        if (added) {
            pageIndex[page] = index;
            if (!hasCurrentPage) {
                currentPage = page;
                hasCurrentPage = true;
            }
            ensureConsistency();
        }
        return added;
    }

    /// A slot panel on the page for the component, which moves there when the page is current.
    /// The caller places the slot into the page's layout.
    wxPanel* requestSlot(Page page, wxWindow* component) {
        auto* slot =
            new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0x280000, "panel");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        slot->SetSizer(sizer);
        slots[page].emplace_back(component, slot);
        wxSizer* previous = component->GetContainingSizer();
        component->Reparent(slot);
        if (previous)
            previous->Detach(component);
        sizer->Add(component, 1, wxEXPAND);
        slot->Layout();
        ensureConsistency();
        return slot;
    }

    /// Makes the page current, moves shared components into its slots, tells the page-aware
    /// callbacks and gives the focus back to a shared component that had it. False for a page
    /// that was never added.
    bool setSelection(Page page) {
        auto found = pageIndex.find(page);
        if (found == pageIndex.end())
            return false;
        wxWindow* focus = wxWindow::FindFocus();
        wxWindow* focusedComponent = nullptr;
        if (focus) {
            for (const auto& [p, list] : slots) {
                for (const auto& [component, slot] : list) {
                    if (GuiUtils::isChildOf(component, focus)) {
                        focusedComponent = component;
                        break;
                    }
                }
                if (focusedComponent)
                    break;
            }
        }
        currentPage = page;
        hasCurrentPage = true;
        ensureConsistency();
        if (found->second >= GetPageCount())
            return false;
        SetSelection(found->second);
        if (focusedComponent) {
            wxWeakRef<wxWindow> previous(focus);
            wxWeakRef<wxWindow> component(focusedComponent);
            CallAfter([previous, component] {
                if (previous && previous->IsShownOnScreen() && previous->IsEnabled())
                    previous->SetFocus();
                else if (component && component->IsShownOnScreen() && component->IsEnabled())
                    component->SetFocus();
            });
        }
        return true;
    }

    /// Shows or hides the component's slot on the page; false when it has none there.
    bool setSlotVisible(Page page, wxWindow* component, bool visible) {
        auto found = slots.find(page);
        if (found == slots.end())
            return false;
        for (const auto& [c, slot] : found->second) {
            if (c != component)
                continue;
            slot->Show(visible);
            if (wxWindow* parent = slot->GetParent())
                parent->Layout();
            Layout();
            return true;
        }
        return false;
    }

    /// The callback is told at once (when a page is current) and after every change.
    void registerPageAware(Page page, const void* owner, std::function<void(bool)> callback) {
        pageAware[page].emplace_back(owner, std::move(callback));
        ensureConsistency();
    }

    /// The current page; throws std::runtime_error without one.
    Page getCurrentPage() const {
        if (!hasCurrentPage)
            throw std::runtime_error("No current page available");
        return currentPage;
    }

private:
    struct PageHash {
        std::size_t operator()(Page page) const { return static_cast<std::size_t>(page); }
    };
    using Slot = std::pair<wxWindow*, wxPanel*>;

    void ensureConsistency() {
        if (!hasCurrentPage)
            return;
        // Slots belong to their page's panel.
        for (auto& [page, list] : slots) {
            auto index = pageIndex.find(page);
            if (index == pageIndex.end() || index->second >= GetPageCount())
                continue;
            wxWindow* panel = GetPage(index->second);
            for (auto& [component, slot] : list)
                if (slot->GetParent() != panel)
                    slot->Reparent(panel);
        }
        // Shared components leave the hidden pages' slots and enter the current page's.
        for (auto& [page, list] : slots) {
            if (page == currentPage)
                continue;
            for (auto& [component, slot] : list) {
                if (wxSizer* sizer = slot->GetSizer())
                    sizer->Detach(component);
                slot->Layout();
            }
        }
        if (auto current = slots.find(currentPage); current != slots.end()) {
            for (auto& [component, slot] : current->second) {
                if (component->GetParent() != slot)
                    component->Reparent(slot);
                if (wxSizer* sizer = slot->GetSizer(); sizer && !sizer->GetItem(component))
                    sizer->Add(component, 1, wxEXPAND);
                slot->Layout();
            }
        }
        for (auto& [page, callbacks] : pageAware)
            for (auto& [owner, callback] : callbacks)
                callback(page == currentPage);
    }

    std::unordered_map<Page, std::size_t, PageHash> pageIndex;
    std::unordered_map<Page, std::vector<Slot>, PageHash> slots;
    std::unordered_map<Page, std::vector<std::pair<const void*, std::function<void(bool)>>>,
                       PageHash>
        pageAware;
    Page currentPage{};
    bool hasCurrentPage = false;
};
