#include "managers/MnemonicManager.h"

#include "commands/Command.h"
#include "commands/MnemonicCommand.h"
#include "controls/KaButton.h"
#include "data/Mnemonics.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/KaManagerDialog.h"
#include "dialogs/KaMenuPopup.h"
#include "dialogs/MessageDlg.h"
#include "dnd/DropIndicators.h"
#include "dnd/DropPosition.h"
#include "dnd/DropTarget.h"
#include "dnd/EntityDropSourceFactory.h"
#include "dnd/InternalDropDataValidator.h"
#include "dnd/ListDropPositionFinders.h"
#include "editdialogs/MnemonicEditDlg.h"
#include "entityrows/PaintedMnemonic.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "input/HotkeyManager.h"
#include "managers/presets/MnemonicPresets.h"
#include "pgf/KaCanvas.h"
#include "pgf/KaCanvasPanel.h"
#include "pgf/PaintedOption.h"
#include "pgf/PaintedSizer.h"
#include "pgf/PaintedToolBar.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/AsciiCase.h"
#include "utils/Converter.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/toplevel.h>

#include <system_error>

namespace {

constexpr int MENU_IDS[] = {MnemonicManager::ID_NEW,
                            MnemonicManager::ID_IMPORT,
                            MnemonicManager::ID_EXPORT,
                            MnemonicManager::ID_CLEAR,
                            MnemonicManager::ID_PRESET_AUTOCORRECTION_DE,
                            MnemonicManager::ID_PRESET_TORVANE_ISMOR,
                            MnemonicManager::ID_PRESET_JEFFERSON};

/// The text after the last dot of the path (the whole path without a dot).
wxString extensionOf(const wxString& path) {
    const int dot = path.Find('.', true);
    return dot == wxNOT_FOUND ? path : path.Mid(static_cast<size_t>(dot) + 1);
}

} // namespace

// --- The toolkit's dialogs ---

std::optional<wxString> MnemonicFileUi::choosePath(wxWindow* parent,
                                                   const MnemonicFileRequest& request) {
    wxFileDialog dialog(parent, request.title, request.folder, wxString(), request.filter,
                        request.style);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetPath();
}

bool MnemonicFileUi::askIfYes(wxTopLevelWindow* parent, const wxString& text) {
    return MessageDlg::askIfYes(parent, text);
}

void MnemonicFileUi::notify(wxTopLevelWindow* parent, const wxString& text) {
    MessageDlg::notify(parent, text);
}

// --- Construction ---

MnemonicManager* MnemonicManager::create(wxWindow* parent) {
    auto* manager = new MnemonicManager(parent);
    manager->setAlignment(wxALIGN_RIGHT);
    manager->setDlgAlignment(0);
    manager->SetBackgroundColour(MNEMONICS_MANAGER_BG_CLR);
    manager->initControllers();
    manager->createComponents();
    manager->connectComponents();
    manager->initComponents();
    manager->initialized = true;
    manager->updatePPI();
    return manager;
}

MnemonicManager::MnemonicManager(wxWindow* parent)
    : Manager(parent, wxID_ANY, DROP_SOURCE_ID, wxString(), wxDefaultPosition, wxDefaultSize,
              uiText("MNEMONICS")) {
    setClearForNewProject(false);
}

MnemonicManager::~MnemonicManager() {
    // The list's hub and the canvas first, so no notice reaches a half-destroyed panel.
    connections.clear();
    registrations.clear();
    for (int id : MENU_IDS)
        Unbind(wxEVT_BUTTON, &MnemonicManager::onMenuButton, this, id);
    if (menuPopup)
        menuPopup->Destroy();
    menuPopup = nullptr;
}

void MnemonicManager::createComponents() {
    createManagerComponents();
    headButton->setStandardImg(ImageResources::DOTS_WHITE);
    for (ScopeId scope : {DELETE_SCOPE, EDIT_SCOPE})
        canvas->addOneClickScope(scope);
}

void MnemonicManager::connectComponents() {
    for (int id : MENU_IDS)
        Bind(wxEVT_BUTTON, &MnemonicManager::onMenuButton, this, id);
    connections += canvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                 &MnemonicManager::onMnemonicClick, this);
    Mnemonics& list = Mnemonics::getInstance();
    connections += list.connectMnemonicsAction(MnemonicsAction::MNEMONICS_SET,
                                               &MnemonicManager::onMnemonicsSet, this);
    connections += list.connectMnemonicsAction(MnemonicsAction::MNEMONICS_CLEARED,
                                               &MnemonicManager::onMnemonicsCleared, this);
    connections += list.connectMnemonicsAction(MnemonicsAction::MNEMONIC_ADDED,
                                               &MnemonicManager::onMnemonicAdded, this);
    connections += list.connectMnemonicsAction(MnemonicsAction::MNEMONIC_REMOVED,
                                               &MnemonicManager::onMnemonicRemoved, this);
    connections += list.connectMnemonicsAction(MnemonicsAction::MNEMONIC_CHANGED,
                                               &MnemonicManager::onMnemonicChanged, this);
    connections += list.connectMnemonicsAction(MnemonicsAction::MNEMONIC_MOVED,
                                               &MnemonicManager::onMnemonicMoved, this);
}

void MnemonicManager::initComponents() {
    setHeadHotkey(KEYID_NEW_MNEMONIC);
    setHeadHotkeyToolTip(uiText("MNEMONIC_NEW"));
    // The list may have been loaded before the panel existed.
    layoutCanvas();
}

void MnemonicManager::defineStyles() {
    Manager::defineStyles();
    evenRowStyles = addStyles(std::unique_ptr<Styles>(entityStyles->clone()));
    evenRowStyles->setBackgroundColor(MNEMONICCTRL_WHITE)
        .setForegroundColor(*wxBLACK)
        .setScaledSpace(BaseSize<int>(5))
        .setScaledHeight(MNEMONIC_BASE_HEIGHT);
    evenRowStyles->setShared(true);
    oddRowStyles = addStyles(std::unique_ptr<Styles>(entityStyles->clone()));
    oddRowStyles->setBackgroundColor(MNEMONICCTRL_GRAY)
        .setForegroundColor(*wxBLACK)
        .setScaledSpace(BaseSize<int>(5))
        .setScaledHeight(MNEMONIC_BASE_HEIGHT);
    oddRowStyles->setShared(true);
    // The coloured rows touch.
    sizer->getStyles()->setScaledSpace(BaseSize<int>(0));
}

void MnemonicManager::useCreateToolBars() {
    toolBar = new PaintedToolBar(canvas->getOverlayPanel(), toolBarBackgroundStyles,
                                 toolBarButtonSizerStyles);
    toolBar->setDisposable(false);
    toolBar->setEnabled(false);
    toolBar->setImageSize(MANAGER_TOOLPOPUP_BUTTON_SIZE_BASE);
    toolBar->addToolBarButton(EDIT_SCOPE, ImageResources::PENCIL_DARK, uiText("EDIT"),
                              toolBarButtonStyles);
    toolBar->addToolBarButton(DELETE_SCOPE, ImageResources::DELETE_DARK, uiText("DELETE"),
                              toolBarButtonStyles);
    addToolBarToOverlay(toolBar);
    canvas->updateOverlay();
}

void MnemonicManager::useCreateEditDlg() {
    editDlg = MnemonicEditDlg::create(KaDialogBase::resolveDialogParent(this));
}

void MnemonicManager::useCreateMenuPopup() {
    menuPopup = new KaMenuPopup(KaDialogBase::resolveDialogParent(this), this);
    newMnemonicItem = menuPopup->addMenuItem(uiText("MNEMONIC_NEW"), ID_NEW, wxString());
    menuPopup->addMenuItem(uiText("MNEMONIC_IMPORT"), ID_IMPORT, wxString());
    menuPopup->addMenuItem(uiText("MNEMONIC_EXPORT"), ID_EXPORT, wxString());
    menuPopup->addSeparator(ID_SEPARATOR);
    // Each preset by its name, with a line on what it does.
    menuPopup->addMenuItem(uiText("MNEMONICS_PRESET_AUTOCORRECTION_DE"),
                           ID_PRESET_AUTOCORRECTION_DE,
                           uiText("MNEMONICS_PRESET_AUTOCORRECTION_DE_HINT"));
    menuPopup->addMenuItem(uiText("MNEMONICS_PRESET_TORVANE_ISMOR"), ID_PRESET_TORVANE_ISMOR,
                           uiText("MNEMONICS_PRESET_TORVANE_ISMOR_HINT"));
    menuPopup->addMenuItem(uiText("MNEMONICS_PRESET_JEFFERSON"), ID_PRESET_JEFFERSON,
                           uiText("MNEMONICS_PRESET_JEFFERSON_HINT"));
    menuPopup->addSeparator(ID_SEPARATOR);
    menuPopup->addMenuItem(uiText("MNEMONICS_CLEAR"), ID_CLEAR, wxString())
        ->setTheme(Theme::MENU_OPTION_ALERT);
    menuPopup->setTrigger(headButton, true, wxALIGN_RIGHT | wxALIGN_BOTTOM, 128);
}

void MnemonicManager::useCreateDropTarget() {
    auto target = std::make_unique<DropTarget>(
        canvas, std::make_unique<MnemonicManagerDropPositionFinder>(canvas));
    target->addAllowedDropSource(DROP_SOURCE_ID);
    target->addInternalValidator(std::make_shared<InternalDropDataValidator<int>>());
    target->setDropIndicator(std::make_unique<MnemonicManagerDropIndicator>(canvas));
    dropTarget = target.get();
    canvas->SetDropTarget(target.release());
    connections += dropTarget->connectDropTargetAction(DropTargetAction::INTERNAL_DROP_FINISHED,
                                                       &MnemonicManager::onDropFinished, this);
}

void MnemonicManager::useSetDropSourceFactory() {
    canvas->setDropSourceFactory(std::make_unique<MnemonicDropSourceFactory>(DROP_SOURCE_ID));
}

bool MnemonicManager::isEntity(Painted* element) const {
    return dynamic_cast<PaintedMnemonic*>(element) != nullptr;
}

void MnemonicManager::updateHeadHotkey() {
    // The tool tip goes on the menu item that creates a shortcut, not on the head button.
    if (headHotkeyToolTip.empty() || !newMnemonicItem)
        return;
    newMnemonicItem->setToolTip(
        headHotkey.empty()
            ? headHotkeyToolTip
            : HotkeyManager::getInstance()->addLabelWithBrackets(headHotkeyToolTip, headHotkey));
}

void MnemonicManager::useOnPaintedEntered(const PaintedScope& scope) {
    Painted* row = scope.getReference().getPainted();
    if (!toolBar || !isEntity(row))
        return;
    // The bar blends with the white or grey row under it.
    const wxColour background = row->getStyles()->getBackgroundColor();
    toolBarBackgroundStyles->setBackgroundColor(background);
    toolBarButtonStyles->setBackgroundColor(background);
    enableToolBar(scope, toolBar, canvas);
}

// --- Rows ---

void MnemonicManager::clear() {
    canvas->clear();
}

void MnemonicManager::updateModelAndLayout() {
    FreezeScope frozen(canvasPanel);
    const wxPoint scroll = canvasPanel->getScrollPos();
    layoutCanvas();
    canvasPanel->scroll(scroll);
}

void MnemonicManager::layoutCanvas() {
    FreezeScope frozen(canvasPanel);
    disableToolBars();
    canvas->clear();
    const std::vector<Mnemonic> mnemonics = Mnemonics::getInstance().getMnemonics();
    setExpectedItemCount(static_cast<int>(mnemonics.size()));
    for (const Mnemonic& mnemonic : mnemonics)
        addMnemonic(mnemonic.getId());
    updateStyles();
    canvas->layout(false, LayoutMode::Force);
    canvas->pushMouseMotionEvent();
    canvasPanel->Refresh();
}

void MnemonicManager::addMnemonic(int mnemonicId) {
    if (getMnemonic(mnemonicId))
        return;
    auto* row = new PaintedMnemonic(evenRowStyles, mnemonicId);
    row->setBusinessId(mnemonicId);
    addEntityLabel(row);
}

PaintedMnemonic* MnemonicManager::getMnemonic(int mnemonicId) const {
    for (const PaintedSizerItem& item : *sizer)
        if (auto* row = dynamic_cast<PaintedMnemonic*>(item.getElement()))
            if (row->getBusinessId() == mnemonicId)
                return row;
    return nullptr;
}

void MnemonicManager::updateStyles() {
    int count = 0;
    for (const PaintedSizerItem& item : *sizer)
        if (auto* row = dynamic_cast<PaintedMnemonic*>(item.getElement()))
            row->setSharedStyles(count++ % 2 == 1 ? oddRowStyles : evenRowStyles);
    canvas->refresh();
}

void MnemonicManager::scrollToMnemonic(int mnemonicId) {
    for (const PaintedSizerItem& item : *sizer) {
        LayoutSupport* element = item.getElement();
        if (!dynamic_cast<PaintedMnemonic*>(element) || element->getBusinessId() != mnemonicId)
            continue;
        canvasPanel->scroll(wxPoint(0, item.getLayoutResult().getPosition().y));
        return;
    }
}

// --- List notices ---

SlotResult MnemonicManager::onMnemonicsSet(MnemonicsActionSlotData) {
    updateModelAndLayout();
    return SlotResult::NEXT_SLOT;
}

SlotResult MnemonicManager::onMnemonicsCleared(MnemonicsActionSlotData) {
    updateModelAndLayout();
    return SlotResult::NEXT_SLOT;
}

SlotResult MnemonicManager::onMnemonicRemoved(MnemonicsActionSlotData) {
    updateModelAndLayout();
    return SlotResult::NEXT_SLOT;
}

SlotResult MnemonicManager::onMnemonicMoved(MnemonicsActionSlotData) {
    updateModelAndLayout();
    return SlotResult::NEXT_SLOT;
}

SlotResult MnemonicManager::onMnemonicAdded(MnemonicsActionSlotData) {
    updateModelAndLayout();
    scrollToMnemonic(Mnemonics::getInstance().getLastMnemonicId());
    return SlotResult::NEXT_SLOT;
}

SlotResult MnemonicManager::onMnemonicChanged(MnemonicsActionSlotData) {
    if (PaintedMnemonic* row = getMnemonic(Mnemonics::getInstance().getLastChangedId())) {
        row->resetValues();
        canvas->reLayout(LayoutMode::Force);
    }
    return SlotResult::NEXT_SLOT;
}

// --- Clicks and the menu ---

SlotResult MnemonicManager::onMnemonicClick(KaCanvasActionSlotData slotData) {
    const auto [scope, element] = clickedElement(slotData, canvas);
    if (!element)
        return SlotResult::NEXT_SLOT;
    const int mnemonicId = element->getBusinessId();
    switch (scope.getId()) {
    case DELETE_SCOPE:
        // No question: the removal is one undo step.
        Command::execute(MnemonicCommand::createRemoveMnemonicCommand(mnemonicId));
        break;
    case EDIT_SCOPE:
        if (editDlg)
            showMnemonicEditDlg(mnemonicId, editDialogPositionBeside(scope.getRect(), editDlg));
        break;
    default:
        break;
    }
    return SlotResult::NEXT_SLOT;
}

void MnemonicManager::onMenuButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case ID_NEW:
        newMnemonic(replacementSource ? replacementSource() : wxString(), wxDefaultPosition);
        break;
    case ID_IMPORT:
        importFromFile();
        break;
    case ID_EXPORT:
        exportMnemonics();
        break;
    case ID_PRESET_AUTOCORRECTION_DE:
        loadPreset(MnemonicPresets::autocorrectionDe());
        break;
    case ID_PRESET_TORVANE_ISMOR:
        loadPreset(MnemonicPresets::torvaneIsmor());
        break;
    case ID_PRESET_JEFFERSON:
        loadPreset(MnemonicPresets::jefferson());
        break;
    case ID_CLEAR:
        clearMnemonics();
        break;
    default:
        event.Skip();
        break;
    }
}

void MnemonicManager::newMnemonic(const wxString& text, const wxPoint& point) {
    Command::execute(
        MnemonicCommand::createAddMnemonicCommand(Mnemonic(kastr(), Converter::wxstr2kastr(text))));
    showMnemonicEditDlg(Mnemonics::getInstance().getLastMnemonicId(), point);
}

MnemonicEditDlg* MnemonicManager::getMnemonicEditDlg() const {
    return dynamic_cast<MnemonicEditDlg*>(editDlg);
}

void MnemonicManager::showMnemonicEditDlg(int mnemonicId, const wxPoint& point) {
    if (!editDlg)
        return;
    editDlg->Show(false);
    if (MnemonicEditDlg* dialog = getMnemonicEditDlg())
        dialog->setMnemonicId(mnemonicId);
    showEditDlg(point);
}

// --- Files and presets ---

wxTopLevelWindow* MnemonicManager::topWindow() const {
    return KaDialogBase::resolveDialogParent(const_cast<MnemonicManager*>(this));
}

wxString MnemonicManager::presetFilter() const {
    const wxString pattern = wxString("*.") + PRESET_EXTENSION;
    return uiText("MNEMONICS") + " (" + pattern + ")|" + pattern;
}

wxString MnemonicManager::getLastPath() const {
    return mainPrefs ? mainPrefs->GetPref(PREFID_LAST_PATH_MNEMONICS) : wxString();
}

void MnemonicManager::setLastPath(const wxString& chosenPath) {
    const wxString folder = wxFileName(chosenPath).GetPath();
    if (!folder.empty() && mainPrefs)
        mainPrefs->ChangePref(PREFID_LAST_PATH_MNEMONICS, folder);
}

bool MnemonicManager::protectUnsavedWork() {
    if (!mainPrefs || !mainPrefs->GetPrefBool(PREFID_MNEMONICS_DIRTY))
        return true;
    if (!fileUi->askIfYes(topWindow(), uiText("MNEMONICS_DIRTY_HINT")))
        return true;
    // "Yes" means: keep my list. Without a written file nothing may replace it.
    return exportMnemonics();
}

bool MnemonicManager::exportMnemonics() {
    MnemonicFileRequest request;
    request.title = uiText("MNEMONIC_EXPORT");
    request.folder = getLastPath();
    request.filter = presetFilter();
    request.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR;
    const std::optional<wxString> chosen = fileUi->choosePath(this, request);
    if (!chosen)
        return false;
    wxString path = *chosen;
    if (wxFileName(path).GetExt() != PRESET_EXTENSION)
        path += wxString(".") + PRESET_EXTENSION;
    if (!Mnemonics::getInstance().exportPreset(Converter::wxstr2StdPath(path))) {
        fileUi->notify(topWindow(), uiText("SAVE_FILE_ERROR") + "\n" + path);
        return false;
    }
    setLastPath(*chosen);
    return true;
}

bool MnemonicManager::importMnemonics(const wxString& path) {
    if (!ascii::equalsIgnoringCase(extensionOf(path), wxString(PRESET_EXTENSION)))
        return false;
    const std::filesystem::path file = Converter::wxstr2StdPath(path);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    std::vector<Mnemonic> list;
    if (error || size > MAX_PRESET_FILE_SIZE || !Mnemonics::importJsonPresetFromFile(file, list)) {
        fileUi->notify(topWindow(),
                       wxString::Format(uiText("FILE_ERROR"),
                                        messageUserText(wxFileName(path).GetFullName())));
        return false;
    }
    Command::execute(MnemonicCommand::createSetMnemonicsCommand(list));
    return true;
}

bool MnemonicManager::importPreset(std::string_view json) {
    std::vector<Mnemonic> list;
    if (!Mnemonics::importJsonPresetFromString(std::string(json), list))
        return false;
    Command::execute(MnemonicCommand::createSetMnemonicsCommand(list));
    return true;
}

void MnemonicManager::importFromFile() {
    if (!protectUnsavedWork())
        return;
    MnemonicFileRequest request;
    request.title = uiText("MNEMONIC_IMPORT");
    request.folder = getLastPath();
    request.filter = presetFilter();
    request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR;
    const std::optional<wxString> chosen = fileUi->choosePath(this, request);
    if (!chosen)
        return;
    importMnemonics(*chosen);
    setLastPath(*chosen);
}

void MnemonicManager::loadPreset(std::string_view json) {
    if (protectUnsavedWork())
        importPreset(json);
}

void MnemonicManager::clearMnemonics() {
    if (protectUnsavedWork())
        Command::execute(MnemonicCommand::createClearMnemonicsCommand());
}

// --- Drag and drop ---

SlotResult MnemonicManager::onDropFinished(DropTargetActionSlotData slotData) {
    if (auto* target = dynamic_cast<DropTarget*>(slotData.sender))
        handleDropData(target);
    return SlotResult::NEXT_SLOT;
}

bool MnemonicManager::handleDropData(const DropTarget* target) {
    return target && handleDrop(target->getInternalData(), target->getDropPosition());
}

bool MnemonicManager::handleDrop(const std::any& dragged, const DropPosition& position) {
    const int* draggedId = std::any_cast<int>(&dragged);
    if (!draggedId || !position.isValid())
        return false;
    Painted* neighbor = position.getNeighbor().getReference().getPainted();
    if (!neighbor)
        return false;
    const int neighborId = neighbor->getBusinessId();
    if (neighborId == 0 || neighborId == *draggedId)
        return false;
    Command::execute(MnemonicCommand::createMoveMnemonicCommand(*draggedId, neighborId,
                                                                position.getRelativeToNeighbor()));
    return true;
}
