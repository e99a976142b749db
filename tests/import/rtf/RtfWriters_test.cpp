// Files as other programs write them, and inputs mutated from them.
#include "RtfTestSupport.h"

#include "data/Document.h"
#include "data/DocumentUtils.h"
#include "import/rtf/KaDocumentUtils.h"

#include <gtest/gtest.h>

#include <random>

using namespace rtftest;
using ka::rtf::KaDocument;
using ka::rtf::parser::parseRtf;

namespace {

// U+2029, three bytes in UTF-8, is what a \par becomes in the parsed text.
const std::string PAR = "\u2029";

// Builds long filler so that a case can carry megabytes without a huge literal; times 0 gives an
// empty string.
std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// rtf holds the raw input bytes, text the UTF-8 that parsedText must return for them; name only
// labels a failure.
struct WriterCase {
    const char* name;
    std::string rtf;
    std::string text;
};

// The first case carries 68 * 50000 = 3400000 characters of theme data and 16 * 20000 = 320000 of
// datastore, so each call builds several megabytes. Where a hex escape is followed by a letter
// that is also a hex digit, the literal is split: "\xDF" "e" keeps the e out of the escape.
std::vector<WriterCase> writerCases() {
    return {
        {"word processor with theme data, math properties and user properties",
         "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff31507\\deff0\r\n"
         "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}"
         "Times New Roman;}\r\n{\\flomajor\\f31500\\fbidi \\froman\\fcharset0\\fprq2"
         "{\\*\\panose 02020603050405020304}Times New Roman;}\r\n"
         "{\\fbimajor\\f31503\\fbidi \\froman\\fcharset204\\fprq2 Times New Roman Cyr;}}\r\n"
         "{\\*\\rsidtbl \\rsid1\\rsid2}{\\mmathPr\\mmathFont34\\mbrkBin0\\mbrkBinSub0}\r\n"
         "{\\info{\\title Titel}{\\author A}\r\n{\\operator A}{\\creatim\\yr2024\\mo1}\r\n"
         "{\\*\\company C}}{\\*\\userprops {\\propname x}\\proptype30{\\staticval y}}\r\n"
         "{\\upr{\\keywords Stich}{\\*\\ud\\uc0{\\keywords Stich}}}\r\n"
         "\\pard\\plain \\ltrpar\\ql \\rtlch\\fcs1 \\af0 {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 "
         "\\insrsid1 Hallo Welt}{\\field{\\*\\fldinst {\\rtlch\\fcs1 HYPERLINK \"http://x\" }}"
         "{\\fldrslt {\\rtlch\\fcs1 \\cs15\\ul link}}}\\par {\\f31503 \\'cf\\'f0}\\par\r\n"
         "{\\*\\themedata " +
             repeat("504b030414000600080000002100e9de0fbfff0000001c020000130000005b436f6e", 50000) +
             "}\r\n{\\*\\colorschememapping 3c3f786d6c}\r\n{\\*\\latentstyles\\lsdstimax376"
             "{\\lsdlockedexcept \\lsdqformat1 \\lsdpriority0 Normal;}}\r\n{\\*\\datastore " +
             repeat("0105000002000000", 20000) + "}}",
         "Hallo Weltlink" + PAR + "\u041F\u0440" + PAR},
        {"rich edit control",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1031{\\fonttbl{"
         "\\f0\\fnil\\fcharset0 "
         "Calibri;}}\r\n{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
         "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang7 Gr\\'fc\\'dfe\\par\r\n}\r\n\0",
         "Gr\u00FC\u00DFe" + PAR},
        {"text editor with unbraced font table and backslash-newline paragraphs",
         "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639\r\n\\cocoatextscaling0\\cocoaplatform0"
         "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fnil\\fcharset0 HelveticaNeue;}\r\n"
         "{\\colortbl;\\red255\\green255\\blue255;}\r\n{\\*\\expandedcolortbl;;}\r\n"
         "\\paperw11900\\paperh16840\\vieww11520\\viewh8400\\viewkind0\r\n"
         "\\pard\\tx566\\pardirnatural\\partightenfactor0\r\n\r\n\\f0\\fs24 \\cf0 Erste Zeile\\\r\n"
         "Zweite \\uc0\\u8222 Zeile\\u8220 \\\r\n}",
         "Erste Zeile" + PAR + "Zweite \u201EZeile\u201C" + PAR},
        {"document converter",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 \\fswiss Helvetica;}{\\f1 Courier;}}\r\n"
         "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
         "\\widowctrl\\hyphauto\r\n\r\n{\\pard \\ql \\f0 \\sa180 \\li0 \\fi0 M\\u228?dchen "
         "{\\b fett}\\par}\r\n}\r\n",
         "M\u00E4dchen fett" + PAR},
        {"word processor with a line break after the font table word",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl\r\n{\\f0\\fswiss\\fcharset0\\fprq2 "
         "Arial;}\r\n"
         "{\\f1\\froman\\fcharset204\\fprq2 Times;}\r\n}\r\n{\\colortbl\\red0\\green0\\blue0; }\r\n"
         "\\pard\\plain\\ltrpar\\f1 \\'c0\\'e1\\par\r\n}",
         "\u0410\u0431" + PAR},
        {"simple generator with raw 8-bit text",
         "{\\rtf1\\ansi Gr\xFC\xDF"
         "e \x84Zitat\x93}",
         "Gr\u00FC\u00DFe \u201EZitat\u201C"},
        {"field result one and two groups deep",
         "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt eins}}"
         "{\\field{\\*\\fldinst HYPERLINK \"b\"}{\\fldrslt {zwei}}}}",
         "zwei"},
    };
}

} // namespace

// parsedText returns an optional, so a refused parse compares unequal to the expected text and
// fails here as well. It joins the text of all elements, so a formatting change in mid-sentence
// does not affect the comparison.
TEST(RtfWritersTest, FilesOfOtherProgramsParseToTheirText) {
    for (const auto& c : writerCases())
        EXPECT_EQ(parsedText(c.rtf), c.text) << c.name;
}

// Cutting 4 bytes is enough to lose the outermost closing brace, since at most a CR LF follows it
// in these inputs. Each shortened input therefore ends with a group open, and the parser has to
// refuse it instead of returning the part it read.
TEST(RtfWritersTest, TruncatedFilesFail) {
    for (const auto& c : writerCases())
        for (const std::size_t keep : {c.rtf.size() / 3, c.rtf.size() / 2, c.rtf.size() - 4})
            EXPECT_FALSE(parsed(c.rtf.substr(0, keep))) << c.name << " cut at " << keep;
}

// Applies random edits to well-formed inputs, which reach deeper into the parser than pure noise
// does. A refused input is fine; an accepted one must leave balanced groups and convert to a
// document with valid paragraphs.
TEST(RtfWritersTest, MutatedInputsNeverCrash) {
    // The size limit below keeps out the multi-megabyte case, which would otherwise be copied and
    // parsed in a large share of the 4000 runs.
    std::vector<std::string> seeds;
    for (const auto& c : writerCases())
        if (c.rtf.size() < 100000)
            seeds.push_back(c.rtf);
    seeds.push_back(
        R"({\rtf1{\fonttbl{\f0\fcharset128 M;}}{\info{\doccomm TS:a #SPEAKER_LIST_START#A#SPEAKER_LIST_END#}})"
        R"(\f0 \'82\'a0{\b\u-10179\'3f\uc0\u-8704\uc1 x}{\*\foo{y{z}}}\bin2 {}\par})");
    // The standard fixes the output of mt19937 for a given seed, so a failing input comes up again
    // on the next run.
    std::mt19937 random(20240611u);
    // Mostly bytes with a meaning in RTF syntax, plus two above 0x7F. The elements are single
    // chars, so sizeof below is also their count.
    const char specials[] = {'{', '}', '\\', '\'', '*', ' ', '\r', '\n', '0', 'u', '\xE9', '\x82'};
    int parsedCount = 0;
    for (int run = 0; run < 4000; ++run) {
        std::string input = seeds[random() % seeds.size()];
        const int edits = 1 + static_cast<int>(random() % 8);
        // Erasing can use up the whole input, and the modulo below needs a size above zero.
        for (int e = 0; e < edits && !input.empty(); ++e) {
            const std::size_t pos = random() % input.size();
            switch (random() % 5) {
            case 0:
                input[pos] = static_cast<char>(random() % 256);
                break;
            case 1:
                input.insert(pos, 1, specials[random() % sizeof(specials)]);
                break;
            case 2:
                // Removes 1 to 16 bytes; erase stops at the end of the string, so a position near
                // the end is fine.
                input.erase(pos, 1 + random() % 16);
                break;
            case 3:
                // Doubles a stretch of 1 to 64 bytes in place, which can repeat braces or half a
                // control word. substr makes a copy first, so the insert does not read from the
                // string it is changing.
                input.insert(pos, input.substr(pos, 1 + random() % 64));
                break;
            default:
                // A number of up to ten digits, often negative, which becomes or lengthens a
                // parameter when it lands behind a control word.
                input.insert(pos, std::to_string(static_cast<int>(random())));
                break;
            }
        }
        KaDocument kadoc;
        if (!parseRtf(input, kadoc))
            continue;
        // Counted so that the check after the loop can tell whether the assertions below ran on
        // enough inputs.
        ++parsedCount;
        // After a successful parse every group's save was paired with a restore.
        EXPECT_EQ(kadoc.getSavedCommandsDepth(), 0u) << input;
        auto doc = std::make_shared<Document>();
        KaDocumentUtils::kadocToDoc(kadoc, doc);
        EXPECT_TRUE(DocumentUtils::validateParagraphs(*doc)) << input;
    }
    // The mutations leave a good part of the inputs readable.
    EXPECT_GT(parsedCount, 400);
}

// Pure noise in two variants: with an opening brace in front the parse may end either way, with
// any other first byte it has to fail.
TEST(RtfWritersTest, RandomBytes) {
    std::mt19937 random(7u);
    for (int run = 0; run < 50; ++run) {
        std::string bytes(4096, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() % 256);
        bytes[0] = '{';
        // Whatever the bytes, a parse that succeeds leaves no group open.
        KaDocument kadoc;
        if (parseRtf(bytes, kadoc)) {
            EXPECT_EQ(kadoc.getSavedCommandsDepth(), 0u);
        }
        // Same noise, but without the opening brace that an RTF file must start with.
        bytes[0] = 'x';
        EXPECT_FALSE(parsed(bytes));
    }
}
