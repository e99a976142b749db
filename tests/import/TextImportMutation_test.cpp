// A bounded mutation run over the text importer: packages made by python-docx mutated in their
// ZIP bytes and in their XML, text files and RTF mutated in their bytes, a fixed number of
// inputs from a fixed seed. No input may crash the importer or let an exception out; an input
// it refuses leaves project and undo history unchanged, an input it takes makes one text whose
// paragraph starts match its content, and one undo removes it again.
#include "import/TextImporter.h"

#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "common/test_env.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "files/ZipEntryReader.h"
#include "uihooks/UiHook.h"
#include "uihooks/UserMessages.h"

#include <Poco/Zip/Compress.h>
#include <gtest/gtest.h>
#include <wx/defs.h>
#include <wx/log.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Answers yes to each question and offers no suppressed answer, so imports that ask about
// timestamps carry on through the conversion without a dialog.
class QuietYes : public UserMessages {
public:
    int ask(const UserMessage&) override { return wxID_YES; }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
};

std::string package(const std::vector<std::pair<std::string, std::string>>& parts) {
    std::ostringstream out;
    // The true tells Poco that the stream can seek, so it can go back and complete an entry's
    // header once the size and checksum are known.
    Poco::Zip::Compress zip(out, true);
    for (const auto& [name, bytes] : parts) {
        std::istringstream in(bytes);
        // A fixed date keeps the clock out of the bytes, and the Unix path style splits
        // "word/document.xml" at its slash on every platform.
        zip.addFile(in, Poco::DateTime(2020, 1, 1), Poco::Path(name, Poco::Path::PATH_UNIX));
    }
    // Closing writes the central directory, so it has to come before the string is taken; without
    // it the archive could not be opened.
    zip.close();
    return out.str();
}

// A number from 0 to n - 1. For n = 0 it gives 0 without drawing, since n - 1 would wrap round to
// the largest size; the caller must still not index an empty range with it.
std::size_t pick(std::mt19937& rng, std::size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
}

/// One to four byte-level changes: a flipped byte, a random insertion, a cut, a duplicated
/// chunk or a truncation.
std::string textImportMutationMutateBytes(std::string bytes, std::mt19937& rng) {
    const int changes = 1 + static_cast<int>(pick(rng, 4));
    // An erase or a truncation at position 0 can empty the input. The loop then ends early,
    // because the next change would have no byte to work on.
    for (int k = 0; k < changes && !bytes.empty(); ++k) {
        const std::size_t at = pick(rng, bytes.size());
        switch (pick(rng, 5)) {
        case 0:
            // Flipping one of the eight bits always alters the byte and keeps the length, so the
            // offsets recorded in a ZIP still fit.
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << pick(rng, 8)));
            break;
        case 1:
            bytes.insert(at, 1 + pick(rng, 8), static_cast<char>(pick(rng, 256)));
            break;
        case 2:
            bytes.erase(at, 1 + pick(rng, 64));
            break;
        case 3:
            bytes.insert(at, bytes.substr(pick(rng, bytes.size()), 1 + pick(rng, 128)));
            break;
        default:
            // The position is below the size, so this always shortens the input, down to nothing
            // when it is 0.
            bytes.resize(at);
            break;
        }
    }
    return bytes;
}

/// An XML-aware change: a tag's name or a value replaced, an element cut out or repeated, a
/// DOCTYPE or an entity reference slipped in, or byte-level noise.
std::string mutateXml(std::string xml, std::mt19937& rng) {
    static const char* const names[] = {"w:p",      "w:r",     "w:t",        "w:b",    "w:tab",
                                        "w:br",     "w:tbl",   "w:drawing",  "w:tabs", "w:pStyle",
                                        "w:rStyle", "w:style", "w:instrText"};
    static const char* const values[] = {"0", "false", "none",   "1",
                                         "",  "page",  "Strong", "EmphChar"};
    // Searches forward from a random place. Past the last "<" there is no tag left to change, and
    // byte noise is used instead.
    const std::size_t tag = xml.find('<', pick(rng, xml.size()));
    if (tag == std::string::npos)
        return textImportMutationMutateBytes(std::move(xml), rng);
    const std::size_t tagEnd = xml.find('>', tag);
    switch (pick(rng, 6)) {
    case 0: {
        // Only this one tag is renamed: "<w:b/>" can become "<w:tab/>" and stay well-formed, while
        // "<w:p>" loses its match with "</w:p>". In a closing tag the slash is found at once, so
        // the name is inserted before it, as in "<w:b/w:p>".
        const std::size_t nameEnd = xml.find_first_of(" />", tag + 1);
        if (nameEnd != std::string::npos)
            xml.replace(tag + 1, nameEnd - tag - 1, names[pick(rng, std::size(names))]);
        break;
    }
    case 1: {
        const std::size_t quote = xml.find("w:val=\"", tag);
        if (quote != std::string::npos) {
            // The 7 is the length of w:val=" and leads to the first character of the value, so
            // w:val="Strong" can become w:val="0" with its quotes kept.
            const std::size_t end = xml.find('"', quote + 7);
            xml.replace(quote + 7, end - quote - 7, values[pick(rng, std::size(values))]);
        }
        break;
    }
    case 2:
        if (tagEnd != std::string::npos) {
            // The cut runs up to the next "<", taking one tag and the text behind it:
            // "<w:t>ab</w:t>" leaves a lone "</w:t>".
            const std::size_t next = xml.find('<', tagEnd);
            if (next != std::string::npos)
                xml.erase(tag, next - tag);
        }
        break;
    case 3:
        if (tagEnd != std::string::npos)
            xml.insert(tag, xml.substr(tag, std::min<std::size_t>(tagEnd - tag + 1 + pick(rng, 200),
                                                                  xml.size() - tag)));
        break;
    case 4: {
        // This also matches longer names such as "<w:tab" and "<w:tbl", so the references can land
        // where no text belongs.
        const std::size_t text = xml.find("<w:t", tag);
        if (text != std::string::npos && xml.find('>', text) != std::string::npos)
            xml.insert(xml.find('>', text) + 1, pick(rng, 2) ? "&amp;&#x1F600;&lt;" : "&x;");
        // Drawn separately from the reference above, so "&x;" turns up both with and without a
        // declaration of x. The DOCTYPE goes before the first "<w:" tag, which leaves an XML
        // declaration in front of it.
        if (pick(rng, 4) == 0) {
            const std::size_t root = xml.find("<w:");
            if (root != std::string::npos)
                xml.insert(root, "<!DOCTYPE d [<!ENTITY x \"xx\">]>");
        }
        break;
    }
    default:
        return textImportMutationMutateBytes(std::move(xml), rng);
    }
    return xml;
}

TEST(TextImportMutationTest, MutatedInputsNeverCrashAndRefusalsChangeNothing) {
    katest::TempDir dir;
    std::vector<std::string> packages;
    std::vector<std::pair<std::string, std::string>> parts; // (document.xml, styles.xml)
    for (const char* kind : {"formats", "nostyles"}) {
        const fs::path file = dir / (std::string(kind) + ".docx");
        const auto made = katest::runCommand("/usr/bin/python3 '" + KA_SOURCE_ROOT +
                                             "/tests/import/make_docx.py' " + std::string(kind) +
                                             " '" + file.string() + "'");
        ASSERT_EQ(made.status, 0) << made.output;
        packages.push_back(katest::readFile(file));
        ZipEntryReader reader(file);
        // An empty string stands for a package without a styles part; the loop below then writes
        // none.
        parts.emplace_back(reader.read("word/document.xml", true),
                           reader.contains("word/styles.xml") ? reader.read("word/styles.xml")
                                                              : std::string());
    }
    // The UTF-16 sample gives its lengths explicitly because its zero bytes would end a C string.
    // The windows-1252 one is split after \xDF, or the following "e" would be read as part of the
    // escape.
    const std::vector<std::string> texts{
        "1.\tAnna: Grüße #00:00:01# „x“\r\n2.\tBen: €\r\n###comment_start###m###comment_end###",
        std::string("\xFF\xFE", 2) + std::string("a\0\n\0b\0\xD8\0", 8),
        "Gr\xFC\xDF"
        "e \x84x\x93\rzwei\r",
        std::string("\xEF\xBB\xBF") + "Anna: eins\nBen: zwei #00:00:02#\n",
    };
    const std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}"
                            "{\\b Anna:} ###comment_start###{\\i n}###comment_end### \\'e4\\u8364?"
                            "\\par 1.\\tab Ben: x #00:00:03#\\par}";

    const wxLogNull quiet; // every refused input logs why
    auto project = ProjectRegistry::create();
    Project::setActiveProject(project);
    QuietYes yes;
    ScopedUiHook<UserMessages> hook(yes);
    const auto stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
    ASSERT_TRUE(stack);

    // All inputs draw from this one generator, so adding or removing a draw anywhere changes every
    // input after it.
    std::mt19937 rng(20261218);
    constexpr int kInputs = 600;
    int taken = 0;
    for (int i = 0; i < kInputs; ++i) {
        const std::size_t kind = static_cast<std::size_t>(i % 5);
        SCOPED_TRACE("input " + std::to_string(i) + " kind " + std::to_string(kind));
        const std::size_t undo = stack->getUndoCount();
        const std::size_t count = DocumentRegistry::getAllTexts(project).size();
        // A new importer for each input, because an importer remembers the answer to its timestamp
        // question.
        TextImporter importer(project);
        bool ok = false;
        switch (kind) {
        case 0:
            ok = importer.importDocxString(
                u"z", textImportMutationMutateBytes(packages[pick(rng, 2)], rng), u"", u"", {});
            break;
        // The XML is changed first and packed afterwards, so the archive itself is sound and the
        // change reaches the XML reading instead of failing at a checksum.
        case 1: {
            const auto& [document, styles] = parts[pick(rng, 2)];
            std::vector<std::pair<std::string, std::string>> entries{
                {"word/document.xml", pick(rng, 3) ? mutateXml(document, rng) : document}};
            if (!styles.empty())
                entries.emplace_back("word/styles.xml",
                                     pick(rng, 2) ? mutateXml(styles, rng) : styles);
            katest::writeFile(dir / "m.docx", package(entries));
            ok = importer.import(dir / "m.docx");
            break;
        }
        case 2:
            katest::writeFile(dir / "m.txt",
                              textImportMutationMutateBytes(texts[pick(rng, texts.size())], rng));
            ok = importer.import(dir / "m.txt");
            // Plain text has no malformed form: invalid sequences are replaced when decoded, and
            // an empty file gives an empty text.
            EXPECT_TRUE(ok);
            break;
        case 3:
            ok = importer.importRTFString(u"r", textImportMutationMutateBytes(rtf, rng), u"", u"",
                                          {});
            break;
        default:
            katest::writeFile(dir / "m.rtf", textImportMutationMutateBytes(rtf, rng));
            ok = importer.import(dir / "m.rtf");
            break;
        }
        const auto all = DocumentRegistry::getAllTexts(project);
        if (!ok) {
            EXPECT_EQ(all.size(), count);
            EXPECT_EQ(stack->getUndoCount(), undo);
            // A refusal has added no undo step, so there is nothing to take back.
            continue;
        }
        ++taken;
        // Stops the test here, since the last text is used next.
        ASSERT_EQ(all.size(), count + 1);
        const auto& text = all.back();
        EXPECT_EQ(text->getParaStarts(), Document::computeParaStarts(text->getContent()));
        stack->undo();
        EXPECT_EQ(DocumentRegistry::getAllTexts(project).size(), count);
        // Being back at the earlier count after a single undo shows that the import was one step,
        // and the next input starts from the same project.
        EXPECT_EQ(stack->getUndoCount(), undo);
    }
    // The run reaches both sides: some inputs are taken, some refused.
    EXPECT_GT(taken, kInputs / 5);
    // Each kind gets 600 / 5 = 120 inputs. Plain text alone accounts for 120 taken, so the lower
    // bound needs at least one success from another kind, and this upper one at least one refusal.
    EXPECT_LT(taken, kInputs);
    Project::setActiveProject(nullptr);
    ProjectRegistry::remove(project);
}

} // namespace
