// A bounded mutation run over the reader: mutated project files must never crash or hang the
// reader; a file it rejects leaves no project behind, and a file it accepts can be saved again.
#include "import/KaProjectLoader.h"

#include "import_test_support.h"

#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "export/KaProjectWriter.h"

#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <random>
#include <string>
#include <vector>

using namespace importtest;

namespace {

// Builds the six inputs the run mutates: a printed rich project, one hand-written document and
// four files of older formats. The test picks them by i % 6 and chooses the kind of edit by the
// parity of i, so seeds 0, 2 and 4 get byte edits while seeds 1, 3 and 5 get number edits where a
// number is found. Inserting or reordering a seed changes that pairing.
std::vector<std::string> seeds() {
    std::vector<std::string> result;
    auto project = ProjectRegistry::create();
    buildRichProject(project);
    result.push_back(KaProjectWriter::printProject(project));
    ProjectRegistry::remove(project);
    // Codes c_0 and c_1 name each other as parent, so the edits start from a code tree that holds
    // a cycle. The range, styling, coding, timestamp and comment all lie on one short text, whose
    // ends a changed number easily passes.
    result.push_back(projectXml(
        "<ka:person id=\"per_0\" name=\"P\" document=\"t_0\"/>",
        "<ka:PersonMetaInfo id=\"mi_0\" person=\"per_0\"/>",
        textXml("t_0", "T", "\xEF\x91\xB5\xEF\x91\xB6 ab cd|ef",
                "<ka:stylings><ka:styling start=\"1\" length=\"3\" type=\"bold\"/></ka:stylings>"
                "<ka:metaInfoRanges><ka:metaInfoRange id=\"mir_0\" start=\"0\" length=\"6\" "
                "metaInfo=\"mi_0\"/></ka:metaInfoRanges>"
                "<ka:codings><ka:coding start=\"2\" length=\"2\" code=\"c_1\"/></ka:codings>"
                "<ka:timestamps><ka:timestamp pos=\"0\" time=\"00:00:01,000\"/></ka:timestamps>"
                "<ka:comments><ka:comment start=\"3\" length=\"2\"><ka:memos><ka:memo>"
                "<ka:content><ka:p>c</ka:p></ka:content></ka:memo></ka:memos></ka:comment>"
                "</ka:comments>"),
        "<ka:code id=\"c_0\" name=\"A\" color=\"#000000\" pos=\"0\" parent=\"c_1\"/>"
        "<ka:code id=\"c_1\" name=\"B\" color=\"#000000\" pos=\"1\" parent=\"c_0\"/>"
        "<ka:code id=\"c_2\" name=\"C\" color=\"#000000\" pos=\"0\"/>",
        "<ka:group name=\"G\"><ka:member ref=\"c_2\"/><ka:member ref=\"t_0\"/></ka:group>"));
    // The older formats, whose reading runs the speaker repairs.
    for (const char* name :
         {"legacy-2013.ka", "legacy-2020.kav3", "legacy-v1.kaproject", "legacy-v2.kaproject"})
        result.push_back(katest::readFile(std::string(KA_TEST_DATA_DIR) + "/xml/" + name));
    return result;
}

/// Replaces the value of a random numeric attribute by a random, often extreme, number.
bool mutateNumber(std::string& text, std::mt19937& rng) {
    static const char* const names[] = {"start=\"", "length=\"", "pos=\"", "timeOffset=\"",
                                        "llmid=\""};
    std::vector<std::size_t> places;
    // Notes the position just behind the opening quote, so a replacement touches the value and
    // leaves the attribute's name intact. The search is plain text and does not care which element
    // the attribute belongs to.
    for (const char* name : names)
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
            places.push_back(at + std::char_traits<char>::length(name));
    if (places.empty())
        return false;
    const std::size_t at =
        places[std::uniform_int_distribution<std::size_t>(0, places.size() - 1)(rng)];
    // When no quote follows any more, because an earlier round removed it, end is npos and the
    // replacement below runs to the end of the text, which cuts the file off at this value.
    const std::size_t end = text.find('"', at);
    static const char* const values[] = {"0",
                                         "1",
                                         "-1",
                                         "2147483647",
                                         "2147483648",
                                         "-2147483648",
                                         "99999999999999999999",
                                         "7",
                                         "33",
                                         "34",
                                         "1000",
                                         ""};
    // The bound 11 is the last index of values and must follow its length. One draw in three is
    // then overwritten by a number from -5 to 60, the size of positions in a short text.
    std::string value = values[std::uniform_int_distribution<std::size_t>(0, 11)(rng)];
    if (std::uniform_int_distribution<int>(0, 2)(rng) == 0)
        value = std::to_string(std::uniform_int_distribution<int>(-5, 60)(rng));
    text.replace(at, end - at, value);
    return true;
}

// Applies one of four edits to the raw bytes. The text must not be empty, since size() - 1 would
// wrap around. The upper bound of pick is included: pick(text.size() - 1) is a valid index, while
// pick(text.size()) also allows the place behind the last byte.
void mutateBytes(std::string& text, std::mt19937& rng) {
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n)(rng);
    };
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
    case 0: // one byte
        text[pick(text.size() - 1)] = static_cast<char>(pick(255));
        break;
    case 1: { // delete a span
        const std::size_t at = pick(text.size() - 1);
        text.erase(at, pick(24));
        break;
    }
    case 2: { // repeat a span
        const std::size_t at = pick(text.size() - 1);
        text.insert(at, text.substr(at, pick(64)));
        break;
    }
    default: { // move a span elsewhere
        const std::size_t at = pick(text.size() - 1);
        const std::string span = text.substr(at, pick(48));
        // substr stops at the end of the text, so the span may be shorter than the length drawn.
        // Erasing span.size() bytes removes just what was copied.
        text.erase(at, span.size());
        text.insert(pick(text.size()), span);
        break;
    }
    }
}

TEST(ProjectLoaderFuzzTest, MutatedFilesAreReadOrRejectedCleanly) {
    wxLogNull quiet;
    katest::TempDir dir;
    const std::vector<std::string> inputs = seeds();
    // Counted after seeds() has run, so the comparison at the end of a round shows what that round
    // left registered.
    const std::size_t baseline = ProjectRegistry::getProjects().size();
    std::mt19937 rng(20261217);
    // A fixed number of inputs, so that every run reads the same files; deeper fuzzing belongs
    // in a fuzz target of its own.
    constexpr int kInputs = 600;
    int accepted = 0, rejected = 0;
    for (int i = 0; i < kInputs; ++i) {
        std::string text = inputs[static_cast<std::size_t>(i) % inputs.size()];
        const int rounds = std::uniform_int_distribution<int>(1, 3)(rng);
        for (int r = 0; r < rounds; ++r)
            if (i % 2 == 0 || !mutateNumber(text, rng))
                mutateBytes(text, rng);
        // The seeds from .ka and .kav3 files get this name too, so the reader meets the older
        // formats behind the current extension.
        const auto file = dir / "fuzz.kaproject";
        katest::writeFile(file, text);
        std::weak_ptr<Project> watched;
        KaProjectLoader loader;
        // The project has to be watched before the load: after a failed one getProject() returns
        // null and there would be nothing left to observe.
        watched = loader.getProject();
        if (loader.loadProject(file)) {
            ++accepted;
            std::string error;
            EXPECT_TRUE(KaProjectWriter::writeKaProjectFile(loader.getProject(),
                                                            dir / "saved.kaproject", &error))
                << error << "\n"
                << text;
            ProjectRegistry::remove(loader.getProject());
        } else {
            ++rejected;
            EXPECT_EQ(loader.getProject(), nullptr);
            EXPECT_FALSE(loader.getLastError().empty());
            // Nothing read survives anywhere: no registry still holds an object of it.
            EXPECT_TRUE(watched.expired()) << "input " << i << ": " << loader.getLastError();
        }
        // A fatal check, so the run stops at the input that left a project behind instead of
        // reporting the same surplus for all later inputs.
        ASSERT_EQ(ProjectRegistry::getProjects().size(), baseline) << "after input " << i;
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(rejected, 0);
    std::printf("fuzz: %d accepted, %d rejected\n", accepted, rejected);
}

} // namespace
