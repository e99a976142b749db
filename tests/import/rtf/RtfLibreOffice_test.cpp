// A text written by another word processor: the fixture is converted to RTF and to plain
// text by that program, and our reading of its RTF must give its text and formatting.
#include "RtfTestSupport.h"

#include "common/test_env.h"
#include "data/Document.h"
#include "import/rtf/KaDocumentUtils.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using ka::rtf::KaDocument;
using ka::rtf::parser::parseRtf;

namespace {

bool haveOffice() {
    return std::system("command -v soffice > /dev/null 2>&1") == 0;
}

/// Converts every file named to the format, in one start of the office program (its profile
/// kept in the folder).
bool rtfLibreOfficeConvert(const std::filesystem::path& dir, const std::string& format,
                           const std::vector<std::string>& files) {
    std::string command = "cd '" + dir.string() + "' && soffice -env:UserInstallation=file://" +
                          dir.string() + "/profile --headless --convert-to '" + format +
                          "' --outdir '" + dir.string() + "'";
    for (const auto& file : files)
        command += " '" + file + "'";
    command += " > '" + dir.string() + "/convert.log' 2>&1";
    return std::system(command.c_str()) == 0;
}

/// Lines joined by "\n" with empty lines dropped and trailing line ends removed.
std::string collapseEmptyLines(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n' && (out.empty() || out.back() == '\n'))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

/// The reference text: BOM removed, CR LF as LF, list labels (a skipped destination in RTF)
/// and the footnote citation removed, empty lines collapsed.
std::string referenceText(std::string text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    std::string lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t bullet = line.find("\u2022 ");
        if (bullet != std::string::npos && line.find_first_not_of(' ') == bullet)
            line.erase(0, bullet + std::string("\u2022 ").size());
        lines += line + "\n";
        start = end + 1;
    }
    const std::string citation = "Fu\u00DFnote1";
    const std::size_t at = lines.find(citation);
    if (at != std::string::npos)
        lines.replace(at, citation.size(), "Fu\u00DFnote");
    return collapseEmptyLines(lines);
}

std::vector<Range> rangesOf(const kastr& content, const std::vector<kastr>& words) {
    std::vector<Range> ranges;
    for (const auto& word : words) {
        const auto pos = content.find(word);
        EXPECT_NE(pos, kastr::npos);
        if (pos != kastr::npos)
            ranges.emplace_back(static_cast<int>(pos), static_cast<int>(word.size()));
    }
    return ranges;
}

} // namespace

TEST(RtfLibreOfficeTest, ConvertedInterviewReadsLikeTheOfficeText) {
    if (!haveOffice())
        GTEST_SKIP() << "soffice is not installed";
    katest::TempDir dir;
    std::filesystem::copy_file(std::filesystem::path(KA_TEST_DATA_DIR) / "rtf" / "interview.fodt",
                               dir / "interview.fodt");
    ASSERT_TRUE(rtfLibreOfficeConvert(dir.path(), "rtf", {"interview.fodt"}));
    ASSERT_TRUE(rtfLibreOfficeConvert(dir.path(), "txt:Text (encoded):UTF8", {"interview.fodt"}));
    const std::string rtf = katest::readFile(dir / "interview.rtf");
    const std::string txt = katest::readFile(dir / "interview.txt");
    ASSERT_FALSE(rtf.empty());
    ASSERT_FALSE(txt.empty());

    KaDocument kadoc;
    ASSERT_TRUE(parseRtf(rtf, kadoc));
    auto doc = std::make_shared<Document>();
    KaDocumentUtils::kadocToDoc(kadoc, doc);

    kastr content = doc->getContent();
    std::string ours = Converter::kastr2str(content);
    std::string plain;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (ours.compare(i, 3, "\u2029") == 0) {
            plain += '\n';
            i += 2;
        } else {
            plain += ours[i];
        }
    }
    const std::string reference = referenceText(txt);
    EXPECT_EQ(collapseEmptyLines(plain), reference);
    // Paragraphs: one per line of the office text (a line break becomes a paragraph break).
    EXPECT_EQ(doc->getParagraphCount(), 8);
    EXPECT_EQ(static_cast<std::size_t>(doc->getParagraphCount()),
              std::count(reference.begin(), reference.end(), '\n') + 1u);

    const StyleList& styles = doc->getStyles();
    EXPECT_EQ(styles.getStyleRanges(STYLE_BOLD), rangesOf(content, {u"kr\u00E4ftig"}));
    EXPECT_EQ(styles.getStyleRanges(STYLE_ITALIC), rangesOf(content, {u"schr\u00E4g"}));
    // The hyperlink is underlined by the office program's link style.
    EXPECT_EQ(styles.getStyleRanges(STYLE_UNDERLINE),
              rangesOf(content, {u"unterstrichen", u"die Webseite"}));
    EXPECT_EQ(styles.getStyleRanges(STYLE_STRIKETHROUGH), rangesOf(content, {u"durchgestrichen"}));
    EXPECT_EQ(content.find(u"Fu\u00DFnotentext"), kastr::npos);
    EXPECT_NE(content.find(u"\U0001F600"), kastr::npos);
}
