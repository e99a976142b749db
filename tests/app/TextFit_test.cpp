// Every language's texts fit where the main window puts them: the window is built in each of the
// six languages at its smallest size and at the size of a first start, and no label may cut its
// text (wider than its place, or more lines than its height) where the English window does not;
// nor may the side panels' canvases cut off a row's text, switch or button where no scroll bar
// reaches it.
// The test's own negative case makes one German text 40 characters longer and sees it named.
#include "ProjectGenerator.h"
#include "app/MainFrame.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaLabel.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "export/KaProjectWriter.h"
#include "fixture_recording.h"
#include "mainframe/OperationProgress.h"
#include "mainframe/StatusCtrl.h"
#include "managers/AutomaticFunctionsManager.h"
#include "prefs/FeatureController.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/LanguageTables.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/StatusProgress.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include "common/gui_test_app.h"
#include "common/language_texts.h"
#include "common/pointer_input.h"
#include "common/test_env.h"
#include "text_fit.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace katest;

/// A main window as on a first start in the working mode, at both sizes; each size's labels.
class TextFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        mainPrefs->ChangePref(PREFID_AI_ENABLED, false);
        FeatureController* features = FeatureController::getInstance();
        features->setCommandLineConditions(false, false, false, false);
        features->setReleaseConditions();
        features->finishStartup();
        features->disableFeature(FeatureId::ONLINE_SERVICE);
        previous = Project::getActiveProject();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        GlobalSwitch::getInstance()->enableStartupModes(false);
    }
    void TearDown() override {
        GlobalSwitch::getInstance()->enabledMode(ANALYSIS);
        GlobalSwitch::getInstance()->setMode(TRANSCRIPTION);
        Project::setActiveProject(previous);
        ProjectRegistry::remove(project);
    }

    /// The sizes a user meets: the smallest and the one of a first start on this display.
    static std::vector<wxSize> sizes() {
        const wxRect display = wxDisplay(0u).GetClientArea();
        const StartSize start = MainFrame::computeStartSize(-1, -1, display.width, display.height);
        const int width = MainFrame::computeStartWidth(
            start.width, display.width, true, MainFrame::COLLAPSE_THRESHOLD, MainFrame::MIN_WIDTH);
        return {wxSize(MainFrame::MIN_WIDTH, MainFrame::MIN_HEIGHT), wxSize(width, start.height)};
    }

    /// A main window of that size as a start leaves it: sized before it shows, and the sides
    /// given their widths by the end of start-up.
    static MainFrame* startedFrame(const wxSize& size) {
        auto* frame = new MainFrame;
        frame->SetSize(size);
        frame->Show();
        EXPECT_TRUE(katest::showAndWait(frame));
        EXPECT_TRUE(katest::waitFor([&] { return frame->GetSize() == size; }))
            << frame->GetSize().x << " x " << frame->GetSize().y;
        frame->finishStartup();
        frame->Layout();
        katest::processEvents();
        EXPECT_TRUE(katest::waitUntilDrawn(frame));
        return frame;
    }

    /// The labels per mode and size of a main window built in the language that is set now.
    std::map<std::string, std::vector<ShownLabel>> labelsNow() {
        std::map<std::string, std::vector<ShownLabel>> out;
        const auto keys = keysByText();
        for (GlobalMode mode : {TRANSCRIPTION, ANALYSIS}) {
            GlobalSwitch::getInstance()->setMode(mode);
            for (const wxSize& size : sizes()) {
                MainFrame* frame = startedFrame(size);
                const std::string where =
                    std::string(mode == ANALYSIS ? "analysis" : "transcription") + " at " +
                    std::to_string(size.x) + " x " + std::to_string(size.y);
                // A wrapped label takes its height from its width in the layout pass after a
                // size: a cut that the settled layout still shows stays after the wait.
                std::vector<ShownLabel>& list = out[where];
                katest::waitFor(
                    [&] {
                        list.clear();
                        collectLabels(frame, keys, list);
                        collectPaintedElements(frame, keys, list);
                        return !anyCut(list);
                    },
                    std::chrono::seconds(3));
                frame->Destroy();
                katest::processEvents();
            }
        }
        return out;
    }

    std::shared_ptr<Project> previous;
    std::shared_ptr<Project> project;
};

/// The side panels' row elements that are cut, as "KEY (place)".
std::vector<std::string>
sidePanelCuts(const std::map<std::string, std::vector<ShownLabel>>& labels) {
    std::vector<std::string> out;
    for (const auto& [where, list] : labels)
        for (const ShownLabel& label : list)
            if (label.painted && label.slack < 0)
                out.push_back(nameOf(label) + " (" + where + ")");
    return out;
}

TEST_F(TextFitTest, EveryLanguagesTextsFitWhereTheEnglishOnesDo) {
    std::map<std::string, std::set<std::string>> englishCuts;
    {
        katest::LanguageTexts english("en");
        const auto labels = labelsNow();
        ASSERT_FALSE(labels.empty());
        for (const auto& [where, list] : labels) {
            EXPECT_GT(list.size(), 5u) << "the check sees the labels of " << where;
            // In the transcription mode the automatic functions' five switches at least.
            if (where.rfind("transcription", 0) == 0) {
                EXPECT_GE(std::count_if(list.begin(), list.end(),
                                        [](const ShownLabel& l) {
                                            return l.painted && l.key.rfind("switch of ", 0) == 0;
                                        }),
                          5)
                    << "the check sees the side panels' rows of " << where;
            }
        }
        englishCuts = cutLabels(labels);
        const std::vector<std::string> rows = sidePanelCuts(labels);
        EXPECT_TRUE(rows.empty()) << "side panels' rows cut (en):" << joined(rows);
    }
    for (const char* language : FIT_LANGUAGES) {
        if (std::string(language) == "en")
            continue;
        katest::LanguageTexts texts(language);
        const auto labels = labelsNow();
        std::vector<std::string> cut = newCuts(language, cutLabels(labels), englishCuts);
        EXPECT_TRUE(cut.empty()) << "texts cut where the English ones are not:" << joined(cut);
        const std::vector<std::string> rows = sidePanelCuts(labels);
        EXPECT_TRUE(rows.empty()) << "side panels' rows cut (" << language << "):" << joined(rows);
    }
}

// The side panels' check sees a cut row: the automatic functions in a window lower than their
// rows need, their last switch is named.
TEST_F(TextFitTest, AnAutomaticFunctionsPanelTooLowForItsRowsIsNamed) {
    katest::LanguageTexts german("de");
    auto* window = new wxFrame(nullptr, wxID_ANY, "low", wxPoint(20, 20), wxSize(300, 160));
    AutomaticFunctionsManager* panel = AutomaticFunctionsManager::create(window);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    window->SetSizer(sizer);
    ASSERT_TRUE(katest::showAndWait(window));
    window->Layout();
    std::vector<ShownLabel> list;
    EXPECT_TRUE(katest::waitFor([&] {
        list.clear();
        collectPaintedElements(window, keysByText(), list);
        return std::any_of(list.begin(), list.end(), [](const ShownLabel& l) {
            return l.key == "switch of PERSON_DETECTION_ON_COLON" && l.slack < 0;
        });
    })) << "the last switch of a panel too low is not named";
    window->Destroy();
    katest::processEvents();
}

TEST_F(TextFitTest, AGermanLabelMadeFortyCharactersLongerIsNamed) {
    std::map<std::string, std::set<std::string>> englishCuts;
    {
        katest::LanguageTexts english("en");
        englishCuts = cutLabels(labelsNow());
    }
    katest::LanguageTexts germanTexts("de");
    // The single-line German label with the least room left: 40 more characters cannot fit.
    const ShownLabel* tightest = nullptr;
    const auto labels = labelsNow();
    for (const auto& [where, list] : labels)
        for (const ShownLabel& label : list)
            if (!label.key.empty() && label.singleLine && label.slack >= 0 &&
                (!tightest || label.slack < tightest->slack))
                tightest = &label;
    ASSERT_NE(tightest, nullptr) << "no German label with a key was found";
    EXPECT_TRUE(newCuts("de", cutLabels(labels), englishCuts).empty());
    const std::string key = tightest->key;
    const std::vector<std::string> cut = cutsWithLongerGermanText(
        key, [&] { return labelsNow(); }, englishCuts);
    EXPECT_TRUE(
        std::any_of(cut.begin(), cut.end(),
                    [&](const std::string& item) { return item.rfind(key + " (de, ", 0) == 0; }))
        << key << " lengthened is not reported; reported:" << joined(cut);
}

/// What the status line draws at its size now: its text as shown and its bar's width.
std::pair<wxString, int> drawnStatus(StatusCtrl* line) {
    const wxSize size = line->GetClientSize();
    wxBitmap bitmap(std::max(size.x, 1), std::max(size.y, 1), 24);
    wxMemoryDC dc(bitmap);
    line->paint(dc);
    return {line->getShownText(), line->getShownBarWidth()};
}

// The progress of a long load is read in full in every language: its label uncut beside its
// bar, at both sizes; so are the labels of the import, the save and the export.
TEST_F(TextFitTest, ALongLoadsProgressIsReadInFullInEveryLanguage) {
    katest::TempDir folder;
    const std::filesystem::path file = folder / "long.kaproject";
    {
        ProjectGeneratorOptions options;
        options.texts = 12;
        options.words = 400;
        auto generated = generateProject(options);
        apptest::giveRecordings(generated);
        ASSERT_TRUE(KaProjectWriter::writeKaProjectFile(generated, file));
        ProjectRegistry::remove(generated);
    }
    // Every look at the clock is 100 ms later: each step counts as one of a long operation.
    auto clock = OperationProgress::Clock::now();
    OperationProgress::clockForTests = [&clock] { return clock += std::chrono::milliseconds(100); };
    for (const char* language : FIT_LANGUAGES) {
        katest::LanguageTexts texts(language);
        for (const wxSize& size : sizes()) {
            MainFrame* frame = startedFrame(size);
            StatusCtrl* line = frame->getStatusCtrl();
            const std::string where = std::string(language) + " at " + std::to_string(size.x) +
                                      " x " + std::to_string(size.y);
            std::vector<std::pair<wxString, int>> steps;
            OperationProgress::onShownStepForTests = [&](int) {
                steps.push_back(drawnStatus(line));
            };
            EXPECT_TRUE(frame->loadProject(Converter::stdPath2wxstr(file))) << where;
            OperationProgress::onShownStepForTests = nullptr;
            EXPECT_FALSE(steps.empty()) << where;
            for (const auto& [shown, bar] : steps) {
                EXPECT_EQ(shown, uiText("PROJECT_LOAD")) << where;
                EXPECT_GT(bar, 0) << where;
            }
            for (const char* key : {"IMPORT_TEXTS_RUNNING", "PROJECT_SAVE", "EXPORT_RUNNING"}) {
                line->setStatusText(uiText(key), StatusDisplay::UNTIL_REPLACED, 40);
                const auto [shown, bar] = drawnStatus(line);
                EXPECT_EQ(shown, uiText(key)) << key << ", " << where;
                EXPECT_GT(bar, 0) << key << ", " << where;
            }
            line->clear();
            frame->Destroy();
            katest::processEvents();
            const std::shared_ptr<Project> loaded = Project::getActiveProject();
            if (loaded && loaded != project) {
                Project::setActiveProject(project);
                ProjectRegistry::remove(loaded);
            }
        }
    }
    OperationProgress::clockForTests = nullptr;
}

} // namespace
