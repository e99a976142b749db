/*
 * Checks the table of file kinds and the result object that a file dialog hands back. An
 * environment installs the English texts first, since descriptions are compared word for word. The
 * tests then go from the table itself through finding a kind by path, building dialog filters and
 * appending extensions to the results that carry paths and a kind. The first use of the table by
 * two threads is tried in a separate process, because the other tests would already have built it.
 */
#include "filekinds/FileDescriptor.h"
#include "filekinds/FileDialogResult.h"

#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

namespace {

using enum DescriptorEnum;

// The descriptor table reads the UI texts once, at its first use: install English first.
class EnglishEnvironment : public ::testing::Environment {
public:
    // languagePrefs only points into the table, which this object owns; TearDown clears it before
    // the environment is deleted.
    void SetUp() override {
        table_ = std::make_unique<PreferenceManager>(wxString());
        table_->SetPreferences(get_en_lang());
        languagePrefs = table_.get();
    }
    void TearDown() override { languagePrefs = nullptr; }

private:
    std::unique_ptr<PreferenceManager> table_;
};
// Registering during static initialisation gets the environment in before the tests start.
// GoogleTest owns and deletes the object.
const auto* const english = ::testing::AddGlobalTestEnvironment(new EnglishEnvironment);

TEST(FileDescriptor, TableHoldsEveryKindOnce) {
    const auto& map = FileDescriptor::getDescriptorMap();
    ASSERT_FALSE(map.empty());
    // The kinds are numbered from UNKNOWN (0) without gaps, and each row describes its own kind.
    for (int k = 0; k < static_cast<int>(map.size()); ++k) {
        ASSERT_EQ(map.count(DescriptorEnum(k)), 1u) << k;
        // Looking up kind k must return the row that names k itself; a row stored under the wrong
        // key would show here.
        const FileDescriptor& d = FileDescriptor::getDescriptor(DescriptorEnum(k));
        EXPECT_EQ(d.getEnum(), DescriptorEnum(k));
        EXPECT_EQ(d.getExtension(), d.getExtension().Lower());
        // Only the unknown kind, number 0, has no extension.
        EXPECT_EQ(d.getExtension().empty(), k == 0);
        if (k != 0) {
            EXPECT_TRUE(d.getExtension().StartsWith(".")) << k;
        }
        EXPECT_FALSE(d.getDescription().empty()) << k;
    }
    EXPECT_EQ(FileDescriptor::getDescriptor(UNKNOWN).getDescription(), "Unknown file");
    EXPECT_EQ(FileDescriptor::getDescriptor(DOCX).getDescription(), "Word document");
    EXPECT_EQ(FileDescriptor::getDescriptor(XLSX).getDescription(), "Excel");
    EXPECT_EQ(FileDescriptor::getDescriptor(PROJECT).getExtension(), ".kaproject");
}

// The part after the last dot of the file name decides, in any letter case: archive.tar.gz is
// looked up as .gz, and the dot in the folder of /a.b/c does not count. Several kinds share .zip;
// a lookup by path gives ZIP_SRT.
TEST(FileDescriptor, KindOfAPath) {
    struct Case {
        const char* path;
        DescriptorEnum kind;
    } cases[] = {
        {"/home/u/Interview.DOCX", DOCX},
        {"notes.TxT", TXT},
        {"archive.tar.gz", UNKNOWN},
        {"/tmp/noextension", UNKNOWN},
        {"x.", UNKNOWN},
        {"all.zip", ZIP_SRT},
        {"/rec/Talk.MP3", MP3},
        {"x.Mts", MTS},
        {"x.mp3.part", UNKNOWN},
        {"study.kaproject", PROJECT},
        {"old.ka", KAV2_PROJECT},
        {"c.qdc", QDC},
        {"/a.b/c", UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDescriptor::getDescriptorEnum(c.path), c.kind) << c.path;
    EXPECT_EQ(FileDescriptor::getDescriptor(wxString("x.unknown")).getDescription(),
              "Unknown file");
}

TEST(FileDescriptor, FilterBuilding) {
    const FileDescriptor& docx = FileDescriptor::getDescriptor(DOCX);
    const FileDescriptor& rtf = FileDescriptor::getDescriptor(RTF);
    EXPECT_EQ(docx.buildWildcardFilter(), "Word document (*.docx)|*.docx");
    // The unknown kind has an empty extension, so its pattern shrinks to a bare star that matches
    // every file.
    EXPECT_EQ(FileDescriptor::getDescriptor(UNKNOWN).buildWildcardFilter(), "Unknown file (*)|*");
    // With an empty description the space before the bracket is left out as well.
    EXPECT_EQ(FileDescriptor("", ".x", UNKNOWN).buildWildcardFilter(), "(*.x)|*.x");
    EXPECT_EQ(FileDescriptor::buildWildcardFilters({}), "");
    // Without kinds there is no pattern, so the label stands alone with no separator after it.
    EXPECT_EQ(FileDescriptor::buildCombinedWildcardFilter("Documents", {}), "Documents");
    EXPECT_EQ(FileDescriptor::buildCombinedWildcardFilter("Documents", {docx, rtf}),
              "Documents|*.docx;*.rtf");
    EXPECT_EQ(FileDescriptor::buildCombinedAndWildcardFilters("Documents", {docx, rtf}),
              "Documents|*.docx;*.rtf|Word document (*.docx)|*.docx|Rich Text Format "
              "(*.rtf)|*.rtf");
    // Patterns are joined one per kind and not merged, so three kinds that share .zip give the
    // same pattern three times.
    EXPECT_EQ(
        FileDescriptor::buildCombinedWildcardFilter("Z", {FileDescriptor::getDescriptor(ZIP_DOCX),
                                                          FileDescriptor::getDescriptor(ZIP_RTF),
                                                          FileDescriptor::getDescriptor(ZIP_SRT)}),
        "Z|*.zip;*.zip;*.zip");
    // Each letter becomes a pair of lower and upper case, D turning into [dD]; the star and the
    // dot are kept as they are.
    EXPECT_EQ(FileDescriptor::makeCaseInsensitive("*.Docx"), "*.[dD][oO][cC][xX]");
}

TEST(FileDescriptor, ExtensionAppendingAndComparison) {
    const FileDescriptor& docx = FileDescriptor::getDescriptor(DOCX);
    EXPECT_EQ(docx.withExtension("report"), "report.docx");
    EXPECT_EQ(docx.withExtension("report.docx"), "report.docx");
    // The check for an existing extension is case-sensitive, so .DOCX does not count and .docx is
    // added after it.
    EXPECT_EQ(docx.withExtension("report.DOCX"), "report.DOCX.docx");
    // There is nothing to append for the unknown kind, so the name comes back unchanged.
    EXPECT_EQ(FileDescriptor::getDescriptor(UNKNOWN).withExtension("a.b"), "a.b");

    const FileDescriptor& zd = FileDescriptor::getDescriptor(ZIP_DOCX);
    const FileDescriptor& zr = FileDescriptor::getDescriptor(ZIP_RTF);
    // Two kinds with the same extension compare equal although they are separate entries of the
    // table. Equality therefore does not mean the same kind; compare getEnum() for that.
    EXPECT_TRUE(zd == zr);
    EXPECT_FALSE(zd != zr);
    const FileDescriptor& rtf = FileDescriptor::getDescriptor(RTF);
    EXPECT_TRUE(docx < rtf);
    EXPECT_TRUE(rtf > docx);
    EXPECT_TRUE(docx <= rtf && docx <= docx && rtf >= docx && zd >= zr);
    EXPECT_FALSE(docx > rtf || docx >= rtf || rtf <= docx);
}

// Two threads that use the table first at the same moment see one complete table. Run in a
// fresh process (the death test's child starts anew), where the table is not built yet.
TEST(FileDescriptorDeathTest, ConcurrentFirstUseSeesOneCompleteTable) {
    // In this style GoogleTest starts the test program anew for the child instead of merely
    // forking, so the child does not inherit a table built by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child can report back only through its exit code: 0 when both threads saw the same
    // complete table, 1 otherwise.
    EXPECT_EXIT(
        {
            std::atomic<int> ready{0};
            std::size_t sizes[2] = {};
            wxString descriptions[2];
            auto use = [&](int i) {
                // Each thread reports in and then spins until the other has done so too, which
                // brings their first calls as close together as possible.
                ++ready;
                while (ready.load() < 2) {
                }
                // Each thread writes only its own element, and the results are read after both
                // joins, so they need no lock.
                sizes[i] = FileDescriptor::getDescriptorMap().size();
                descriptions[i] = FileDescriptor::getDescriptor(DOCX).getDescription();
            };
            std::thread a(use, 0);
            std::thread b(use, 1);
            a.join();
            b.join();
            const bool same = sizes[0] == sizes[1] && sizes[0] > 1 &&
                              descriptions[0] == "Word document" &&
                              descriptions[1] == descriptions[0];
            std::exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// With a single path the kind comes from its extension. A known kind makes hasOnePath() true and
// hasPaths() false; for an unknown one it is the other way round, so callers have to look at both.
TEST(FileDialogResult, Factories) {
    FileDialogResult txt = FileDialogResult::createOk(wxString("notes.TXT"));
    EXPECT_EQ(txt.getStatus(), FileDialogResult::OK);
    EXPECT_EQ(txt.getDescriptorEnum(), TXT);
    EXPECT_TRUE(txt.hasOnePath());
    EXPECT_FALSE(txt.hasPaths());

    for (const char* path : {"noextension", "x.unknownext"}) {
        FileDialogResult r = FileDialogResult::createOk(wxString(path));
        EXPECT_EQ(r.getDescriptorEnum(), UNKNOWN);
        EXPECT_FALSE(r.hasOnePath());
        EXPECT_TRUE(r.hasPaths());
    }

    wxArrayString one;
    one.Add("/a/b.docx");
    // A result made from an array counts as a list even when it holds a single path, so
    // hasOnePath() is false although .docx is a known kind.
    FileDialogResult list = FileDialogResult::createOk(one);
    EXPECT_FALSE(list.hasOnePath());
    EXPECT_TRUE(list.hasPaths());
    EXPECT_EQ(list.getFirstWxPath(), "/a/b.docx");
    EXPECT_EQ(list.getFirstPath(), std::filesystem::path("/a/b.docx"));

    wxArrayString two = one;
    two.Add("/a/c.rtf");
    EXPECT_EQ(FileDialogResult::createOk(two).getWxPaths(), two);

    // The kind is given here and not derived: /out/x has no extension and would be unknown by
    // itself.
    FileDialogResult withKind =
        FileDialogResult::createOk("/out/x", FileDescriptor::getDescriptor(RTF));
    EXPECT_TRUE(withKind.hasOnePath());
    EXPECT_FALSE(withKind.hasPaths());
    EXPECT_EQ(withKind.getFileDescriptor().getExtension(), ".rtf");

    struct End {
        FileDialogResult result;
        FileDialogResult::FileDialogResultStatus status;
    } ends[] = {{FileDialogResult::createCancelled(), FileDialogResult::CANCELLED},
                {FileDialogResult::createError(), FileDialogResult::ERROR}};
    // Cancelled and failed results still hold one empty path, so reading the first path works
    // without a check for an empty list. Both predicates are false, which tells them from a
    // successful result.
    for (const End& e : ends) {
        EXPECT_EQ(e.result.getStatus(), e.status);
        ASSERT_EQ(e.result.getWxPaths().size(), 1u);
        EXPECT_EQ(e.result.getWxPaths()[0], "");
        EXPECT_TRUE(e.result.getFirstPath().empty());
        EXPECT_FALSE(e.result.hasPaths());
        EXPECT_FALSE(e.result.hasOnePath());
        EXPECT_EQ(e.result.getDescriptorEnum(), UNKNOWN);
    }
}

} // namespace
