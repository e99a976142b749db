#pragma once

#include "analysis/ManagerData.h"
#include "commands/CommandEvent.h"
#include "data/DocumentRegistryObserver.h"
#include "managers/Manager.h"
#include "utils/Component.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

class Command;
class Person;
class Text;
struct GlobalSwitchActionSlotData;
struct KaButtonActionSlotData;
struct PersonActionData;
struct DropTargetActionSlotData;
class DropTarget;
class DropPosition;
class wxCommandEvent;

/// The selection policy flags of the text manager.
enum class TextManagerMode : int {
    NONE = 0,
    NO_SELECTION = 1,
    SINGLE_SELECTION = 2,
    MULTI_SELECTION = 4,
    SELECT_ON_CLICK = 8,
    OPEN_ON_DOUBLE_CLICK = 16,
};
constexpr TextManagerMode operator|(TextManagerMode a, TextManagerMode b) {
    return static_cast<TextManagerMode>(static_cast<int>(a) | static_cast<int>(b));
}

/// How the text manager shows its rows and selects.
struct TextManagerState {
    /// Texts whose person rows are shown, in the order they were expanded.
    std::vector<std::weak_ptr<Text>> expandedTexts;
    /// The person whose row was clicked last (read on PERSON_CLICKED).
    std::weak_ptr<Person> clickedPerson;
    /// The person just created by the person button; set only while PERSON_ADDED is raised.
    std::weak_ptr<Person> addedPerson;
    TextManagerMode mode = TextManagerMode::SELECT_ON_CLICK | TextManagerMode::OPEN_ON_DOUBLE_CLICK;
    bool deselectAllowed = true;
};

/// The side panel that lists the texts of the open project, each followed by its persons. The
/// views, the editor and the filters follow its selection and its "open" requests through the
/// signals of its hub (SELECT_TEXT, OPEN_TEXT, PERSON_CLICKED, PERSON_ADDED, PERSONS_FILLED_UP,
/// RESET). It changes the model only through commands; its rows follow the document, person and
/// command notifications. Person notifications inside an undo context mark one rebuild that
/// runs at the context's end. GUI thread only.
class TextManager : public Manager,
                    public TextManagerInterface,
                    public DataTransceiver<TextManagerData, TextManagerState>,
                    public CommandObserver,
                    public DocumentRegistryObserver {
public:
    /// Menu and tool bar command ids.
    static constexpr int ID_IMPORT_TEXTS = 226;
    static constexpr int ID_LOAD_MEDIA = 231;
    static constexpr int ID_SEPARATOR = 259;
    static constexpr int ID_NEW_TEXT = 283;
    static constexpr int ID_REMOVE_PERSONS = 290;
    static constexpr int ID_NEW_PERSON = 294;
    static constexpr int ID_DELETE = 338;
    static constexpr int ID_EDIT = 339;
    static constexpr int ID_EXPORT_DOCX = 343;
    static constexpr int ID_EXPORT_SRT = 344;
    static constexpr int ID_COMMENT = 348;
    static constexpr DropSourceId DROP_SOURCE_ID = 7;

    /// The full start: construction, background, the component steps, ready flag, scaling.
    static TextManager* create(wxWindow* parent, int id,
                               const wxPoint& position = wxDefaultPosition,
                               const wxSize& size = wxDefaultSize);
    ~TextManager() override;

    // Component steps.
    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override;

    // Selection and modes.
    /// OPEN_TEXT, then the text is selected whatever the mode (joining the selection under
    /// MULTI_SELECTION), then SELECT_TEXT.
    void select(const std::shared_ptr<Text>& text);
    void selectFirst();
    std::vector<std::weak_ptr<Text>> getSelections() const { return data.selection; }
    bool isSelected(const Text* text) const;
    bool deselect(const std::shared_ptr<Text>& text);
    void enableMutliSelection();
    void enableSingleSelection();
    void disableSelection();
    void setDeselectAllowed(bool value) { state.deselectAllowed = value; }
    bool isDeselectAllowed() const { return state.deselectAllowed; }
    bool isInMode(TextManagerMode flags) const;
    void enableMode(TextManagerMode flags, bool on);
    void disableMode(TextManagerMode flags) { enableMode(flags, false); }
    /// Selection by the mode as a click does it (false: single click, true: a double click that
    /// opens); a gone text raises nothing.
    void selectTextByMode(const std::weak_ptr<Text>& text, bool opening);
    const std::weak_ptr<Person>& getClickedPerson() const { return state.clickedPerson; }
    const std::weak_ptr<Person>& getAddedPerson() const { return state.addedPerson; }
    TextManagerData getData() const override { return data; }
    /// Takes over the record's selection unless it holds the same texts as the own one (as
    /// multisets, any order); then SELECT_TEXT.
    void setData(TextManagerData newData) override;
    bool notifyTextSelection();
    void notifyOpenText();

    // Expansion.
    void expand(const std::shared_ptr<Text>& text, bool expanded);
    void setAllTextsExpanded(bool expanded);
    bool isExpanded(const Text* text) const;

    // Operations.
    /// A new text titled after the media file (or "New text" made unique), with its memo and
    /// media in one undo step; with turn-taking in the transcription mode two numbered persons
    /// join the step. Null when the created document is no text.
    std::shared_ptr<Text> newText(bool select, bool openEditDlg, const wxString& mediaPath);
    /// `count` numbered persons in the anchor's undo group; PERSONS_FILLED_UP, then expanded.
    void addPersons(Command* anchor, const std::shared_ptr<Text>& text, int count);
    void addPersons(const std::shared_ptr<Text>& text, int count);
    /// One numbered person, reported with PERSON_ADDED; nothing without the person dialog.
    void newPerson(const std::shared_ptr<Text>& text);
    void editText(const std::shared_ptr<Text>& text);
    /// Puts the text on the pin board; nothing while no pin board is installed.
    void addAsPin(const std::shared_ptr<Text>& text);
    void showTextEditDlg(const std::shared_ptr<Text>& text, const wxPoint& point);
    /// Cancels the text edit dialog while it is shown (what was typed is dropped).
    void cancelTextEditDlg();
    void showPersonEditDlg(const std::shared_ptr<Person>& person, const wxPoint& point);
    /// Deletes the text at once (no question) as one undo step.
    void deleteText(const std::shared_ptr<Text>& text) const;
    /// Every person of the text as one undo step; nothing for a text without persons.
    void removeAllPersons(const std::shared_ptr<Text>& text);
    std::optional<std::shared_ptr<Text>> getLastClickedText() const;
    KaManagerDialog* getPersonEditDlg() const { return personEditDlg; }
    KaMenuPopup* getTextMenu() const { return textMenu; }
    PaintedToolBar* getPersonToolBar() const { return personToolBar; }
    PaintedToolBar* getFusionToolBar() const { return fusionToolBar; }
    KaButton* getExpandAllButton() const { return expandAllButton; }
    /// The rows' texts in row order (shared; gone ones skipped).
    std::vector<std::shared_ptr<Text>> getTexts() const;
    /// How often the rows were rebuilt (`layoutCanvas`), for tests and benchmarks.
    /// The key label of the n-th person hotkey (1 to 10); empty otherwise.
    static wxString getKeyTag(int n);

    // Manager hooks.
    void clear() override;
    void updateModelAndLayout() override;
    void layoutCanvas() override;
    bool updateSelectInLayout() override;
    using Manager::updateSelectInLayout;
    bool doDeselectAll() override;
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;

    // Model notifications.
    void afterCreateDocument(Document* document) override;
    void afterUpdateDocument(const DocumentChangeEvent& event) override;
    void beforeDeleteDocument(Document* document) override;
    void afterMoveDocument(Document* document) override;
    void onCommandEvent(CommandEvent* event) override;

    // Slots.
    SlotResult onGlobalModeChanged(GlobalSwitchActionSlotData data);
    SlotResult onPersonUpdate(PersonActionData data);
    SlotResult onPersonModified(PersonActionData data);
    SlotResult onExpandAllToggle(KaButtonActionSlotData data);
    SlotResult onClickOnEntity(KaCanvasActionSlotData data);
    void onToolBarEvent(wxCommandEvent& event);
    SlotResult onInternalDataAccepted(DropTargetActionSlotData data);
    SlotResult onDropFinished(DropTargetActionSlotData data);
    SlotResult onDropTargetLeft(DropTargetActionSlotData data);

    // Drag and drop.
    void showToolBars(const DropTarget* target);
    bool handleDropData(const DropTarget* target);
    /// The drop of the dragged item at the position (the work of `handleDropData`).
    bool handleDrop(const std::any& dragged, const DropPosition& position);
    /// The FUSION button over the persons under the point (scene coordinates).
    void showFusionAt(const std::any& dragged, const wxPoint& point);
    DropTarget* getDropTarget() const { return dropTarget; }

protected:
    TextManager(wxWindow* parent, int id, const wxPoint& position, const wxSize& size);

    void useCreateToolBars() override;
    bool useDisableToolBars() override;
    void useCreateEditDlg() override;
    void useCreateMenuPopup() override;
    void useCreateDropTarget() override;
    void useAddHeadButtons(wxBoxSizer* head) override;
    void defineStyles() override;
    void useOnPaintedEntered(const PaintedScope& scope) override;

    /// The person dialog, made with the edit dialog; owned, destroyed with the manager.
    KaManagerDialog* personEditDlg = nullptr;

private:
    bool doSelect(const std::shared_ptr<Text>& text, bool selected);
    bool doExpand(const std::shared_ptr<Text>& text, bool expanded);
    bool expandInLayout(bool expanded);
    bool expandInLayout(int id, bool expanded);
    bool updateExpandInLayout();
    bool anyRowExpanded() const override;
    void retagPersons();
    /// Inserts the text's row and its person rows at `at`; the index after them.
    std::size_t addTextRows(const std::shared_ptr<Text>& text, const std::array<wxString, 10>& tags,
                            std::size_t at);
    /// The ten key labels of the person rows.
    static std::array<wxString, 10> personTags();
    /// The sizer index of the text's row; -1 when it has none.
    int findTextRow(const Text* text) const;
    /// A text created outside a context: its rows go in at its place; a full rebuild only when
    /// the rows no longer follow the model.
    void insertTextRows(const std::shared_ptr<Text>& text);
    void afterCommandContext() override;
    void refreshPanel();

    bool importing = false;
    /// Texts were created inside a context: SELECT_TEXT is raised once at its end.
    bool selectionNoticePending = false;
    std::shared_ptr<Text> pendingImportedText;
    Styles* personStyles = nullptr;
    PaintedToolBar* personToolBar = nullptr;
    PaintedToolBar* fusionToolBar = nullptr;
    KaMenuPopup* textMenu = nullptr;
    DropTarget* dropTarget = nullptr;
    int lastClickedId = -1;
    PaintedScope lastClickScope;
};
