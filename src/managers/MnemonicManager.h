#pragma once

#include "managers/Manager.h"
#include "managers/MnemonicFileUi.h"
#include "utils/Component.h"

#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

class DropPosition;
class DropTarget;
class MnemonicEditDlg;
class PaintedMnemonic;
class PaintedOption;
class wxCommandEvent;
struct DropTargetActionSlotData;
struct MnemonicsActionSlotData;

struct MnemonicManagerData {};
struct MnemonicManagerState {};

/// The side panel of the text shortcuts: one row per shortcut of the process-wide list
/// `Mnemonics`, in alternating colours, with a hover bar to edit or delete, reordering by drag
/// and drop, and a menu to create, import, export, load a built-in preset and clear. Every
/// change of the list runs as a `MnemonicCommand`; the rows follow the list's notices. The list
/// is no project data, so project changes leave the rows alone. Commands that replace the list
/// ask first while it holds unexported changes; after "yes", a cancelled or failed export keeps
/// the list. Every registration ends with the panel. GUI thread only.
class MnemonicManager : public Manager,
                        public Component<MnemonicManagerData, MnemonicManagerState> {
public:
    static constexpr int ID_CLEAR = 262;
    static constexpr int ID_PRESET_AUTOCORRECTION_DE = 264;
    static constexpr int ID_PRESET_TORVANE_ISMOR = 266;
    static constexpr int ID_PRESET_JEFFERSON = 269;
    static constexpr int ID_EXPORT = 272;
    static constexpr int ID_IMPORT = 273;
    static constexpr int ID_NEW = 274;
    static constexpr int ID_SEPARATOR = 259;
    static constexpr DropSourceId DROP_SOURCE_ID = 4;
    /// The extension of preset files (without the dot).
    static constexpr char PRESET_EXTENSION[] = "kaSubstitutions";
    /// Larger preset files are refused before they are read.
    static constexpr std::uintmax_t MAX_PRESET_FILE_SIZE = 16u * 1024u * 1024u;

    static MnemonicManager* create(wxWindow* parent);
    ~MnemonicManager() override;

    // Component steps.
    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override;

    // Rows.
    /// Appends a row for the id unless one exists.
    void addMnemonic(int mnemonicId);
    PaintedMnemonic* getMnemonic(int mnemonicId) const;
    /// Scrolls the first row of the id to the top; nothing when there is none.
    void scrollToMnemonic(int mnemonicId);
    /// Even rows (0, 2, ...) get the white, odd rows the grey shared style; refreshes.
    void updateStyles();
    Styles* getEvenRowStyles() const { return evenRowStyles; }
    Styles* getOddRowStyles() const { return oddRowStyles; }
    PaintedOption* getNewMnemonicItem() const { return newMnemonicItem; }
    DropTarget* getDropTarget() const { return dropTarget; }

    // Operations.
    /// Adds a shortcut with an empty abbreviation and the text, then opens its edit dialog at
    /// the point (-1 coordinates: beside the head button) when there is one.
    void newMnemonic(const wxString& text, const wxPoint& point);
    /// Hides the edit dialog, loads the shortcut into it and shows it at the point.
    void showMnemonicEditDlg(int mnemonicId, const wxPoint& point);
    /// Null when there is none.
    MnemonicEditDlg* getMnemonicEditDlg() const;
    /// Where the menu's "new" takes the new shortcut's text from (the editor's selected text,
    /// handed over by its controller); none: an empty text.
    void setReplacementSource(std::function<wxString()> source) {
        replacementSource = std::move(source);
    }

    // File and preset commands.
    /// Asks for a file and writes the list to it; false when cancelled or the write failed
    /// (then a message names the file and the list stays marked unexported).
    bool exportMnemonics();
    /// Replaces the list by the preset file; false (list unchanged) for another extension, a
    /// file too large or unreadable (with a message), or no JSON array.
    bool importMnemonics(const wxString& path);
    /// Replaces the list by the preset's JSON; false (list unchanged) when it is no array.
    bool importPreset(std::string_view json);
    /// The menu commands: import from a file, load a preset, clear.
    void importFromFile();
    void loadPreset(std::string_view json);
    void clearMnemonics();
    /// The unsaved-work question: true when the command may go on (nothing unexported, "no",
    /// or "yes" and a successful export).
    bool protectUnsavedWork();
    wxString getLastPath() const;
    /// Stores the chosen file's folder as the dialogs' start folder (not when empty).
    void setLastPath(const wxString& chosenPath);
    void setFileUi(std::unique_ptr<MnemonicFileUi> ui) { fileUi = std::move(ui); }
    MnemonicFileUi* getFileUi() const { return fileUi.get(); }

    // Manager hooks.
    void clear() override;
    void updateModelAndLayout() override;
    void layoutCanvas() override;
    bool updateSelectInLayout() override { return false; }
    using Manager::updateSelectInLayout;
    bool doDeselectAll() override { return false; }

    // Slots.
    SlotResult onMnemonicClick(KaCanvasActionSlotData data);
    SlotResult onMnemonicsSet(MnemonicsActionSlotData data);
    SlotResult onMnemonicsCleared(MnemonicsActionSlotData data);
    SlotResult onMnemonicAdded(MnemonicsActionSlotData data);
    SlotResult onMnemonicRemoved(MnemonicsActionSlotData data);
    SlotResult onMnemonicChanged(MnemonicsActionSlotData data);
    SlotResult onMnemonicMoved(MnemonicsActionSlotData data);
    SlotResult onDropFinished(DropTargetActionSlotData data);
    void onMenuButton(wxCommandEvent& event);

    // Drag and drop.
    bool handleDropData(const DropTarget* target);
    /// The drop of the dragged mnemonic id at the position: true when it moved something.
    bool handleDrop(const std::any& dragged, const DropPosition& position);

protected:
    explicit MnemonicManager(wxWindow* parent);

    void useCreateToolBars() override;
    void useCreateEditDlg() override;
    void useCreateMenuPopup() override;
    void useCreateDropTarget() override;
    void useSetDropSourceFactory() override;
    void defineStyles() override;
    void useOnPaintedEntered(const PaintedScope& scope) override;
    bool isEntity(Painted* element) const override;
    void updateHeadHotkey() override;

private:
    wxTopLevelWindow* topWindow() const;
    wxString presetFilter() const;

    Styles* evenRowStyles = nullptr;
    Styles* oddRowStyles = nullptr;
    PaintedOption* newMnemonicItem = nullptr;
    std::function<wxString()> replacementSource;
    DropTarget* dropTarget = nullptr;
    std::unique_ptr<MnemonicFileUi> fileUi = std::make_unique<MnemonicFileUi>();
};
