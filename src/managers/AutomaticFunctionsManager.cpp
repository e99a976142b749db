/*
 * Builds a side panel of five rows, each pairing a label with an on/off switch that mirrors one
 * boolean main preference. The row table filled in the constructor ties a business id to its text
 * keys and its preference key; layoutCanvas hangs the painted label and switch onto it, and
 * clicks, preference events and the info popup work from the same table. A click does not set a
 * switch directly: it changes the preference, and the preference event brings the switch along.
 * The steps in create depend on their order, since connecting and showing values need the canvas
 * and the rows.
 */
#include "managers/AutomaticFunctionsManager.h"

#include "controls/KaButton.h"
#include "dialogs/KaDialogBase.h"
#include "editdialogs/AutomaticFunctionsInfos.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedLabel.h"
#include "pgf/PaintedSwitch.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/PrefIds.h"

#include <algorithm>

// The component steps are virtual, so they run here on the finished object and not in the
// constructor. The ready flag and the scaling come last, when the canvas, the connections and the
// shown values are in place.
AutomaticFunctionsManager* AutomaticFunctionsManager::create(wxWindow* parent) {
    auto* manager = new AutomaticFunctionsManager(parent);
    manager->SetBackgroundColour(MANAGER_BG_CLR);
    manager->setAlignment(wxALIGN_RIGHT);
    manager->initControllers();
    manager->createComponents();
    manager->connectComponents();
    manager->initComponents();
    manager->initialized = true;
    manager->updatePPI();
    return manager;
}

// The rows start with null label and toggle pointers; layoutCanvas fills them. Labels and info
// texts are stored as text keys and looked up when the controls are made.
AutomaticFunctionsManager::AutomaticFunctionsManager(wxWindow* parent)
    : Manager(parent, wxID_ANY, -1000, wxString(), wxDefaultPosition, wxDefaultSize,
              uiText("FUNCTIONS")),
      rows{{{PERSON_ON_ENTER_ID, "PERSON_ON_ENTER", "PERSON_ON_ENTER_INFO", PREFID_PERSON_ON_ENTER},
            {TIMESTAMP_ON_ENTER_ID, "TIMESTAMP_ON_ENTER", "TIMESTAMP_ON_ENTER_INFO",
             PREFID_TIMESTAMP_ON_ENTER},
            {CORRECTION_MODE_ID, "CORRECTION_MODE", "CORRECTION_MODE_INFO", PREFID_CORRECTION_MODE},
            {PLAYPAUSE_MODE_ID, "AUTOPLAYPAUSE_MODE", "AUTOPLAYPAUSE_MODE_INFO",
             PREFID_PLAYPAUSE_MODE},
            {PERSON_DETECTION_ON_COLON_ID, "PERSON_DETECTION_ON_COLON",
             "PERSON_DETECTION_ON_COLON_INFO", PREFID_PERSON_DETECTION_ON_COLON}}} {
    setClearForNewProject(false);
}

AutomaticFunctionsManager::~AutomaticFunctionsManager() {
    // The canvas connection and the five preference keys end before the rows go.
    connections.clear();
    if (mainPrefs)
        mainPrefs->deregisterObserver(this);
    // The popup belongs to the top-level window; it goes with the panel whose button opens it
    // unless the window took it already.
    if (AutomaticFunctionsInfos* popup = getInfos()) {
        // Destroying a top-level window in wxWidgets deletes it later, so the popup can outlive
        // the panel's button for a while. The trigger therefore comes off first.
        popup->removeTrigger();
        popup->Destroy();
    }
}

// The static cast holds because useCreateMenuPopup is the one place that assigns the reference,
// with this type. The weak reference turns null by itself once the window is gone.
AutomaticFunctionsInfos* AutomaticFunctionsManager::getInfos() const {
    return static_cast<AutomaticFunctionsInfos*>(infos.get());
}

void AutomaticFunctionsManager::createComponents() {
    createManagerComponents();
    canvas->setMaxClickCount(1);
    layoutCanvas();
    headButton->setStandardImg(ImageResources::INFO_WHITE);
}

// Without a top-level window there is no popup, and getInfos returns null from then on. The
// entries come from the row table, so their order matches the panel.
void AutomaticFunctionsManager::useCreateMenuPopup() {
    wxTopLevelWindow* top = KaDialogBase::resolveDialogParent(this);
    if (!top)
        return;
    auto* popup = new AutomaticFunctionsInfos(top);
    for (const Row& row : rows)
        popup->addInfo(uiText(row.labelKey), uiText(row.infoKey));
    // Above the button, right edges flush; below it when there is no room above.
    popup->setTrigger(headButton, true, wxALIGN_RIGHT, wxTOP);
    infos = popup;
}

void AutomaticFunctionsManager::defineStyles() {
    // Replaces the base's styles: no entity or tool-bar styles, no padding of its own.
    sizer->getStyles()->setScaledSpace(FILTER_ITEM_SPACE_BASE);
    rowStyles = addStyles(std::make_unique<Styles>());
    rowStyles->setScaledSpace(BaseSize<int>(4)).setExpand(true);
    rowStyles->setShared(true);
    labelStyles = addStyles(std::make_unique<Styles>());
    // A disabled label (row 3 until the correction mode is possible) reads as disabled, in the
    // grey of the other managers' disabled labels.
    labelStyles->setForegroundColor(AUTOMATIC_FUNCTIONS_LABEL_CLR)
        .setForegroundColorDisabled(TEXT_MANAGER_TEXTLABEL_DISABLED_TEXT_CLR)
        .setFont(FontName::ENTITY)
        .setProportion(1)
        // As tall as its broken text: a label of two lines (longer translations, a narrow
        // panel) makes its row taller instead of running into the next one.
        .setScaledPaddingTop(BaseSize<int>(4).xsmall(2))
        .setScaledPaddingBottom(BaseSize<int>(4).xsmall(2))
        .setContentAlignment(wxALIGN_CENTER_VERTICAL);
    labelStyles->setShared(true);
    const wxColour disabled(47, 50, 53);
    switchStyles = addStyles(std::make_unique<Styles>());
    switchStyles->setFont(FontName::SWITCH_LABEL)
        .setScaledSpace(SWITCH_SPACE_BASE)
        .setScaledHeight(SWITCH_HEIGHT_BASE)
        .setBackgroundColor(GLOBAL_SWITCH_BG)
        .setBackgroundColorDisabled(disabled);
    switchStyles->setShared(true);
    // One template serves both halves of the switch. It is cloned twice because the two sides need
    // style objects of their own, although they start out with the same look.
    Styles side;
    side.setFont(FontName::SWITCH_LABEL)
        .setBackgroundColor(wxColour(0, 0, 0, 0))
        .setBackgroundColorSelected(KA_ORANGE)
        .setBackgroundColorDisabled(disabled)
        .setBackgroundColorDisabledAndSelected(wxColour(71, 71, 71))
        .setForegroundColor(wxColour(61, 61, 62))
        .setForegroundColorDisabled(wxColour(65, 65, 65))
        .setForegroundColorSelected(*wxWHITE);
    switchLeftStyles = addStyles(std::unique_ptr<Styles>(side.clone()));
    switchLeftStyles->setShared(true);
    switchRightStyles = addStyles(std::unique_ptr<Styles>(side.clone()));
    switchRightStyles->setShared(true);
}

// Rebuilds the rows from nothing and points the table at the new elements, so getSwitch and
// getLabel lead to the current layout. The switches are made without their preference value; at
// the start initComponents supplies it afterwards.
void AutomaticFunctionsManager::layoutCanvas() {
    canvas->clear();
    for (Row& row : rows) {
        auto* line = PaintedBoxSizer::create(rowStyles, 2, wxHORIZONTAL, false);
        row.label = new PaintedLabel(labelStyles, uiText(row.labelKey), wxString());
        row.label->setBusinessId(row.businessId);
        row.toggle = new PaintedSwitch(switchStyles, switchLeftStyles, switchRightStyles);
        row.toggle->setLeftText(uiText("ON"));
        row.toggle->setRightText(uiText("OFF"));
        row.toggle->setParentColour(GetBackgroundColour());
        row.toggle->setBusinessId(row.businessId);
        // This row starts disabled and explains itself through the tool tip; enableCorrectionMode
        // is what turns it on.
        if (row.businessId == CORRECTION_MODE_ID) {
            row.label->setEnabled(false);
            row.toggle->setEnabled(false);
            row.toggle->setDisabledToolTip(uiText("CORRECTION_MODE_DISABLED_MSG"));
        }
        line->addPainted(row.label);
        line->addPainted(row.toggle);
        sizer->addSizer(line);
    }
    canvas->layout(false, LayoutMode::Force);
    canvas->refresh();
}

// Registers this panel once per row key, so a change from elsewhere reaches the switch too.
// Without main preferences the clicks are still connected, but onClickOnFunction then ignores
// them.
void AutomaticFunctionsManager::connectComponents() {
    connections += canvas->connectKaCanvasAction(
        KaCanvasAction::LEFT_CLICK, &AutomaticFunctionsManager::onClickOnFunction, this);
    if (!mainPrefs)
        return;
    for (const Row& row : rows)
        mainPrefs->registerObserver(this, row.preference, false);
}

void AutomaticFunctionsManager::initComponents() {
    for (const Row& row : rows)
        showPreference(row);
}

const AutomaticFunctionsManager::Row* AutomaticFunctionsManager::findRow(int businessId) const {
    for (const Row& row : rows)
        if (row.businessId == businessId)
            return &row;
    return nullptr;
}

PaintedSwitch* AutomaticFunctionsManager::getSwitch(int businessId) const {
    const Row* row = findRow(businessId);
    return row ? row->toggle : nullptr;
}

PaintedLabel* AutomaticFunctionsManager::getLabel(int businessId) const {
    const Row* row = findRow(businessId);
    return row ? row->label : nullptr;
}

// The part of the content that does not fit into the view: a content height of 180 in a view of
// 150 gives 30, while 150 in 180 would give -30 and is raised to 0.
int AutomaticFunctionsManager::getMissingHeight() const {
    if (!canvas)
        return 0;
    return std::max(0, canvas->getScrollSize().y - canvas->getScrollViewSize().y);
}

// Repeats the id-to-key pairs of the row table because a static method has no rows to look at. A
// new or changed row has to be entered in both places.
wxString AutomaticFunctionsManager::preferenceOf(int businessId) {
    switch (businessId) {
    case PERSON_ON_ENTER_ID:
        return PREFID_PERSON_ON_ENTER;
    case TIMESTAMP_ON_ENTER_ID:
        return PREFID_TIMESTAMP_ON_ENTER;
    case CORRECTION_MODE_ID:
        return PREFID_CORRECTION_MODE;
    case PLAYPAUSE_MODE_ID:
        return PREFID_PLAYPAUSE_MODE;
    case PERSON_DETECTION_ON_COLON_ID:
        return PREFID_PERSON_DETECTION_ON_COLON;
    default:
        return wxString();
    }
}

// A selected switch stands for a preference that is true. Before the layout has made the switch,
// or without preferences, nothing happens.
void AutomaticFunctionsManager::showPreference(const Row& row) {
    if (row.toggle && mainPrefs)
        row.toggle->setSelected(mainPrefs->GetPrefBool(row.preference));
}

void AutomaticFunctionsManager::enableCorrectionMode(bool enable) {
    // The label follows its switch, so the row reads as one.
    if (const Row* row = findRow(CORRECTION_MODE_ID)) {
        row->toggle->setEnabled(enable);
        row->label->setEnabled(enable);
    }
    canvas->refresh();
}

// The base sees the event first. Keys that belong to no row fall through the loop without a
// repaint.
void AutomaticFunctionsManager::onPreferenceEvent(wxString key, PreferenceEventType type) {
    Manager::onPreferenceEvent(key, type);
    for (const Row& row : rows)
        if (key == row.preference) {
            showPreference(row);
            canvas->refresh();
        }
}

// Maps the clicked element back to its row by business id, then works out the wanted value. With
// the preference on, a click on the left side wants true and changes nothing, one on the right
// side wants false, and one on the label wants the opposite of the current value, also false.
SlotResult AutomaticFunctionsManager::onClickOnFunction(KaCanvasActionSlotData slotData) {
    const auto [scope, element] = clickedElement(slotData, canvas);
    if (!element || !element->isEnabled() || !mainPrefs)
        return SlotResult::NEXT_SLOT;
    const Row* row = findRow(element->getBusinessId());
    if (!row)
        return SlotResult::NEXT_SLOT;
    // The current value is read from the preferences and not from the switch, so the decision
    // rests on the stored state.
    const bool current = mainPrefs->GetPrefBool(row->preference);
    bool wanted = !current;
    if (element == row->toggle) {
        // A side chooses itself; the full scope (between the sides) toggles.
        if (scope.getId() == PaintedSwitch::LEFT_SCOPE)
            wanted = true;
        else if (scope.getId() == PaintedSwitch::RIGHT_SCOPE)
            wanted = false;
        else if (scope.getId() != FULL_ELEMENT_SCOPE)
            return SlotResult::NEXT_SLOT;
    } else if (element != row->label) {
        return SlotResult::NEXT_SLOT;
    }
    // The switch follows through the preference event.
    if (wanted != current)
        mainPrefs->ChangePref(row->preference, wanted);
    // The click is passed on in each case, so other subscribers of the canvas still receive it.
    return SlotResult::NEXT_SLOT;
}
