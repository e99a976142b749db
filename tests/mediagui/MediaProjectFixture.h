#pragma once

// The shared ground of the media window tests: the clips of this process and a project with a
// text whose media is a 30 s sine.

#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "media/MPVPlayer.h"
#include "media/WaveformGenerator.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "utils/Converter.h"

#include "TestMedia.h"
#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace katest {

/// The clips of this test process, made below its private home.
inline TestMedia& mediaGuiMedia() {
    static TestMedia m(processHome() / "media");
    return m;
}

/// 30 s, 440 Hz at half amplitude, mono WAV.
inline std::filesystem::path sine30() {
    return mediaGuiMedia().make("sine-30s.wav",
                                {"sox", "-n", "-r", "32000", "-c", "1", "-b", "16", "-t", "wav",
                                 "{out}", "synth", "30", "sine", "440", "vol", "0.5"});
}

/// Headless players, a fresh preference store, the English texts and an active project with the
/// text "Interview" whose media is the 30 s sine. Subclasses destroy their windows in TearDown
/// before calling this one's, which ends the waveform jobs the test started, as the program's
/// shutdown does: a worker still decoding when the process ends would post its progress to a
/// toolkit already gone.
class MediaProjectFixture : public ::testing::Test {
public:
    MediaProjectFixture() {
        MPVPlayer::setHeadlessOutput(true);
        Inits::setMainPrefs(wxString::FromUTF8(config.path().string()) + "/");
    }
    ~MediaProjectFixture() override {
        delete mainPrefs;
        mainPrefs = nullptr;
        processEvents();
    }
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        text = makeText(u"Interview", sine30());
    }
    void TearDown() override {
        processEvents();
        // As the program's shutdown does: a waveform still being computed ends with its test,
        // not on a worker that would post into a later test or into the ending application.
        WaveformGenerator::cleanupIfCreated();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    /// A listed text of the project; an empty file leaves it without media.
    std::shared_ptr<Text> makeText(const kastr& title, const std::filesystem::path& file) {
        auto made = DocumentRegistry::createText(title, u"content", {0}, project);
        DocumentRegistry::insert(made, -1, project, false);
        if (!file.empty())
            made->setMediaFile(Converter::stdPath2kastr(file));
        return made;
    }

    TempDir config;
    EnglishTexts texts;
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
};

} // namespace katest
