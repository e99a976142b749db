#pragma once

// The project fixtures of tests/data/xml and the generated projects name recordings under /media
// that do not exist: opening their first text would show the player's missing-recording box. The
// tests that are not about that box give them a short clip made at test time.

#include "TestMedia.h"
#include "common/test_env.h"
#include "common/test_paths.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "utils/Converter.h"

#include <filesystem>
#include <memory>
#include <string>

namespace apptest {

/// Short clips made once per process.
inline katest::TestMedia& fixtureMedia() {
    static katest::TestMedia media(katest::processHome() / "fixture media");
    return media;
}

/// The recording the fixtures get.
inline std::filesystem::path fixtureRecording() {
    return fixtureMedia().sineMp3();
}

/// The text of a project fixture of tests/data/xml, its recording replaced by the clip.
inline std::string fixtureXml(const std::string& name) {
    std::string xml = katest::readFile(KA_TEST_DATA_DIR + "/xml/" + name);
    const std::string uri = "/media/interview.mp3";
    const std::string clip = fixtureRecording().string();
    for (std::size_t at = xml.find(uri); at != std::string::npos;
         at = xml.find(uri, at + clip.size()))
        xml.replace(at, uri.size(), clip);
    return xml;
}

/// Writes the fixture with the clip as its recording to the target.
inline std::filesystem::path copyWithRecording(const std::string& name,
                                               const std::filesystem::path& target) {
    std::filesystem::create_directories(target.parent_path());
    katest::writeFile(target, fixtureXml(name));
    return target;
}

/// Every text of the project with a recording gets the clip.
inline void giveRecordings(const std::shared_ptr<Project>& project) {
    const std::u16string clip = Converter::stdPath2kastr(fixtureRecording());
    for (const std::shared_ptr<Text>& text : DocumentRegistry::getAllTexts(project))
        if (text->hasMedia())
            text->setMediaFile(clip);
}

} // namespace apptest
