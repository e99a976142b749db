#include "xml/KaSchemaResolver.h"
#include "xml/XmlEscape.h"
#include "xml/XmlLoader.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOMElement.hpp>

#include <ostream>
#include <string>

namespace {

struct EscapeCase {
    const char* name;
    std::u16string written;
    std::u16string readBack; // what any XML reader gives back, unit for unit
};

// Test output names the case instead of dumping its bytes (which hold addresses).
void PrintTo(const EscapeCase& c, std::ostream* out) {
    *out << c.name;
}

class XmlEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

// Whatever the text, a reader gets back exactly as many UTF-16 units, so every later position
// (codings, timestamps, ranges) stays where it was.
TEST_P(XmlEscapeTest, ReadsBackUnitForUnitInTextAndAttributes) {
    const EscapeCase& c = GetParam();
    const std::string xml =
        "<r a=\"" + XmlEscape::attribute(c.written) + "\">" + XmlEscape::text(c.written) + "</r>";
    KaSchemaResolver resolver;
    XmlLoader loader(resolver);
    ASSERT_TRUE(loader.importString(xml, false)) << xml;
    const auto* root = loader.getRootElement();
    EXPECT_EQ(std::u16string(root->getTextContent()), c.readBack);
    EXPECT_EQ(loader.getAttributeXmlChVal(u"a", root), c.readBack);
    EXPECT_EQ(c.readBack.size(), c.written.size());
}

const EscapeCase escapeCases[] = {
    {"Markup", u"a&b<c>d\"e'f", u"a&b<c>d\"e'f"},
    {"CarriageReturnLineFeed", u"x\r\ny\rz\n", u"x\r\ny\rz\n"},
    {"Tab", u"\tx\t", u"\tx\t"},
    {"ForbiddenControls",
     u"a\x01"
     u"b\x0b"
     u"c\x0c"
     u"d\x1f"
     u"e",
     u"a b c d e"},
    {"LoneSurrogates", std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00), u"a b "},
    {"NonCharacters", std::u16string(u"a") + char16_t(0xFFFE) + char16_t(0xFFFF) + u"b", u"a  b"},
    {"SurrogatePairAndMarkers", u"\U0001F600\uF475\uF476\u00A0\u2029",
     u"\U0001F600\uF475\uF476\u00A0\u2029"},
    {"Empty", u"", u""},
};

INSTANTIATE_TEST_SUITE_P(Escape, XmlEscapeTest, ::testing::ValuesIn(escapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmlEscapeTest, AttributeWhiteSpaceIsWrittenAsReferences) {
    EXPECT_EQ(XmlEscape::attribute(u"a\tb\nc\rd"), "a&#9;b&#10;c&#13;d");
    EXPECT_EQ(XmlEscape::text(u"a\tb\nc\rd"), "a\tb\nc&#13;d");
    std::string out;
    XmlEscape::appendAttributeUtf8(out, "\xC3\xA4&\"");
    EXPECT_EQ(out, "\xC3\xA4&amp;&quot;");
}

} // namespace
