// Makes the media and writes the small project of the end-to-end test through the data model and
// the project writer: about a minute of espeak-ng speech with pauses as MP3 (MEDIA_OUT), and one
// text "Interview 1" with that media file and a first turn of the interviewer at its start, two
// persons, and one code "Theme A" of the given colour.
//
// Usage: end_to_end_project OUT.kaproject MEDIA_OUT.mp3 COLOUR (as "#RRGGBB")
// Exit status 0 on success; otherwise 1 (2 for a usage error) with one line on standard error.
#include "commands/CommandRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "export/KaProjectWriter.h"
#include "utils/Converter.h"
#include "utils/Range.h"
#include "xml/XercesLibrary.h"

#include "TestMedia.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace {

constexpr char16_t kSpeaker = u'\uF476';
constexpr char16_t kTimestamp = u'\uF475';

int fail(const std::string& line) {
    std::fprintf(stderr, "end_to_end_project: %s\n", line.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[3]).size() != 7 || argv[3][0] != '#') {
        std::fputs("usage: end_to_end_project OUT.kaproject MEDIA_OUT.mp3 #RRGGBB\n", stderr);
        return 2;
    }
    wxInitializer wx;
    if (!wx.IsOk())
        return fail("the toolkit's base library could not be initialised");
    wxLogNull quiet;
    XercesLibrary::Scope xerces;
    if (!xerces.ok())
        return fail("the XML library could not be initialised");
    CommandRegistry::installProjectHooks();
    try {
        katest::runTool({"ffmpeg", "-y", "-nostdin", "-v", "error", "-i",
                         katest::speechMinuteWav().string(), "-ac", "1", "-ar", "22050", "-c:a",
                         "libmp3lame", "-b:a", "32k", argv[2]});
    } catch (const std::exception& e) {
        return fail(e.what());
    }

    const std::shared_ptr<Project> project = ProjectRegistry::create();
    // The interviewer's first turn, opened by its media time and speaker marker.
    const kastr content = kastr{kTimestamp, kSpeaker, u' '} +
                          u"Good morning. Thank you for taking the time to talk to us today.";
    const auto text = DocumentRegistry::createText(u"Interview 1", content,
                                                   Document::computeParaStarts(content), project);
    text->setMediaFile(
        Converter::str2kastr(std::filesystem::absolute(std::filesystem::path(argv[2])).string()));
    text->bulkInsertTimestamps({{0, Timestamp(0)}});
    DocumentRegistry::insert(text, -1, project, false);

    std::shared_ptr<PersonMetaInfo> first;
    for (const kastr& name : {kastr(u"Interviewer"), kastr(u"Person 1")}) {
        auto person = std::make_shared<Person>(name, text, project);
        PersonRegistry::insert(person, text, -1, false);
        auto speaker = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        if (!first)
            first = speaker;
    }
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(
                                text, Range(0, static_cast<int>(content.size())), first),
                            false);

    auto code = CodeRegistry::create(project->getRootCode(), u"Theme A", -1, false);
    if (!code->setColour(std::string(argv[3])))
        return fail(std::string("not a colour: ") + argv[3]);

    std::string error;
    const bool written = KaProjectWriter::writeKaProjectFile(project, argv[1], &error);
    ProjectRegistry::remove(project);
    if (!written)
        return fail(std::string(argv[1]) + ": " + error);
    return 0;
}
