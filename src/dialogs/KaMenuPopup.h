#pragma once

#include "dialogs/KaDialogShells.h"
#include "gui/scaling/BaseSize.h"
#include "pgf/KaCanvas.h"

#include <wx/colour.h>
#include <wx/string.h>

#include <memory>
#include <unordered_map>
#include <vector>

class DropDownOption;
class KaImageResource;
class KaOptionPanel;
class LayoutSupport;
class Painted;
class PaintedOption;
class wxEvtHandler;
class wxKeyEvent;

/// The program's own popup menu: a border-less popup holding a keyboard-navigable list of
/// painted rows (items with a text, an optional image and a tool tip, identified by an integer
/// id) and thin separator lines. Choosing an item closes the popup and then posts a button
/// command with the item's id to the handler given at construction, so that owners handle
/// menu choices like button clicks.
///
/// The menu owns its entries (and the options of its item rows); ids need not be unique, and
/// every operation by id acts on all entries carrying it. Building the menu neither lays it
/// out nor repaints it: every opening rebuilds the list from the entries. GUI thread only.
class KaMenuPopup : public KaPopupWindow {
public:
    static const wxColour SEPARATOR_CLR;
    static constexpr int MAX_VISIBLE_ITEMS = 15;

    /// The handler is not owned and must outlive the menu's last choice.
    KaMenuPopup(wxTopLevelWindow* parent, wxEvtHandler* commandHandler);
    ~KaMenuPopup() override;

    /// Appends an item row and returns it.
    virtual PaintedOption* addMenuItem(const wxString& text, int id, const wxString& toolTip);
    /// Appends an item row with an image at the manager tool-popup button size.
    virtual PaintedOption* addMenuItem(const wxString& text, KaImageResource* image, int id,
                                       const wxString& toolTip);
    /// Appends an item row with an image of the given scalable size.
    virtual PaintedOption* addMenuItem(const wxString& text, KaImageResource* image,
                                       const BaseSize<wxSize>& imageSize, int id,
                                       const wxString& toolTip);
    /// Puts an item row first.
    virtual PaintedOption* prependMenuItem(const wxString& text, int id, const wxString& toolTip);
    /// Sets the tool tip of every painted entry with the id.
    virtual void setToolTip(int id, const wxString& text);
    /// Appends a separator; nothing while the menu has no entry.
    virtual void addSeparator(int id);
    /// Puts a separator first, also into an empty menu.
    virtual void prependSeparator(int id);
    /// Appends any layout element (null is ignored); the menu owns it from now on.
    virtual void addLayoutSupport(LayoutSupport* element);
    /// Enables or disables every painted entry with the id; a disabled entry loses the focus.
    void enableItem(int id, bool enable);
    /// Shows or hides every painted entry with the id; a hidden entry loses the focus.
    void showItem(int id, bool show);
    /// Deletes every painted entry with the id (separators included).
    virtual void removeMenuItems(int id);

    KaOptionPanel* getOptionPanel() const { return optionPanel; }
    const std::vector<LayoutSupport*>& getEntries() const { return entries; }
    std::size_t getEntryCount() const { return entries.size(); }
    wxEvtHandler* getCommandHandler() const { return commandHandler; }
    /// Whether the element is a separator made by this menu.
    static bool isSeparator(const LayoutSupport* element);

protected:
    /// Tab and Shift+Tab, Up and Down move the keyboard focus over the enabled, clickable
    /// entries; Enter chooses the focused one; other keys go to the dialog base (Escape).
    void onCharHook(wxKeyEvent& event) override;
    void createComponents();
    void connectComponents();
    void initComponents();
    void layoutComponents();
    /// Closes the popup with OK, then posts a button command with the element's business id.
    virtual void executeMenuItem(Painted* painted);
    virtual SlotResult onCanvasClick(KaCanvasActionSlotData data);
    /// Rebuilds the list from the entries, hides a trailing separator and sizes the popup.
    void beforeOpen() override;

    /// An item row around the option, themed as a menu row; the menu owns both from now on
    /// (the row is not yet an entry).
    PaintedOption* makeRow(std::unique_ptr<DropDownOption> option);
    /// Puts the element first; the menu owns it from now on.
    void prependLayoutSupport(LayoutSupport* element);
    /// The element as an enabled, clickable painted element, else null.
    static Painted* asChoosable(LayoutSupport* element);

private:
    PaintedOption* makeItem(const wxString& text, int id, const wxString& toolTip);
    LayoutSupport* makeSeparator(int id);
    void adopt(LayoutSupport* element);
    void rebuildCanvas();
    void updateSeparators();
    void deleteEntry(LayoutSupport* element);
    void repaint();

    KaOptionPanel* optionPanel = nullptr;
    std::vector<LayoutSupport*> entries;
    std::unordered_map<const LayoutSupport*, std::unique_ptr<DropDownOption>> options;
    wxEvtHandler* commandHandler;
    ScopedConnections connections;
};
