/*
 * Checks what XmlErrorHandler logs for Xerces reports: a heading for the severity, then the
 * message with line and column. Two tests parse data files through a recording subclass, and the
 * first of them compares the line with xmllint's and the column with the parser's own. The warning
 * test skips the parser and hands the handler an exception built on the spot.
 */
#include "files/XmlErrorHandler.h"

#include "common/test_paths.h"

#include "common/wx_log_capture.h"

#include <array>
#include <cstdio>
#include <regex>

#include <gtest/gtest.h>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

namespace {

const std::string kData = std::string(KA_TEST_DATA_DIR) + "/files/";

// Remembers where the parser itself placed each report, then logs as usual.
class RecordingHandler : public XmlErrorHandler {
public:
    struct Position {
        unsigned long long line, column;
    };
    // In order of arrival, errors and fatal errors together; warnings are not recorded.
    std::vector<Position> positions;
    void error(const xercesc::SAXParseException& e) override {
        positions.push_back({e.getLineNumber(), e.getColumnNumber()});
        XmlErrorHandler::error(e);
    }
    void fatalError(const xercesc::SAXParseException& e) override {
        positions.push_back({e.getLineNumber(), e.getColumnNumber()});
        XmlErrorHandler::fatalError(e);
    }
};

class XmlErrorHandlerTest : public ::testing::Test {
protected:
    // Xerces must be initialised before its other calls and terminated after the last. The parser
    // is local to parse(), so it is gone by then.
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
    static void TearDownTestSuite() { xercesc::XMLPlatformUtils::Terminate(); }

    // Parses a file, validating against the schema when one is given; the parser's error count.
    size_t parse(const std::string& file, const std::string& schema, RecordingHandler& handler) {
        xercesc::XercesDOMParser parser;
        // The parser does not own the handler; the caller's object outlives it.
        parser.setErrorHandler(&handler);
        parser.setDoNamespaces(true);
        // Without a schema only well-formedness is checked. Schema processing also relies on the
        // namespace support switched on above.
        if (!schema.empty()) {
            parser.setValidationScheme(xercesc::XercesDOMParser::Val_Always);
            parser.setDoSchema(true);
            // transcode allocates the string, and the caller has to give it back through
            // XMLString::release.
            XMLCh* location = xercesc::XMLString::transcode(schema.c_str());
            parser.setExternalNoNamespaceSchemaLocation(location);
            xercesc::XMLString::release(&location);
        }
        parser.parse(file.c_str());
        return parser.getErrorCount();
    }

    katest::WxLogCapture log;
};

std::string xmlErrorHandlerRun(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    std::array<char, 4096> buf;
    size_t n;
    // If popen failed, the loop is skipped and the result is empty, which then fails the caller's
    // match. The last chunk is usually short, hence the append of n bytes only.
    while (p && (n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    if (p)
        ::pclose(p);
    return out;
}

TEST_F(XmlErrorHandlerTest, ValidationErrorLineMatchesXmllintAndParserColumn) {
    const std::string xml = kData + "interview-invalid.xml";
    const std::string xsd = kData + "interview.xsd";
    RecordingHandler handler;
    EXPECT_GE(parse(xml, xsd, handler), 1u);

    // xmllint: "<file>:<line>: element comment: Schemas validity error : ..."
    const std::string lint =
        xmlErrorHandlerRun("xmllint --noout --schema '" + xsd + "' '" + xml + "' 2>&1");
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(lint, m, std::regex(":(\\d+): element comment: Schemas validity")))
        << lint;
    // Copied out, because the next regex_search fills m anew.
    const std::string lintLine = m[1];

    const auto entries = log.entries();
    ASSERT_GE(entries.size(), 2u);
    // Only the heading's level follows the severity: warning for an error, error for a fatal one,
    // message for a warning. The detail entry is at error level in all three tests.
    EXPECT_EQ(entries[0].level, wxLOG_Warning);
    EXPECT_EQ(entries[0].text, "[XERCES ERROR]");
    EXPECT_EQ(entries[1].level, wxLOG_Error);
    ASSERT_TRUE(std::regex_search(
        entries[1].text, m,
        std::regex("^XML-Fehler: .*comment.* \\(Zeile (\\d+), Spalte (\\d+)\\)$")))
        << entries[1].text;
    EXPECT_EQ(m[1].str(), lintLine);
    ASSERT_FALSE(handler.positions.empty());
    // The xmllint line matched above gives no column, so the parser's first recorded position is
    // the reference.
    EXPECT_EQ(m[2].str(), std::to_string(handler.positions[0].column));
}

TEST_F(XmlErrorHandlerTest, MalformedDocumentGivesFatalErrorAndParseStopsByItself) {
    RecordingHandler handler;
    EXPECT_GE(parse(kData + "interview-malformed.xml", "", handler), 1u);
    const auto entries = log.entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, wxLOG_Error);
    EXPECT_EQ(entries[0].text, "[XERCES FATAL ERROR]");
    EXPECT_EQ(entries[1].level, wxLOG_Error);
    // The line is fixed by the data file; the column is left open.
    EXPECT_NE(entries[1].text.find("(Zeile 4, Spalte "), std::string::npos) << entries[1].text;
}

TEST_F(XmlErrorHandlerTest, WarningIsLoggedAtMessageLevel) {
    XmlErrorHandler handler;
    // XMLCh is a UTF-16 unit, so the text is spelled out with its terminating zero instead of as a
    // plain char literal.
    const XMLCh message[] = {'o', 'l', 'd', 0};
    const XMLCh none[] = {0};
    // The two empty strings are the public and system ids; 7 and 3 come out as Zeile 7, Spalte 3.
    handler.warning(xercesc::SAXParseException(message, none, none, 7, 3));
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, wxLOG_Message);
    EXPECT_EQ(entries[0].text, "[XERCES WARNING]");
    EXPECT_EQ(entries[1].level, wxLOG_Error);
    EXPECT_EQ(entries[1].text, "XML-Fehler: old (Zeile 7, Spalte 3)");
}

} // namespace
