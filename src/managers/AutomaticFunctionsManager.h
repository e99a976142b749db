#pragma once

#include "managers/Manager.h"
#include "utils/Component.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <array>

class AutomaticFunctionsInfos;
class PaintedLabel;
class PaintedSwitch;

struct AutomaticFunctionsManagerData {};
struct AutomaticFunctionsManagerState {};

/// The side panel of the five automatic functions of transcription: one row per function, a
/// label and an on/off switch that shows one boolean main preference. A click on a side of a
/// switch chooses that side, a click on the label toggles; the switch follows the preference,
/// whoever changes it. The correction-mode row is disabled until `enableCorrectionMode`. No
/// model data, selection, edit dialog or drop target; projects do not touch it. Its preference
/// registrations end with it. GUI thread only.
class AutomaticFunctionsManager
    : public Manager,
      public Component<AutomaticFunctionsManagerData, AutomaticFunctionsManagerState> {
public:
    /// Business ids of the rows, top to bottom.
    static constexpr int PERSON_ON_ENTER_ID = 295;
    static constexpr int TIMESTAMP_ON_ENTER_ID = 349;
    static constexpr int CORRECTION_MODE_ID = 154;
    static constexpr int PLAYPAUSE_MODE_ID = 120;
    static constexpr int PERSON_DETECTION_ON_COLON_ID = 291;
    static constexpr int ROW_COUNT = 5;

    static AutomaticFunctionsManager* create(wxWindow* parent);
    ~AutomaticFunctionsManager() override;

    // Component steps.
    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override;

    /// Enables or disables the correction-mode row (switch and label).
    void enableCorrectionMode(bool enable);
    /// The switch of the row with the business id, or null.
    PaintedSwitch* getSwitch(int businessId) const;
    PaintedLabel* getLabel(int businessId) const;
    /// How much taller the panel has to be to show all its rows (0 when they show whole): rows
    /// whose labels take more lines (longer translations) need more than the default height.
    int getMissingHeight() const;
    /// The head button's popup of the five titled explanations; null when there is none.
    AutomaticFunctionsInfos* getInfos() const;
    /// The preference key of the row with the business id; empty for another id.
    static wxString preferenceOf(int businessId);

    // Manager hooks.
    void clear() override {}
    void updateModelAndLayout() override {}
    void layoutCanvas() override;
    bool updateSelectInLayout() override { return false; }
    using Manager::updateSelectInLayout;
    bool doDeselectAll() override { return false; }
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;

    SlotResult onClickOnFunction(KaCanvasActionSlotData data);

protected:
    explicit AutomaticFunctionsManager(wxWindow* parent);
    void useCreateMenuPopup() override;
    void defineStyles() override;

private:
    struct Row {
        int businessId;
        const char* labelKey;
        const char* infoKey;
        const char* preference;
        PaintedLabel* label = nullptr;
        PaintedSwitch* toggle = nullptr;
    };
    const Row* findRow(int businessId) const;
    void showPreference(const Row& row);

    std::array<Row, ROW_COUNT> rows;
    Styles* switchStyles = nullptr;
    Styles* switchLeftStyles = nullptr;
    Styles* switchRightStyles = nullptr;
    Styles* labelStyles = nullptr;
    Styles* rowStyles = nullptr;
    /// The head button's popup; a top-level window of its own, so it may be gone first.
    wxWeakRef<wxWindow> infos;
};
