// The print view page in a real browser: Debian's headless Chromium prints it to PDF, takes a
// screenshot and runs its toggle buttons.

#include "export/xhtml/XhtmlWriter.h"

#include "common/language_texts.h"
#include "common/test_env.h"
#include "files/FileUtils.h"
#include "xhtml_test_tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

class XhtmlBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (katest::runCommand("command -v chromium-headless-shell pdftotext").status != 0)
            GTEST_SKIP() << "chromium-headless-shell or pdftotext is missing";
        text = katest::buildRichText(f);
    }

    /// The page written as the print view writes it (CR LF line ends, a private file).
    fs::path writePage(const std::string& name) {
        const fs::path file = dir / name;
        XhtmlWriter writer(f.project);
        EXPECT_TRUE(FileUtils::streamOperationPrivate(file, [&](FileUtils::OutStream& out) {
            const std::string page = writer.write(text);
            out.write(page.data(), static_cast<std::streamsize>(page.size()));
            return static_cast<bool>(out);
        }));
        return file;
    }
    /// Runs the browser on the file with the options; its own profile in the test's HOME,
    /// without the sandbox, which cannot start where the tests run as root.
    katest::CommandResult chromium(const std::string& options, const fs::path& file) {
        const char* home = std::getenv("HOME");
        const fs::path profile = fs::path(home ? home : dir.path().c_str()) / "chromium-profile";
        return katest::runCommand("chromium-headless-shell --no-sandbox --disable-gpu "
                                  "--user-data-dir=" +
                                  katest::shellQuote(profile.string()) + " " + options + " " +
                                  katest::shellQuote("file://" + file.string()) + " 2>/dev/null");
    }

    katest::TempDir dir;
    katest::XhtmlFixture f;
    std::shared_ptr<Text> text;
};

TEST_F(XhtmlBrowserTest, PrintedPageHoldsTheTextButNotTheButtons) {
    katest::LanguageTexts english("en");
    const fs::path page = writePage("page.html");
    const fs::path pdf = dir / "page.pdf";
    const auto print =
        chromium("--no-pdf-header-footer --print-to-pdf=" + katest::shellQuote(pdf.string()), page);
    ASSERT_TRUE(fs::exists(pdf)) << print.output;
    const auto extracted =
        katest::runCommand("pdftotext " + katest::shellQuote(pdf.string()) + " - 2>&1");
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    const std::string& printed = extracted.output;
    for (const char* expected :
         {"Interview", "Interviewer: #00:00:01#First", "Anna: #00:01:05#Second", "line.",
          "Comment memo text", "An AI impulse", "Assistant (model-7)", "Feelings & <moods>",
          "Text comment", "Code system", "Interviewer: "})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
    for (const char* hidden : {"Hide code links", "Hide memos"})
        EXPECT_EQ(printed.find(hidden), std::string::npos) << hidden;

    // A screenshot for the eye, kept with the test artifacts.
    const fs::path artifacts = KA_TEST_ARTIFACT_DIR;
    fs::create_directories(artifacts);
    const fs::path shot = artifacts / "print-view.png";
    fs::remove(shot);
    chromium("--window-size=900,1400 --screenshot=" + katest::shellQuote(shot.string()), page);
    EXPECT_TRUE(fs::exists(shot));
}

TEST_F(XhtmlBrowserTest, TogglesHideCodeLinksAndMemosInFrench) {
    katest::LanguageTexts french("fr");
    const fs::path page = writePage("page.html");
    // The same page with a script at its end that clicks both buttons once.
    std::string clicked = katest::readFile(page);
    const auto end = clicked.rfind("</body>");
    ASSERT_NE(end, std::string::npos);
    clicked.insert(end, "<script type=\"text/javascript\">"
                        "document.getElementById('tgl_code_refs').click();"
                        "document.getElementById('tgl_memos').click();</script>");
    katest::writeFile(dir / "clicked.html", clicked);

    const auto before = chromium("--dump-dom", page);
    const auto after = chromium("--dump-dom", dir / "clicked.html");
    ASSERT_NE(before.output.find("class=\"encoded\""), std::string::npos) << before.output;
    EXPECT_EQ(before.output.find("style=\"display: none"), std::string::npos);

    auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    const std::size_t links = count(after.output, "class=\"encoded\"");
    const std::size_t memos =
        count(after.output, "class=\"memo\"") + count(after.output, "class=\"memo ai-memo\"");
    ASSERT_GT(links, 0u);
    ASSERT_GT(memos, 0u);
    EXPECT_EQ(count(after.output, "class=\"encoded\" style=\"display: none;\""), links)
        << after.output;
    EXPECT_EQ(count(after.output, "\" style=\"display: none;\""), links + memos) << after.output;
    // The buttons now offer to show again, the apostrophe of the label intact.
    EXPECT_NE(after.output.find(">Afficher les liens de code</a>"), std::string::npos);
    EXPECT_NE(after.output.find(">Afficher les m\xC3\xA9mos / impulsions d'IA</a>"),
              std::string::npos)
        << after.output;
}

} // namespace
