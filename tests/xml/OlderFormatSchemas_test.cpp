// The built-in schemas of the older project formats: each fixture validates against its own
// format's schema, and what that format does not have makes a file fail.
#include "xml/KaSchemaResolver.h"
#include "xml/XmlLoader.h"

#include "common/fixture_edits.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// KA_TEST_DATA_DIR is a macro naming the test data folder, so the tests do not depend on the
// working directory.
std::string fixture(const std::string& name) {
    return katest::readFile(std::string(KA_TEST_DATA_DIR) + "/xml/" + name);
}

using katest::replaced;

// Ties a fixture to the namespace it is written in. Both members only point at text owned
// elsewhere, which works because the entries come from string literals and the resolver's
// constants.
struct Format {
    const char* file;
    std::u16string_view ns;
};

// Built once and handed out by reference, so an entry keeps its address and its file pointer for
// the whole run. AFileInAnotherFormatsNamespaceFails relies on that.
const std::vector<Format>& formats() {
    static const std::vector<Format> all = {
        {"legacy-2013.ka", KaSchemaResolver::KA_PROJECT_NAMESPACE},
        {"legacy-2020.kav3", KaSchemaResolver::KAV3_PROJECT_NAMESPACE},
        {"legacy-v1.kaproject", KaSchemaResolver::KAPROJECT_V1_NAMESPACE},
        {"legacy-v2.kaproject", KaSchemaResolver::KAPROJECT_V2_NAMESPACE},
        {"v3-rich.kaproject", KaSchemaResolver::KAPROJECT_V3_NAMESPACE},
    };
    return all;
}

// Narrows each UTF-16 unit to one char. A unit above 0x7F would not come out as UTF-8.
std::string utf8(std::u16string_view s) {
    return std::string(s.begin(), s.end()); // the namespaces are ASCII
}

class OlderFormatSchemasTest : public ::testing::Test {
protected:
    // Writes every format under the same file name, so the extension cannot tell the loader which
    // format it has; the namespace inside the bytes has to. The second argument of importFile asks
    // for validation.
    bool load(const std::string& bytes) {
        const auto file = dir / "project.xml";
        katest::writeFile(file, bytes);
        return loader.importFile(file, true);
    }

    // The loader is constructed from the resolver, so the resolver must stay declared before it.
    katest::TempDir dir;
    KaSchemaResolver resolver;
    XmlLoader loader{resolver};
};

TEST_F(OlderFormatSchemasTest, EveryFormatHasItsSchemaAndItsFixtureValidates) {
    for (const auto& f : formats()) {
        SCOPED_TRACE(f.file);
        // Asked separately so that a namespace without a built-in schema shows up as such and not
        // just as a fixture that fails to load.
        EXPECT_FALSE(KaSchemaResolver::schemaForNamespace(f.ns).empty());
        EXPECT_TRUE(load(fixture(f.file))) << loader.getLastError();
    }
}

TEST_F(OlderFormatSchemasTest, AFileInAnotherFormatsNamespaceFails) {
    // Moving a fixture into any other format's namespace (schema hint included) makes it
    // invalid: no two formats accept the same file.
    for (const auto& from : formats())
        for (const auto& to : formats()) {
            // Compares pointers, not text. Both loops walk the same static vector, so the pointers
            // are equal exactly when both refer to the same entry. With five formats this leaves
            // 20 pairs.
            if (from.file == to.file)
                continue;
            SCOPED_TRACE(std::string(from.file) + " as " + utf8(to.ns));
            std::string bytes = fixture(from.file);
            // Replaces each occurrence, searching from the start again every time. This ends only
            // because no target namespace contains the one it replaces. The UTF-16 length of the
            // namespace serves as a byte count because it is ASCII.
            for (size_t at; (at = bytes.find(utf8(from.ns))) != std::string::npos;)
                bytes.replace(at, from.ns.size(), utf8(to.ns));
            EXPECT_FALSE(load(bytes));
        }
}

TEST_F(OlderFormatSchemasTest, WhatAnOlderFormatLacksFails) {
    // One edit to one fixture: the text in from becomes the text in to, and what names the case in
    // a failure.
    struct Case {
        const char* what;
        const char* file;
        std::string from, to;
    };
    // The from texts must match the fixtures byte for byte, including the line breaks and
    // indentation in entries that span lines, so reformatting a fixture means adjusting them here.
    // As an example, "2013: text id" puts id="t9" before title="Notes", an attribute the 2013
    // schema does not know.
    const std::vector<Case> cases = {
        {"2013: version elements", "legacy-2013.ka", "<ka:resources>",
         "<ka:version>1</ka:version><ka:projectVersion>1</ka:projectVersion><ka:resources>"},
        {"2013: groups", "legacy-2013.ka", "<ka:allMemos>", "<ka:groups/><ka:allMemos>"},
        {"2013: text id", "legacy-2013.ka", R"(title="Notes")", R"(id="t9" title="Notes")"},
        {"2013: strikethrough", "legacy-2013.ka", R"(type="underline")", R"(type="strikethrough")"},
        {"2013: memo group", "legacy-2013.ka", R"(parent="c1"/>)",
         R"(parent="c1"><ka:memos/></ka:code>)"},
        {"2020: emphase", "legacy-2020.kav3", R"(type="strikethrough")", R"(type="emphase")"},
        {"2020: life cycle", "legacy-2020.kav3", R"(name="Both")",
         R"(name="Both" createdUTC="2020-01-01T00:00:00")"},
        {"2020: group member naming a code", "legacy-2020.kav3", R"(<ka:member ref="t2"/>)",
         R"(<ka:member ref="c2"/>)"},
        {"2020: comment holding memos", "legacy-2020.kav3",
         "<ka:comment start=\"6\" length=\"5\">\n",
         "<ka:comment start=\"6\" length=\"5\"><ka:memos/>\n"},
        {"2020: aicomment", "legacy-2020.kav3", "</ka:comments>",
         R"(<ka:aicomment start="0" length="1"><ka:content/></ka:aicomment></ka:comments>)"},
        {"V1: persons with ids", "legacy-v1.kaproject", R"(<ka:person name="Ben"/>)",
         R"(<ka:person id="p1" name="Ben"/>)"},
        {"V1: project persons", "legacy-v1.kaproject", "<ka:texts>", "<ka:persons/><ka:texts>"},
        {"V1: meta-information ranges", "legacy-v1.kaproject", "<ka:codings>",
         R"(<ka:metaInfoRanges><ka:metaInfoRange id="m" start="0" length="1" metaInfo="c1"/></ka:metaInfoRanges><ka:codings>)"},
        {"V1: two memos", "legacy-v1.kaproject", "</ka:memo>\n        </ka:text>",
         "</ka:memo><ka:memo><ka:content/></ka:memo>\n        </ka:text>"},
        {"V2: time offset", "legacy-v2.kaproject", R"(title="Second")",
         R"(title="Second" timeOffset="5")"},
        {"V2: all AI memos", "legacy-v2.kaproject", "</ka:allMemos>",
         "</ka:allMemos><ka:allAIMemos/>"},
        {"V2: comment holding memos", "legacy-v2.kaproject",
         "<ka:content>\n                        <ka:p>A greeting",
         "<ka:memos/><ka:content>\n                        <ka:p>A greeting"},
        {"V2: single memo", "legacy-v2.kaproject", "<ka:memos>\n                <ka:memo",
         "<ka:memo><ka:content/></ka:memo><ka:memos>\n                <ka:memo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from a freshly read fixture, so a case carries only its own edit and the
        // rejection can be put down to it.
        EXPECT_FALSE(load(replaced(fixture(c.file), c.from, c.to)));
    }
}

} // namespace
