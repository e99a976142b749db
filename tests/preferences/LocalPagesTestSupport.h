#pragma once

// The local preference pages' tests: each test in a home and configuration folder of its own,
// with the user preferences made as start-up makes them (every default registered) in that
// folder, the pages hosted in a frame that plays the page book, and the written file read back
// by a store of its own.

#include "PagesTestSupport.h"

#include "editor/PreferenceEditorController.h"
#include "gui/ScrollPanelWindow.h"
#include "prefgui/PrefCtrl.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"

#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "common/test_env.h"
#include "common/window_pixels.h"
#include "controls/KaExtendedLabel.h"
#include "gui/GuiColours.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pagetest {

/// Every window of type T below the window, in the order the children were made.
template <class T> void collect(wxWindow* window, std::vector<T*>& found) {
    for (wxWindow* child : window->GetChildren()) {
        if (auto* match = dynamic_cast<T*>(child))
            found.push_back(match);
        collect(child, found);
    }
}
template <class T> std::vector<T*> all(wxWindow* window) {
    std::vector<T*> found;
    collect(window, found);
    return found;
}
/// The control of type T bound to the preference key, or null.
template <class T> T* control(wxWindow* page, const wxString& key) {
    for (T* ctrl : all<T>(page))
        if (ctrl->getKey() == key)
            return ctrl;
    return nullptr;
}

class LocalPagesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "home");
        std::filesystem::create_directories(configDir());
        home = std::make_unique<katest::EnvironmentOverride>("HOME", (dir.path() / "home").c_str());
        config = std::make_unique<katest::EnvironmentOverride>("XDG_CONFIG_HOME",
                                                               (dir.path() / "config").c_str());
        previousMain = mainPrefs;
        mainPrefs = nullptr;
        Inits::setMainPrefs(wxString::FromUTF8(configDir().string()) + "/");
        PreferenceEditorController::getInstance().setPreferences(mainPrefs);
        host = new PageHost;
        ASSERT_TRUE(katest::showAndWait(host));
    }
    void TearDown() override {
        if (host != nullptr)
            host->Destroy();
        katest::processEvents();
        PreferenceEditorController::getInstance().setPreferences(nullptr);
        delete mainPrefs;
        mainPrefs = previousMain;
    }

    std::filesystem::path configDir() const { return dir.path() / "config" / "ka"; }
    std::filesystem::path prefsFile() const { return configDir() / "prefs.pref"; }

    /// Writes a preference file before the store is made again from it, as a user's
    /// hand-edited file would be found at start-up.
    void startWith(const std::vector<std::pair<std::string, std::string>>& lines) {
        std::string text;
        for (const auto& [key, value] : lines)
            text += key + "=" + value + "\r\n";
        katest::writeFile(prefsFile(), text);
        PreferenceEditorController::getInstance().setPreferences(nullptr);
        Inits::setMainPrefs(wxString::FromUTF8(configDir().string()) + "/");
        PreferenceEditorController::getInstance().setPreferences(mainPrefs);
    }
    /// The key's value as a fresh store reads it from the written file; "<none>" when the file
    /// holds no value for it.
    std::string stored(const wxString& key) const {
        PreferenceManager fresh(wxString::FromUTF8(prefsFile().string()));
        fresh.Load();
        return fresh.keyExists(key) ? fresh.GetPref(key).utf8_string() : std::string("<none>");
    }
    /// A screenshot of the host, read from the display once it shows the page's heading.
    void screenshot(PreferencePanel* page, const std::string& name) {
        page->refresh();
        for (wxWindow* item : page->getHeaderPanel()->GetChildren()) {
            ASSERT_TRUE(katest::waitUntilDrawn(item));
        }
        auto headings = all<KaExtendedLabel>(page->getHeaderPanel());
        ASSERT_FALSE(headings.empty());
        const wxString text = headings.front()->getLabelText();
        wxRect area = headings.front()->GetScreenRect();
        area.Offset(-host->ClientToScreen(wxPoint(0, 0)));
        // The heading's text in the heading colour where the display shows it.
        ASSERT_TRUE(katest::waitForScreen(host, [&area](const wxImage& image) {
            return katest::countNear(image, area, LABEL_CLR, 40) > 20;
        })) << text;
        const wxImage image = katest::screenImage(host);
        EXPECT_TRUE(
            image.SaveFile((katest::artifactDir() / (name + ".png")).string(), wxBITMAP_TYPE_PNG));
    }
    bool fileWritten() const { return std::filesystem::exists(prefsFile()); }

    /// Adds the page to the host and shows it.
    template <class Page> Page* show(Page* page) {
        host->add(page);
        host->show(page);
        return page;
    }

    katest::EnglishTexts texts;
    katest::TempDir dir;
    std::unique_ptr<katest::EnvironmentOverride> home;
    std::unique_ptr<katest::EnvironmentOverride> config;
    PreferenceManager* previousMain = nullptr;
    PageHost* host = nullptr;
};

} // namespace pagetest
