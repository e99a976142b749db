/*
 * Builds the File and Edit menus of the menu bar and keeps their texts and enabled states in step
 * with the rest of the program. The constructor creates the items, writes the shortcuts into their
 * labels and then registers for changes of hotkeys, preferences, file history and command stack.
 * Label changes go through one method that rewrites the shortcut texts from the plain UI texts.
 * The Edit items start disabled: undo and redo follow the command stack, while the clipboard and
 * selection items are worked out when the Edit menu opens. The destructor takes the bar out of the
 * objects that outlive it.
 */
#include "app/MainMenu.h"

#include "commands/CommandRegistry.h"
#include "data/Subscription.h"
#include "dialogs/DialogOpenings.h"
#include "editor/Editor.h"
#include "editor/EditorSyncController.h"
#include "editor/WxClipboardBackend.h"
#include "filedialogs/FileHistory.h"
#include "input/HotkeyManager.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/EditorCaret.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include <initializer_list>

namespace {

// The hotkeys whose changes rewrite the shortcut texts.
const char* const OBSERVED_HOTKEYS[] = {
    KEYID_COPY,    KEYID_COPY_REFERENCE, KEYID_COPY_WITH_REFERENCE,
    KEYID_CUT,     KEYID_LOAD,           KEYID_NEW_TEXT,
    KEYID_PASTE,   KEYID_REDO,           KEYID_SAVE,
    KEYID_SAVE_AS, KEYID_SELECT_ALL,     KEYID_UNDO};

// Without preferences the answer is false, which gives the swapped copy shortcuts in
// `updateMenuItemHotkeys`.
bool copyType() {
    return mainPrefs && mainPrefs->GetPrefBool(PREFID_COPY_TYPE);
}

} // namespace

// The order matters: the shortcuts are written into existing items, and the observers come last
// because their handlers use the menu pointers set before.
MainMenu::MainMenu() {
    createAndAppendFileMenu();
    createAndAppendEditMenu();
    updateMenuItemHotkeys();
    connectComponents();
}

MainMenu::~MainMenu() {
    // Either manager may be missing, so each is tested before it is told to forget this observer.
    if (HotkeyManager* hotkeys = HotkeyManager::getInstance())
        hotkeys->deregisterObserver(this);
    if (mainPrefs)
        mainPrefs->deregisterObserver(this);
    // The file history outlives the bar: it must not fill a destroyed menu.
    FileHistory::getInstance()->RemoveMenu(recentProjectsMenu);
}

void MainMenu::createAndAppendFileMenu() {
    fileMenu = new wxMenu;
    fileMenu->Append(ID_ABOUT, uiText("ABOUT"));
    fileMenu->Append(ID_PREFERENCES, uiText("PREFERENCES"));
    fileMenu->Append(ID_NEW_PROJECT, uiText("NEW_PROJECT"));
    fileMenu->AppendSeparator();
    fileMenu->Append(ID_OPEN_PROJECT, uiText("OPEN_PROJECT"));

    recentProjectsMenu = new wxMenu;
    recentProjectsMenu->AppendSeparator();
    recentProjectsMenu->Append(ID_CLEAR_LIST, uiText("CLEAR_LIST"));
    recentProjectsEntry =
        fileMenu->AppendSubMenu(recentProjectsMenu, uiText("USED_PROJECTS"), wxEmptyString);
    // Disabled until the number of known projects has been read at the end of this method.
    recentProjectsEntry->Enable(false);

    fileMenu->Append(ID_FUSION_PROJECT, uiText("FUSION_PROJECT"));
    fileMenu->AppendSeparator();
    fileMenu->Append(ID_SAVE, uiText("HOTKEYLABEL_SAVE"));
    fileMenu->Append(ID_SAVE_AS, uiText("HOTKEYLABEL_SAVEAS"));
    fileMenu->AppendSeparator();
    fileMenu->Append(ID_IMPORT_TEXTS, uiText("IMPORT_TEXTS"));
    fileMenu->Append(ID_NEW_TEXT, uiText("NEW_TEXT"));
    fileMenu->Append(ID_LOAD_MEDIA, uiText("LOAD_MEDIA_FILE"));
    // From here on the bar owns the menu, and the menu its submenu; the members are plain pointers
    // that must not be deleted.
    Append(fileMenu, uiText("MENU_FILE"));

    FileHistory* history = FileHistory::getInstance();
    // The history keeps using this menu for later changes, which is why the destructor has to
    // remove it again.
    history->UseMenu(recentProjectsMenu);
    history->AddFilesToMenu(recentProjectsMenu);
    recentProjectsEntry->Enable(history->GetCount() > 0);
}

void MainMenu::createAndAppendEditMenu() {
    editMenu = new wxMenu;
    auto append = [this](int id, const char* key) {
        editMenu->Append(id, uiText(key));
        // Disabled from the start, as no editor or command is known yet. `updateEditMenu` and
        // `updateUndoRedo` enable what applies.
        editMenu->Enable(id, false);
    };
    append(ID_UNDO, "UNDO");
    append(ID_REDO, "REDO");
    editMenu->AppendSeparator();
    append(ID_CUT, "HOTKEYLABEL_CUT");
    append(ID_COPY, "HOTKEYLABEL_COPY");
    append(ID_COPY_WITH_REFERENCE, "PREF_COPY_TYPE");
    append(ID_COPY_REFERENCE, "HOTKEYLABEL_COPY_REFERENCE");
    append(ID_PASTE, "HOTKEYLABEL_PASTE");
    editMenu->AppendSeparator();
    append(ID_SELECT_ALL, "HOTKEYLABEL_SELECT_ALL");
    Append(editMenu, uiText("EDIT"));
}

void MainMenu::updateMenuItemHotkeys() const {
    updateMenuItemHotkey(fileMenu, ID_NEW_TEXT, uiText("NEW_TEXT"), KEYID_NEW_TEXT);
    updateMenuItemHotkey(fileMenu, ID_OPEN_PROJECT, uiText("OPEN_PROJECT"), KEYID_LOAD);
    updateMenuItemHotkey(fileMenu, ID_SAVE, uiText("HOTKEYLABEL_SAVE"), KEYID_SAVE);
    updateMenuItemHotkey(fileMenu, ID_SAVE_AS, uiText("HOTKEYLABEL_SAVEAS"), KEYID_SAVE_AS);
    updateMenuItemHotkey(editMenu, ID_UNDO, uiText("UNDO"), KEYID_UNDO);
    updateMenuItemHotkey(editMenu, ID_REDO, uiText("REDO"), KEYID_REDO);
    // The preference decides which of the two copy items carries which shortcut. If it is set,
    // each item shows its own; if not, the two are swapped, and plain copying shows the shortcut
    // of `KEYID_COPY_WITH_REFERENCE`. Both items have to be updated together, or they would show
    // the same shortcut.
    const bool copyFirst = copyType();
    updateMenuItemHotkey(editMenu, ID_COPY, uiText("HOTKEYLABEL_COPY"),
                         copyFirst ? KEYID_COPY : KEYID_COPY_WITH_REFERENCE);
    updateMenuItemHotkey(editMenu, ID_COPY_WITH_REFERENCE, uiText("PREF_COPY_TYPE"),
                         copyFirst ? KEYID_COPY_WITH_REFERENCE : KEYID_COPY);
    updateMenuItemHotkey(editMenu, ID_COPY_REFERENCE, uiText("HOTKEYLABEL_COPY_REFERENCE"),
                         KEYID_COPY_REFERENCE);
    updateMenuItemHotkey(editMenu, ID_CUT, uiText("HOTKEYLABEL_CUT"), KEYID_CUT);
    updateMenuItemHotkey(editMenu, ID_PASTE, uiText("HOTKEYLABEL_PASTE"), KEYID_PASTE);
    updateMenuItemHotkey(editMenu, ID_SELECT_ALL, uiText("HOTKEYLABEL_SELECT_ALL"),
                         KEYID_SELECT_ALL);
}

// `text` must be the label without a shortcut. A missing menu, item, manager or shortcut leaves
// the label as it is.
void MainMenu::updateMenuItemHotkey(const wxMenu* menu, int id, const wxString& text,
                                    const wxString& hotkeyId) const {
    if (!menu)
        return;
    wxMenuItem* item = menu->FindItem(id);
    if (!item)
        return;
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    // The toolkit reads the accelerator after the tab, by its English key names in every
    // language (a German "Strg" would lose the shortcut without the toolkit's German catalogue).
    const wxString shortcut = hotkeys ? hotkeys->getAccelerator(hotkeyId) : wxString();
    if (shortcut.empty())
        return;
    // Built from the plain text, not from the present label, so repeated updates do not add a
    // second shortcut. "Save" with "Ctrl+S" becomes "Save", a tab and "Ctrl+S".
    item->SetItemLabel(text + "\t" + shortcut);
}

void MainMenu::connectComponents() {
    if (HotkeyManager* hotkeys = HotkeyManager::getInstance())
        for (const char* id : OBSERVED_HOTKEYS)
            hotkeys->registerObserver(this, id);
    if (mainPrefs)
        mainPrefs->registerObserver(this, PREFID_COPY_TYPE, false);
    connections += FileHistory::getInstance()->connectFileHistoryAction(
        FileHistoryAction::CHANGED, &MainMenu::onFileHistoryChanged, this);
    Bind(wxEVT_MENU_OPEN, &MainMenu::onMenuOpen, this);
    // The cast names the observer base under which the bar is registered; its events arrive in
    // `onCommandStackEvent`.
    registrations += CommandRegistry::enregisterObserver(static_cast<CommandStackObserver&>(*this),
                                                         Subscription(true, false, 0b111, 0));
}

// The arguments are not needed: all labels are rewritten, which covers the swap of the two copy
// shortcuts too.
void MainMenu::onPreferenceEvent(wxString, PreferenceEventType) {
    updateMenuItemHotkeys();
}

SlotResult MainMenu::onFileHistoryChanged(FileHistoryActionSlotData) {
    recentProjectsEntry->Enable(FileHistory::getInstance()->GetCount() > 0);
    // Passes the event on to the other listeners of the history.
    return SlotResult::NEXT_SLOT;
}

void MainMenu::onMenuOpen(wxMenuEvent& event) {
    // A menu opened from the bar is a click outside the popups shown, and the tooltip goes.
    DialogOpenings::beforeOpening(nullptr, true);
    // Only the Edit menu has states that depend on the editor and the clipboard; opening another
    // menu does not cause these checks.
    if (event.GetMenu() == editMenu)
        updateEditMenu();
    // Lets other handlers of the same event run as well.
    event.Skip();
}

void MainMenu::onCommandStackEvent(CommandStackEvent*) {
    // Keeps undo and redo current while the menu is closed, not just at its next opening.
    updateUndoRedo();
}

void MainMenu::updateUndoRedo() {
    // Without a used project the command stack is not asked and the item is disabled.
    editMenu->Enable(ID_UNDO, CommandRegistry::getUsedProject() && CommandRegistry::canUndo());
    editMenu->Enable(ID_REDO, CommandRegistry::getUsedProject() && CommandRegistry::canRedo());
}

void MainMenu::updateEditMenu() {
    const bool activeEditor = EditorCaret::get().hasActiveEditor();
    // Copying and cutting act on the active editor's selections.
    Editor* editor = EditorSyncController::getInstance().getActiveEditor().value_or(nullptr);
    // Both are needed: the caret must report an active editor, and the controller must supply the
    // object whose selections are asked for. A null editor counts as no selection.
    const bool editorWithSelection = activeEditor && editor && editor->hasSelections();
    for (int id : {ID_COPY, ID_COPY_REFERENCE, ID_COPY_WITH_REFERENCE, ID_CUT})
        if (editMenu->FindItem(id))
            editMenu->Enable(id, editorWithSelection);
    updateUndoRedo();
    // Paste acts on the active editor, with or without a selection, while there is text to
    // paste; the clipboard is opened only with an active editor.
    if (editMenu->FindItem(ID_PASTE))
        editMenu->Enable(ID_PASTE, activeEditor && clipboardHoldsText());
    if (editMenu->FindItem(ID_SELECT_ALL))
        editMenu->Enable(ID_SELECT_ALL, activeEditor);
}

bool MainMenu::clipboardHoldsText() {
    return WxClipboardBackend::holdsText();
}
