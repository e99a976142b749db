/*
 * Keeps one block of rows in a popup menu in step with a file history. A change signal or a direct
 * call runs `updatePaths`, which takes over the paths, removes the old block by its row ids and
 * builds a new one before or after the owner's entries. A chosen file row, by mouse or by key,
 * ends in `chooseFile`, which closes the menu and posts the full path. Clearing touches only the
 * history; the rows follow through the change signal, so the menu has to be connected for that.
 */
#include "dialogs/KaLastFilesMenuPopup.h"

#include "dialogs/TrimPath.h"
#include "gui/DropDownOption.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/KaOptionPanel.h"
#include "pgf/PaintedOption.h"
#include "uitexts/UiTexts.h"

#include <wx/event.h>

KaLastFilesMenuPopup* KaLastFilesMenuPopup::create(wxTopLevelWindow* parent,
                                                   wxEvtHandler* commandHandler, int commandId,
                                                   const wxString& keyPrefix, bool withClearRow,
                                                   FileHistory* history) {
    auto* menu = new KaLastFilesMenuPopup(parent, commandHandler, commandId, keyPrefix,
                                          withClearRow, history);
    // Answers a clear command that reaches the menu itself as a button event. Choosing the row
    // does not come this way: `executeMenuItem` clears directly and posts nothing.
    if (withClearRow)
        menu->Bind(wxEVT_BUTTON, &KaLastFilesMenuPopup::onClear, menu, CLEAR_ROW_ID);
    // The constructor does not connect. A menu made without `create` changes its file rows only
    // when `updatePaths` is called.
    menu->connectHistory();
    return menu;
}

KaLastFilesMenuPopup::KaLastFilesMenuPopup(wxTopLevelWindow* parent, wxEvtHandler* commandHandler,
                                           int commandId, const wxString& keyPrefix,
                                           bool withClearRow, FileHistory* history)
    : KaMenuPopup(parent, commandHandler), history(history ? history : FileHistory::getInstance()),
      keyPrefix(keyPrefix), commandId(commandId), withClearRow(withClearRow) {}

KaLastFilesMenuPopup::~KaLastFilesMenuPopup() {
    // Disconnected first, so that a history change cannot call into a menu that is being taken
    // down.
    historyConnections.clear();
    paths.clear();
}

void KaLastFilesMenuPopup::connectHistory() {
    // Dropping the old connection first keeps it at one, so a change never rebuilds the block
    // twice.
    historyConnections.clear();
    historyConnections += history->connectFileHistoryAction(
        FileHistoryAction::CHANGED, &KaLastFilesMenuPopup::onFileHistoryChanged, this);
}

SlotResult KaLastFilesMenuPopup::onFileHistoryChanged(FileHistoryActionSlotData) {
    updatePaths();
    return SlotResult::NEXT_SLOT;
}

void KaLastFilesMenuPopup::updatePaths() {
    paths = history->getFiles();
    // The old block goes even if the new list is empty; otherwise its separators and the clear row
    // would stay behind without files.
    clearFileMenuItems();
    if (!paths.empty())
        updatePathsInMenu();
}

void KaLastFilesMenuPopup::clear() {
    history->clear();
}

void KaLastFilesMenuPopup::onClear(wxCommandEvent&) {
    clear();
}

// Removal goes by id and takes every painted entry that carries it, so the owner's entries must
// not use the ids 253 to 256.
void KaLastFilesMenuPopup::clearFileMenuItems() {
    if (withClearRow) {
        removeMenuItems(CLEAR_SEPARATOR_ID);
        removeMenuItems(CLEAR_ROW_ID);
    }
    removeMenuItems(BLOCK_SEPARATOR_ID);
    removeMenuItems(FILE_ROW_ID);
}

// The row shows the shortened path, while its option carries the full one as its value.
// `chooseFile` reads that value, never the visible text.
PaintedOption* KaLastFilesMenuPopup::makeFileRow(const wxString& path) {
    PaintedOption* row =
        makeRow(std::make_unique<TypedDropDownOption<wxString>>(trimPath(path), wxString(), path));
    row->setBusinessId(FILE_ROW_ID);
    row->getStyles()->setExpand(true);
    return row;
}

void KaLastFilesMenuPopup::updatePathsInMenu() {
    // Everything is put first, so the block is built from its end to its start and the paths are
    // walked backwards. With the owner's entry X, the files a and b and a clear row, the steps
    // give: separator X; clear, separator, X; and finally a, b, separator, clear, separator, X.
    // The old block is already gone here, so the entry count covers the owner's entries alone.
    if (filesFirst) {
        if (getEntryCount() > 0)
            prependSeparator(BLOCK_SEPARATOR_ID);
        if (withClearRow) {
            prependMenuItem(uiText("CLEAR_LIST"), CLEAR_ROW_ID, wxString());
            prependSeparator(CLEAR_SEPARATOR_ID);
        }
        for (auto path = paths.rbegin(); path != paths.rend(); ++path)
            prependLayoutSupport(makeFileRow(*path));
    } else {
        // Here the parts are appended in reading order: X, separator, clear, separator, a, b.
        // `addSeparator` does nothing in an empty menu, so without owner entries the block starts
        // with the clear row or, lacking that, with the first file.
        if (withClearRow) {
            addSeparator(CLEAR_SEPARATOR_ID);
            addMenuItem(uiText("CLEAR_LIST"), CLEAR_ROW_ID, wxString());
        }
        addSeparator(BLOCK_SEPARATOR_ID);
        for (const wxString& path : paths)
            addLayoutSupport(makeFileRow(path));
    }
}

void KaLastFilesMenuPopup::chooseFile(Painted* painted) {
    auto* row = dynamic_cast<PaintedOption*>(painted);
    auto* option = row ? dynamic_cast<TypedDropDownOption<wxString>*>(row->getOption()) : nullptr;
    if (!option)
        return;
    // A copy of the path, so that the event does not depend on the row once the menu has closed.
    const wxString path = option->getValue();
    ok();
    if (wxEvtHandler* handler = getCommandHandler()) {
        wxCommandEvent event(wxEVT_BUTTON, commandId);
        event.SetString(path);
        // The event is queued and handled later from the event loop, not inside this click or key.
        // Without a handler the menu just closes.
        handler->AddPendingEvent(event);
    }
}

void KaLastFilesMenuPopup::executeMenuItem(Painted* painted) {
    // Null and elements that are not option rows are ignored, and the menu stays open.
    if (!dynamic_cast<PaintedOption*>(painted))
        return;
    switch (painted->getBusinessId()) {
    case FILE_ROW_ID:
        chooseFile(painted);
        return;
    case CLEAR_ROW_ID:
        // The menu empties the history itself: its owner need not know the clear row. The
        // rows go later, not while the click or key that chose this one is still handled.
        ok();
        CallAfter([this] { clear(); });
        return;
    default:
        KaMenuPopup::executeMenuItem(painted);
    }
}

// A click on a file row is handled here at once. Any other click goes to the base, which calls
// back into the `executeMenuItem` override above if the element can be chosen.
SlotResult KaLastFilesMenuPopup::onCanvasClick(KaCanvasActionSlotData data) {
    Painted* painted =
        getOptionPanel()->getCanvas()->getLeftClickScope().getReference().getPainted();
    if (painted && painted->getBusinessId() == FILE_ROW_ID) {
        chooseFile(painted);
        return SlotResult::NEXT_SLOT;
    }
    return KaMenuPopup::onCanvasClick(data);
}
