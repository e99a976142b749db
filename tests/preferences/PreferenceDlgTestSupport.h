#pragma once

// The preference dialog's tests: the real dialog over the account tests' main window, its
// account pages served by the in-process fake through the test's own client, the features
// switched by their conditions and every switched feature switched off again afterwards.

#include "PagesTestSupport.h"

#include "controls/KaButton.h"
#include "input/HotkeyManager.h"
#include "preferences/PreferenceDlg.h"
#include "prefs/FeatureController.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>

namespace pagetest {

/// Every condition of the feature on or off: on enables it, off disables it and makes it
/// unavailable.
inline void setFeature(FeatureId id, bool on) {
    FeatureController* features = FeatureController::getInstance();
    for (FeatureCondition condition :
         {FeatureCondition::STARTUP_FINISHED, FeatureCondition::RELEASED,
          FeatureCondition::COMMAND_LINE, FeatureCondition::AI_CONTENT,
          FeatureCondition::AI_PREFERENCE})
        features->setFeatureCondition(id, condition, on);
}

class PreferenceDlgFixture : public PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        // The hotkey page's table reads and writes the test's own folder.
        HotkeyManager::getInstance()->init(wxString::FromUTF8(config.path().string()) + "/");
        switchOff();
        dialog = new PreferenceDlg(main, client.get());
        script->keepOpen(dialog);
    }
    void TearDown() override {
        destroyDialog();
        switchOff();
        PagesFixture::TearDown();
    }
    static void switchOff() {
        for (FeatureId id :
             {FeatureId::AI_IMPULSE_CREATE, FeatureId::AI_DIALOG_CREATE, FeatureId::ONLINE_SERVICE})
            setFeature(id, false);
    }
    void destroyDialog() {
        if (dialog == nullptr)
            return;
        if (dialog->isOpen())
            dialog->close();
        delete dialog;
        dialog = nullptr;
        katest::processEvents();
    }
    /// Opens the dialog modeless and waits until it shows.
    void open() {
        dialog->open();
        ASSERT_TRUE(katest::waitFor([this] { return dialog->IsShownOnScreen(); }));
        katest::processEvents();
    }
    /// Presses the navigation entry with the keyboard and waits until the press arrived.
    void pressEntry(KaButton* entry) {
        press(entry);
        katest::processEvents();
    }
    bool shown(PreferencePage page) const { return dialog->isRowShown(dialog->getEntry(page)); }

    PreferenceDlg* dialog = nullptr;
};

} // namespace pagetest
