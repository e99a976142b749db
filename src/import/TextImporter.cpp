#include "import/TextImporter.h"

#include "commands/BulkContentDeletionCommand.h"
#include "commands/Command.h"
#include "commands/ContextCommand.h"
#include "commands/UndoContexts.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "files/ZipEntryReader.h"
#include "import/DocxReader.h"
#include "import/RefiSourceText.h"
#include "import/rtf/KaDocument.h"
#include "import/rtf/KaDocumentUtils.h"
#include "import/rtf/RtfGrammar.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"
#include "utils/Utf16.h"
#include "utils/WorkProgress.h"

#include <wx/log.h>

#include <utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const kastr COMMENT_START = u"###comment_start###";
const kastr COMMENT_END = u"###comment_end###";

/// The whole content of a regular file; nothing when it cannot be read. Read into memory
/// rather than mapped: a mapped file that another program shortens meanwhile ends the process.
std::optional<std::string> readWholeFile(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (!Utf16::isScalarValue(cp))
        cp = 0xFFFD;
    utf8::append(static_cast<char32_t>(cp), std::back_inserter(out));
}

/// windows-1252 to UTF-8. The five bytes the code page leaves undefined keep their C1 code
/// points, as Windows itself converts them.
std::string cp1252ToUtf8(std::string_view bytes) {
    static constexpr std::array<std::uint16_t, 32> high = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out.push_back(c);
        else
            appendUtf8(out, b < 0xA0 ? high[b - 0x80] : b);
    }
    return out;
}

/// UTF-16 of either byte order to UTF-8; unpaired surrogates and a dangling last byte become
/// U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char16_t u = unit(i);
        if (Utf16::isHighSurrogate(u) && i + 3 < bytes.size()) {
            const char16_t low = unit(i + 2);
            if (Utf16::isLowSurrogate(low)) {
                appendUtf8(out, Utf16::combine(u, low));
                i += 2;
                continue;
            }
        }
        appendUtf8(out, u);
    }
    if (i < bytes.size())
        appendUtf8(out, 0xFFFD);
    return out;
}

std::string utf32ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    for (; i + 3 < bytes.size(); i += 4) {
        std::uint32_t u = 0;
        for (int k = 0; k < 4; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            u |= static_cast<std::uint32_t>(b) << (bigEndian ? 8 * (3 - k) : 8 * k);
        }
        appendUtf8(out, u);
    }
    if (i < bytes.size())
        appendUtf8(out, 0xFFFD);
    return out;
}

/// Valid UTF-8 as it is, else windows-1252.
std::string utf8OrCp1252(std::string_view bytes) {
    if (utf8::is_valid(bytes.begin(), bytes.end()))
        return std::string(bytes);
    return cp1252ToUtf8(bytes);
}

/// The title of a file's text: its name without the last extension. A name whose bytes are
/// not UTF-8 is read as windows-1252 rather than losing the title.
kastr titleOf(const fs::path& path) {
    const std::string stem = utf8OrCp1252(path.stem().native());
    std::u16string title;
    utf8::utf8to16(stem.begin(), stem.end(), std::back_inserter(title));
    return title;
}

wxString fileNameOf(const fs::path& path) {
    const std::string name = utf8OrCp1252(path.filename().native());
    return wxString::FromUTF8(name.data(), name.size());
}

/// Turns the notifications of a document off while it lives, and back on after, also when an
/// exception passes.
class QuietDocument {
public:
    explicit QuietDocument(Document& document) : document_(document) {
        document_.setInfoOnUpdate(false);
    }
    ~QuietDocument() { document_.setInfoOnUpdate(true); }
    QuietDocument(const QuietDocument&) = delete;
    QuietDocument& operator=(const QuietDocument&) = delete;

private:
    Document& document_;
};

/// A whole import as one command on the stack: its first run performs the import through
/// nested commands (the context markers among them), and a redo executes the very same nested
/// commands again, so the same text, memo, persons and ranges come back. Undo takes back the
/// nested commands, newest first. When the first run throws, the stack takes back what the
/// nested commands did before the exception leaves, so a failed import leaves project and undo
/// history as they were.
class TextImportCommand : public Command {
public:
    TextImportCommand(std::function<void()> firstRun, const std::shared_ptr<Project>& project)
        : firstRun_(std::move(firstRun)) {
        setProject(project);
    }

    std::unique_ptr<Command> doStuff() override {
        if (firstRun_) {
            NestedCapture capture;
            const auto run = std::move(firstRun_);
            firstRun_ = nullptr;
            run();
            nested_ = capture.take();
        } else {
            replay(nested_);
        }
        return std::make_unique<EmptyCommand>(getProject());
    }

private:
    std::function<void()> firstRun_;
    std::vector<std::unique_ptr<Command>> nested_;
};

bool preferenceBool(const char* key, bool fallback) {
    return mainPrefs && mainPrefs->keyExists(key) ? mainPrefs->GetPrefBool(key) : fallback;
}

int preferenceInt(const char* key, int fallback) {
    return mainPrefs && mainPrefs->keyExists(key) ? mainPrefs->GetPrefInt(key) : fallback;
}

} // namespace

TextImporter::TextImporter(const std::shared_ptr<Project>& project,
                           const std::shared_ptr<TimestampAnswers>& timestampAnswers)
    : timestampAnswers_(timestampAnswers ? timestampAnswers : std::make_shared<TimestampAnswers>()),
      project_(project) {}

bool TextImporter::import(const wxArrayString& paths) {
    bool any = false;
    WorkProgress::setCurrentTotal(IMPORT_STEPS);
    const std::size_t count = paths.size();
    for (std::size_t i = 0; i < count; ++i) {
        progressFrom_ = i * IMPORT_STEPS / count;
        progressTo_ = (i + 1) * IMPORT_STEPS / count;
        any = import(Converter::wxstr2StdPath(paths[i])) || any;
        WorkProgress::stepCurrent(progressTo_);
    }
    progressFrom_ = 0;
    progressTo_ = IMPORT_STEPS;
    return any;
}

void TextImporter::stepPhase(std::size_t phase) const {
    WorkProgress::stepCurrentWithin(progressFrom_, progressTo_, phase, IMPORT_PHASES);
}

bool TextImporter::import(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    bool imported = false;
    if (extension == ".rtf")
        imported = importRtf(path);
    else if (extension == ".docx")
        imported = importDocx(path);
    else if (extension == ".txt")
        imported = importTxt(path);
    if (imported && !textToAutoLoad_)
        textToAutoLoad_ = DocumentRegistry::getRecentText();
    return imported;
}

std::string TextImporter::decodePlainText(const std::string& bytes, std::size_t* replaced) {
    const std::string_view all(bytes);
    const auto startsWith = [&](std::string_view mark) { return all.starts_with(mark); };
    using namespace std::string_view_literals;
    std::string text;
    if (replaced)
        *replaced = 0;
    if (startsWith("\xFF\xFE\x00\x00"sv))
        text = utf32ToUtf8(all.substr(4), false);
    else if (startsWith("\x00\x00\xFE\xFF"sv))
        text = utf32ToUtf8(all.substr(4), true);
    else if (startsWith("\xFF\xFE"sv))
        text = utf16ToUtf8(all.substr(2), false);
    else if (startsWith("\xFE\xFF"sv))
        text = utf16ToUtf8(all.substr(2), true);
    else {
        // UTF-8, with or without its mark, by the rule of the exchange files' sources: U+FFFD
        // for each invalid sequence, windows-1252 only when the bytes are mostly not UTF-8.
        const RefiSourceText::Decoded decoded = RefiSourceText::decode(all);
        if (replaced)
            *replaced = decoded.replaced;
        text.reserve(decoded.text.size());
        utf8::utf16to8(decoded.text.begin(), decoded.text.end(), std::back_inserter(text));
    }

    // Every line, the last one too, ends with a paragraph sign; the line ends go.
    const std::string parSign = "\u2029";
    std::string out;
    out.reserve(text.size() + 16);
    bool lineOpen = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += parSign;
            lineOpen = false;
        } else {
            out.push_back(c);
            lineOpen = true;
        }
    }
    if (lineOpen)
        out += parSign;
    return out;
}

bool TextImporter::importTxt(const fs::path& path) {
    // Bounded before it costs, as a word-processing or RTF file: a file larger than the budget
    // is never read (its text takes at least as many bytes once decoded, bar UTF-32 and CJK
    // text in UTF-8), and the decoded text is held to the budget as theirs is.
    std::error_code sizeError;
    if (const auto size = fs::file_size(path, sizeError); !sizeError && size > kDecodedSizeBudget) {
        showTooLargeDlg(fileNameOf(path));
        return false;
    }
    std::string text;
    std::size_t replaced = 0;
    try {
        const auto bytes = readWholeFile(path);
        stepPhase(1);
        if (!bytes) {
            showFileErrorDlg(fileNameOf(path));
            return false;
        }
        text = decodePlainText(*bytes, &replaced);
    } catch (const std::bad_alloc&) {
        wxLogWarning("'%s' cannot be read: out of memory", fileNameOf(path));
        showFileErrorDlg(fileNameOf(path));
        return false;
    }
    if (replaced > 0)
        wxLogWarning("'%s' is not valid UTF-8 throughout: %zu invalid sequences were replaced by "
                     "U+FFFD.",
                     fileNameOf(path), replaced);
    // The text's UTF-16 units, counted on its UTF-8: one per lead byte, two for a character
    // beyond the basic plane.
    std::uint64_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) == 0x80 ? 0 : byte >= 0xF0 ? 2 : 1;
    }
    if (units * sizeof(char16_t) + kElementCost > kDecodedSizeBudget) {
        showTooLargeDlg(fileNameOf(path));
        return false;
    }
    if (!importPlainText(titleOf(path), text)) {
        showFileErrorDlg(fileNameOf(path));
        return false;
    }
    return true;
}

bool TextImporter::importPlainText(const kastr& title, const std::string& utf8Text) {
    std::optional<ka::rtf::KaDocument> model;
    try {
        model.emplace(utf8Text);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return finishTextImport(title, *model, kastr(), kastr(), {});
}

bool TextImporter::importRtf(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (!error && size > kRtfFileBudget) {
        showTooLargeDlg(fileNameOf(path));
        return false;
    }
    ka::rtf::KaDocument model;
    bool parsed = false;
    try {
        const auto bytes = readWholeFile(path);
        stepPhase(1);
        parsed = bytes && ka::rtf::parser::parseRtf(*bytes, model);
    } catch (const std::bad_alloc&) {
        // A file whose model would not fit is this file's refusal, never the program's end.
        wxLogWarning("'%s' cannot be read: out of memory", fileNameOf(path));
        model = ka::rtf::KaDocument();
    }
    if (!parsed) {
        showFileErrorDlg(fileNameOf(path));
        return false;
    }
    if (!withinBudget(model)) {
        showTooLargeDlg(fileNameOf(path));
        return false;
    }
    if (!finishTextImport(titleOf(path), model, kastr(), kastr(), {})) {
        showFileErrorDlg(fileNameOf(path));
        return false;
    }
    return true;
}

namespace {

/// The parts of a package would take more than the budget once inflated.
class BudgetExceeded : public std::runtime_error {
public:
    BudgetExceeded() : std::runtime_error("beyond the decoded-size budget") {}
};

} // namespace

bool TextImporter::withinBudget(const ka::rtf::KaDocument& model) {
    // UTF-8 never needs fewer bytes than UTF-16 units: twice its bytes bound the text.
    std::uint64_t bytes = 0;
    for (auto it = model.getElementsBegin(); it != model.getElementsEnd(); ++it) {
        const auto commands =
            std::distance((*it)->getActiveCommandsBegin(), (*it)->getActiveCommandsEnd());
        bytes += (*it)->text().size() * sizeof(char16_t) + kElementCost +
                 static_cast<std::uint64_t>(commands) * kCommandCost;
        if (bytes > kDecodedSizeBudget)
            return false;
    }
    return true;
}

bool TextImporter::importDocx(const fs::path& path) {
    std::optional<ka::rtf::KaDocument> model;
    try {
        auto bytes = readWholeFile(path);
        if (!bytes)
            throw DocxError("the file cannot be read");
        // Refused by the parts' declared sizes, before any is inflated.
        const auto reserve = [](std::uint64_t declared) -> DocxPackageReader::Reservation {
            if (declared > kDecodedSizeBudget)
                throw BudgetExceeded();
            return nullptr;
        };
        model.emplace(DocxPackageReader().parseBytes(std::move(*bytes), reserve));
        if (!withinBudget(*model))
            throw BudgetExceeded();
    } catch (const BudgetExceeded&) {
        showTooLargeDlg(fileNameOf(path));
        return false;
    } catch (const DocxError& e) {
        wxLogWarning("The word-processing file '%s' cannot be read: %s", fileNameOf(path),
                     wxString::FromUTF8(e.what()));
        showDocxRefusalDlg(fileNameOf(path), e.kind());
        return false;
    } catch (const std::bad_alloc&) {
        // A package whose model would not fit is this file's refusal, never the program's end.
        wxLogWarning("The word-processing file '%s' cannot be read: out of memory",
                     fileNameOf(path));
        model.reset();
        showDocxRefusalDlg(fileNameOf(path), DocxErrorKind::OUT_OF_MEMORY);
        return false;
    } catch (const std::exception& e) {
        wxLogWarning("The word-processing file '%s' cannot be read: %s", fileNameOf(path),
                     wxString::FromUTF8(e.what()));
    }
    stepPhase(1);
    if (!model || !finishTextImport(titleOf(path), *model, kastr(), kastr(), {})) {
        if (outOfMemory_)
            showDocxRefusalDlg(fileNameOf(path), DocxErrorKind::OUT_OF_MEMORY);
        else
            showFileErrorDlg(fileNameOf(path));
        return false;
    }
    return true;
}

bool TextImporter::importRTFString(const kastr& title, const std::string& rtf,
                                   const kastr& mediaFile, const kastr& memo,
                                   const std::vector<int>& memoParaStarts) {
    ka::rtf::KaDocument model;
    if (!ka::rtf::parser::parseRtf(rtf, model))
        return false;
    return finishTextImport(title, model, mediaFile, memo, memoParaStarts);
}

bool TextImporter::importDocxString(const kastr& title, std::string docx, const kastr& mediaFile,
                                    const kastr& memo, const std::vector<int>& memoParaStarts) {
    std::optional<ka::rtf::KaDocument> model;
    try {
        model.emplace(DocxReader::parseDocxBytes(std::move(docx)));
    } catch (const std::exception& e) {
        wxLogWarning("A word-processing package cannot be read: %s", wxString::FromUTF8(e.what()));
        return false;
    }
    return finishTextImport(title, *model, mediaFile, memo, memoParaStarts);
}

bool TextImporter::finishTextImport(const kastr& title, const ka::rtf::KaDocument& model,
                                    const kastr& mediaFile, const kastr& memo,
                                    const std::vector<int>& memoParaStarts) {
    outOfMemory_ = false;
    try {
        runAsOneUndoStep(project_, [&](Command* start) {
            runImport(start, title, model, mediaFile, memo, memoParaStarts);
        });
    } catch (const std::bad_alloc&) {
        wxLogError("Importing the text '%s' failed and was taken back: out of memory",
                   wxString::FromUTF8(Converter::kastr2str(title)));
        outOfMemory_ = true;
        return false;
    } catch (const std::exception& e) {
        wxLogError("Importing the text '%s' failed and was taken back: %s",
                   wxString::FromUTF8(Converter::kastr2str(title)), wxString::FromUTF8(e.what()));
        return false;
    }
    return true;
}

void TextImporter::runAsOneUndoStep(const std::shared_ptr<Project>& project,
                                    const std::function<void(Command* start)>& body) {
    Command::execute(std::make_unique<TextImportCommand>(
        [&] {
            Command* start = Command::execute(
                ContextCommand::createStartCommand(UNDO_CONTEXT_TAKE_OVER_TEXT, project));
            body(start);
            Command* end = Command::execute(
                ContextCommand::createEndCommand(UNDO_CONTEXT_TAKE_OVER_TEXT, project));
            if (start)
                start->bundleWith(end);
        },
        project));
}

// Runs nested in the import command: each step is a command of the import's undo step, so a
// throw anywhere takes every step back (see TextImportCommand).
void TextImporter::runImport(Command* start, const kastr& title, const ka::rtf::KaDocument& model,
                             const kastr& mediaFile, const kastr& memo,
                             const std::vector<int>& memoParaStarts) {
    const auto execute = [start](std::unique_ptr<Command> command) {
        Command* handle = Command::execute(std::move(command));
        if (start)
            start->bundleWith(handle);
        return handle;
    };

    execute(DocumentCommand::createNewTextCommand(title, project_));
    const auto text = std::dynamic_pointer_cast<Text>(DocumentRegistry::getRecent());
    if (!text)
        throw std::logic_error("the new text is not the recent document");
    stepPhase(2);
    KaDocumentUtils::kadocToDoc(model, text);
    stepPhase(3);
    {
        const QuietDocument quiet(*text);

        extractImportComment(start, text);

        const auto plainMemos = TypeFilter<DataItemType>::exact(DataItemType::Memo);
        if (!text->hasMemos(plainMemos) && (!skipEmptyMemoCreation_ || !memo.empty()))
            execute(DocumentCommand::createNewMemoCommand(text, -1));
        if (!memo.empty()) {
            const auto memos = text->getMemos(Memoable::memosAndImpulses());
            if (!memos.empty())
                execute(DocumentCommand::createInsertTextCommand(
                    memos.front(), memos.front()->getContentLength(), memo, memoParaStarts));
        }
        if (!mediaFile.empty())
            execute(DocumentCommand::createSetMediaCommand(text, mediaFile));

        stepPhase(4);
        removeParagraphNumbers(text, start);
        stepPhase(5);

        if (!skipPersonDetection_ && preferenceBool(PREFID_PERSON_DETECTION_IMPORT, true)) {
            const int words = std::max(0, preferenceInt(PREFID_PERSON_DETECTION_WORDS, 3));
            PersonRegistry::detectAndInsertPersonsForImport(text, static_cast<unsigned>(words),
                                                            start);
        }
        stepPhase(6);

        if (!skipTsReplacement_) {
            auto replace =
                DocumentCommand::createFindAndReplaceTimestampsCommand(text, Range::NULL_RANGE);
            replace->setTimestampContext(timestampAnswers_);
            execute(std::move(replace));
        }
        stepPhase(7);
    }
}

void TextImporter::extractImportComment(Command* bundleTarget, const std::shared_ptr<Text>& text) {
    if (!text)
        return;
    const auto execute = [bundleTarget](std::unique_ptr<Command> command) {
        Command* handle = Command::execute(std::move(command));
        if (bundleTarget)
            bundleTarget->bundleWith(handle);
    };
    const kastr& content = text->getContent();
    const auto begin = content.find(COMMENT_START);
    const auto endMarker = content.find(COMMENT_END);
    if (begin == kastr::npos || endMarker == kastr::npos || begin >= endMarker)
        return;
    const int start = static_cast<int>(begin);
    const Range block(start, static_cast<int>(endMarker + COMMENT_END.size()) - start);

    const kastr blockContent = text->getSubcontent(block);
    const std::vector<int> blockStarts = Document::computeParaStarts(blockContent);
    StyleList blockStyles = text->getStylingsInRange(block);
    blockStyles.shift(-block.getStart());

    execute(DocumentCommand::createDeleteContentCommand(text, block));
    execute(DocumentCommand::createNewMemoCommand(text, blockContent, blockStarts));
    const auto memo = DocumentRegistry::getRecent();
    if (memo && memo.get() != text.get()) {
        memo->overrideStylings(blockStyles);
        for (const kastr& marker : {COMMENT_START, COMMENT_END}) {
            const auto at = memo->getContent().find(marker);
            if (at != kastr::npos)
                execute(DocumentCommand::createDeleteContentCommand(
                    memo, Range(static_cast<int>(at), static_cast<int>(marker.size()))));
        }
        // A memo that began with the start marker on a line of its own starts with an empty
        // paragraph now.
        if (memo->getParagraphCount() >= 2 && memo->getParaStartPosition(1) <= 1)
            execute(DocumentCommand::createDeleteContentCommand(memo, Range(0, 1)));
    }

    // The block on paragraphs of its own leaves one empty paragraph where it stood: that one
    // goes, and never a paragraph that holds anything.
    const kastr& after = text->getContent();
    const int length = static_cast<int>(after.size());
    const bool atParagraphStart = start == 0 || (start <= length && after[start - 1] == PAR_CHAR);
    if (!atParagraphStart || text->getParagraphCount() < 2)
        return;
    if (start < length && after[start] == PAR_CHAR)
        execute(DocumentCommand::createDeleteContentCommand(text, Range(start, 1)));
    else if (start == length && start > 0)
        execute(DocumentCommand::createDeleteContentCommand(text, Range(start - 1, 1)));
}

void TextImporter::removeParagraphNumbers(const std::shared_ptr<Text>& text,
                                          Command* bundleTarget) {
    const kastr& content = text->getContent();
    const std::vector<int> starts = text->getParaStarts();
    std::vector<Range> prefixes;
    prefixes.reserve(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const kastr prefix = Converter::int2kastr(static_cast<int>(i + 1)) + u"." + CHAR_TAB;
        const auto at = static_cast<std::size_t>(starts[i]);
        if (content.compare(at, prefix.size(), prefix) != 0)
            return;
        prefixes.emplace_back(starts[i], static_cast<int>(prefix.size()));
    }
    if (prefixes.empty())
        return;
    // All prefixes in one step: one delete per paragraph would move the rest of the text
    // once for every paragraph.
    Command* handle =
        Command::execute(std::make_unique<BulkContentDeletionCommand>(text, std::move(prefixes)));
    if (bundleTarget)
        bundleTarget->bundleWith(handle);
}

void TextImporter::showTooLargeDlg(const wxString& fileName) const {
    wxLogWarning("'%s' not imported: it would take more than %llu MiB once decoded", fileName,
                 static_cast<unsigned long long>(kDecodedSizeBudget >> 20));
    UserMessage message;
    message.text = wxString::Format(uiTextOr("IMPORT_TOO_LARGE",
                                             "'%ls' is too large to import: its text would take "
                                             "more than %d MiB once decoded."),
                                    fileName, static_cast<int>(kDecodedSizeBudget >> 20));
    message.buttons = MessageButtons::OK;
    UserMessages::get().ask(message);
}

wxString TextImporter::docxRefusalText(const wxString& fileName, DocxErrorKind kind) {
    switch (kind) {
    case DocxErrorKind::DUPLICATE_ENTRY:
        return wxString::Format(uiTextOr("IMPORT_DOCX_DUPLICATE_ENTRY",
                                         "'%ls' cannot be imported: its package holds two "
                                         "entries of the same name."),
                                fileName);
    case DocxErrorKind::TOO_MANY_ENTRIES:
        return wxString::Format(uiTextOr("IMPORT_DOCX_TOO_MANY_ENTRIES",
                                         "'%ls' cannot be imported: its package lists more than "
                                         "%d entries."),
                                fileName, static_cast<int>(ZipLimits().maxEntries));
    case DocxErrorKind::DATA_MISMATCH:
        return wxString::Format(uiTextOr("IMPORT_DOCX_DATA_MISMATCH",
                                         "'%ls' is damaged: a part of its package differs from "
                                         "its recorded size or checksum."),
                                fileName);
    case DocxErrorKind::NAMESPACE_LIMIT:
        return wxString::Format(uiTextOr("IMPORT_DOCX_NAMESPACE_LIMIT",
                                         "'%ls' cannot be imported: it declares more XML "
                                         "namespaces than kat reads."),
                                fileName);
    case DocxErrorKind::OUT_OF_MEMORY:
        return wxString::Format(uiTextOr("IMPORT_DOCX_OUT_OF_MEMORY",
                                         "'%ls' cannot be imported: there is not enough memory "
                                         "to read it."),
                                fileName);
    case DocxErrorKind::DAMAGED:
        break;
    }
    return wxString::Format(
        uiTextOr("FILE_ERROR", "'%ls' is damaged or in a format that kat does not support."),
        fileName);
}

void TextImporter::showDocxRefusalDlg(const wxString& fileName, DocxErrorKind kind) const {
    UserMessage message;
    message.text = docxRefusalText(fileName, kind);
    message.buttons = MessageButtons::OK;
    UserMessages::get().ask(message);
}

void TextImporter::showFileErrorDlg(const wxString& fileName) const {
    UserMessage message;
    message.text = wxString::Format(
        uiTextOr("FILE_ERROR", "'%ls' is damaged or in a format that kat does not support."),
        fileName);
    message.buttons = MessageButtons::OK;
    UserMessages::get().ask(message);
}
