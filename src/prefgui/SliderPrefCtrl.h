#pragma once

#include "gui/scaling/BaseSize.h"
#include "prefgui/PrefCtrl.h"
#include "prefs/PreferenceObserver.h"

#include <functional>

class KaExtendedLabel;
class KaSlider;
class wxBoxSizer;
class wxCommandEvent;
class wxPanel;

/// An integer preference as a horizontal slider with an optional value label beside it. A click
/// on the slider or the end of a drag writes the preference once (never per motion: every write
/// saves the file); a change from elsewhere moves the slider without writing back. GUI thread
/// only.
class SliderPrefCtrl : public PrefCtrl, public PreferenceObserver {
public:
    /// `prefs` must not be null.
    SliderPrefCtrl(wxWindow* parent, int id, const wxString& label, PreferenceManager* prefs,
                   const wxString& key, int minimum, int maximum);
    ~SliderPrefCtrl() override;

    KaSlider* getSlider() const { return slider; }
    /// Creates the value label on the first call; later calls change nothing. A decimal comma
    /// of the formatted text is shown as a point.
    void setValueLabel(std::function<wxString(int)> formatter);
    void setValueLabelFont(FontName font);
    void setValueLabelWidthBase(const BaseSize<int>& base);
    /// Runs before every write the control makes (never on notifications).
    void setBeforeValueChangeAction(std::function<void()> action);
    /// Moves the slider (clamped to its range) and writes the preference as a user change does.
    void setValue(int value);
    void updateValueLabel();
    KaExtendedLabel* getValueLabel() const { return valueLabel; }
    wxPanel* getValuePanel() const { return valuePanel; }

    wxWindow* getFocusObject() override;
    void updateSizes() override;
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;

private:
    void onSlider(wxCommandEvent& event);
    void write();

    KaSlider* slider = nullptr;
    KaExtendedLabel* valueLabel = nullptr;
    wxPanel* sliderPanel = nullptr;
    wxBoxSizer* sliderSizer = nullptr;
    wxPanel* valuePanel = nullptr;
    wxBoxSizer* valueSizer = nullptr;
    int* valueLabelWidth = nullptr;
    std::function<wxString(int)> formatter;
    std::function<void()> beforeValueChange;
    FontName valueLabelFont;
};
