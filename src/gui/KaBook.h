#pragma once

#include "gui/GuiUtils.h"

#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

/// What a page-aware registration ends: the callbacks of one book.
class PageAwareRegistry {
public:
    virtual ~PageAwareRegistry() = default;
    virtual void unregister(std::size_t id) = 0;
};

/// The registration of one page-aware callback of a `KaBook`: the book calls the callback while
/// the registration lives; destroying or resetting it ends the calls (also from inside a
/// callback). It may outlive its book, also while the book's child windows are destroyed.
/// Move-only. GUI thread only.
class PageAwareRegistration {
public:
    PageAwareRegistration() = default;
    PageAwareRegistration(std::weak_ptr<PageAwareRegistry> registry, std::size_t id)
        : registry(std::move(registry)), id(id) {}
    ~PageAwareRegistration() { reset(); }
    PageAwareRegistration(PageAwareRegistration&& other) noexcept
        : registry(std::move(other.registry)), id(other.id) {
        other.registry.reset();
    }
    PageAwareRegistration& operator=(PageAwareRegistration&& other) noexcept {
        if (this != &other) {
            reset();
            registry = std::move(other.registry);
            id = other.id;
            other.registry.reset();
        }
        return *this;
    }
    PageAwareRegistration(const PageAwareRegistration&) = delete;
    PageAwareRegistration& operator=(const PageAwareRegistration&) = delete;

    /// Ends the calls; nothing when they ended already or the book is gone.
    void reset() {
        if (std::shared_ptr<PageAwareRegistry> alive = registry.lock())
            alive->unregister(id);
        registry.reset();
    }
    /// Whether the registration still stands (its book may still call the callback).
    bool isActive() const { return !registry.expired(); }

private:
    std::weak_ptr<PageAwareRegistry> registry;
    std::size_t id = 0;
};

/// A book of pages without tabs, keyed by an enumeration. One component window can be shown on
/// several pages: it gets a slot on each, and the book keeps it in the slot of the current page.
/// Page-aware callbacks learn whether their page is the current one, for as long as their
/// registration lives. The book owns its page and slot panels (as their parent); it owns neither
/// the components nor the callbacks' owners. GUI thread only.
template <typename Page> class KaBook : public wxSimplebook {
public:
    KaBook(wxWindow* parent, wxWindowID id) : wxSimplebook(parent, id) {
        pageIndex.max_load_factor(1.0f);
        slots.max_load_factor(1.0f);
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

    /// The callback is told at once (when a page is current) and after every change, until the
    /// returned registration ends. The owner is kept with the callback as its key.
    [[nodiscard]] PageAwareRegistration registerPageAware(Page page, const void* owner,
                                                          std::function<void(bool)> callback) {
        const std::size_t id = ++pageAware->lastId;
        pageAware->entries.push_back(PageAware{id, page, owner, std::move(callback)});
        PageAwareRegistration registration(pageAware, id);
        ensureConsistency();
        return registration;
    }

    /// The number of page-aware callbacks the book calls.
    std::size_t getPageAwareCount() const {
        std::size_t count = 0;
        for (const PageAware& entry : pageAware->entries)
            count += entry.callback ? 1 : 0;
        return count;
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
    struct PageAware {
        std::size_t id;
        Page page;
        const void* owner;
        std::function<void(bool)> callback;
    };

    /// The callbacks in registration order, shared with the registrations only weakly.
    struct PageAwareList : PageAwareRegistry {
        std::vector<PageAware> entries;
        std::size_t lastId = 0;
        int notifyingDepth = 0;

        /// While callbacks run the entry is only emptied (the calls skip it) and erased after.
        void unregister(std::size_t id) override {
            for (PageAware& entry : entries)
                if (entry.id == id)
                    entry.callback = nullptr;
            if (notifyingDepth == 0)
                eraseEnded();
        }
        void eraseEnded() {
            std::erase_if(entries, [](const PageAware& entry) { return !entry.callback; });
        }
    };

    /// Tells every live callback its page's state in registration order; a callback may
    /// register or unregister others (and itself) meanwhile.
    void notifyPageAware() {
        const std::shared_ptr<PageAwareList> list = pageAware;
        ++list->notifyingDepth;
        for (std::size_t i = 0; i < list->entries.size(); ++i) {
            if (!list->entries[i].callback)
                continue;
            const bool current = list->entries[i].page == currentPage;
            // A copy: the callback may end its own registration while it runs.
            const std::function<void(bool)> callback = list->entries[i].callback;
            callback(current);
        }
        if (--list->notifyingDepth == 0)
            list->eraseEnded();
    }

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
        notifyPageAware();
    }

    std::unordered_map<Page, std::size_t, PageHash> pageIndex;
    std::unordered_map<Page, std::vector<Slot>, PageHash> slots;
    std::shared_ptr<PageAwareList> pageAware = std::make_shared<PageAwareList>();
    Page currentPage{};
    bool hasCurrentPage = false;
};
