#include "export/docx/DocxBuilder.h"

#include "export/docx/DocxFontObfuscation.h"
#include "export/docx/ExportTempFile.h"
#include "files/FileUtils.h"
#include "utils/ByteView.h"

#include <Poco/DateTime.h>
#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <Poco/Zip/Keep.h>
#include <Poco/Zip/ZipArchive.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

// The fixed parts and fonts, generated from data/docx and the font files at build time.
#define KA_DOCX_DATA(name)                                                                         \
    extern const unsigned char name[];                                                             \
    extern const std::size_t name##Size;
KA_DOCX_DATA(kaDocxContentTypes)
KA_DOCX_DATA(kaDocxCore)
KA_DOCX_DATA(kaDocxApp)
KA_DOCX_DATA(kaDocxStyles)
KA_DOCX_DATA(kaDocxFontTable)
KA_DOCX_DATA(kaDocxDocumentRels)
KA_DOCX_DATA(kaDocxPackageRels)
KA_DOCX_DATA(kaDocxFontTableRels)
KA_DOCX_DATA(kaDocxNumbering)
KA_DOCX_DATA(kaDocxSettings)
KA_DOCX_DATA(kaDocxWebSettings)
KA_DOCX_DATA(kaDocxFontHack)
KA_DOCX_DATA(kaDocxFontMaven)
KA_DOCX_DATA(kaDocxFontMavenBold)
#undef KA_DOCX_DATA

namespace {

std::string text(const unsigned char* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

/// The parts that are the same in every package, deflated once at the ZIP writer's maximum
/// level into an archive of their own. Every package copies their compressed entries with the
/// ZIP writer instead of deflating the same 57 KB again (which dominated exports of many small
/// documents). Built on first use; the entries keep that time as their date.
class FixedParts {
public:
    static const FixedParts& get() {
        static const FixedParts parts;
        return parts;
    }

    /// Adds the fixed part to the package as it was compressed.
    void copyInto(Poco::Zip::Compress& zip, const std::string& name) const {
        const auto header = headers_.find(name);
        if (header == headers_.end())
            throw std::logic_error("No fixed DOCX part " + name);
        ByteView view(archive_);
        std::istream in(&view);
        Poco::Zip::Keep(header->second).execute(zip, in);
    }

    /// The compressed data of each fixed part, by entry name.
    std::vector<std::pair<std::string, std::string_view>> compressedData() const {
        std::vector<std::pair<std::string, std::string_view>> data;
        for (const auto& [name, header] : headers_)
            data.emplace_back(name, std::string_view(archive_).substr(
                                        static_cast<std::size_t>(header.getDataStartPos()),
                                        static_cast<std::size_t>(header.getCompressedSize())));
        return data;
    }

private:
    FixedParts() {
        const std::pair<const char*, std::string> parts[] = {
            {"[Content_Types].xml", text(kaDocxContentTypes, kaDocxContentTypesSize)},
            {"docProps/app.xml", text(kaDocxApp, kaDocxAppSize)},
            {"word/styles.xml", text(kaDocxStyles, kaDocxStylesSize)},
            {"word/_rels/document.xml.rels", text(kaDocxDocumentRels, kaDocxDocumentRelsSize)},
            {"_rels/.rels", text(kaDocxPackageRels, kaDocxPackageRelsSize)},
            {"word/_rels/fontTable.xml.rels", text(kaDocxFontTableRels, kaDocxFontTableRelsSize)},
            {"word/numbering.xml", text(kaDocxNumbering, kaDocxNumberingSize)},
            {"word/settings.xml", text(kaDocxSettings, kaDocxSettingsSize)},
            {"word/webSettings.xml", text(kaDocxWebSettings, kaDocxWebSettingsSize)},
        };
        std::ostringstream out(std::ios::binary | std::ios::out);
        Poco::Zip::Compress zip(out, true, false);
        const Poco::DateTime now;
        for (const auto& [name, content] : parts) {
            std::istringstream input(content);
            zip.addFile(input, now, Poco::Path(name, Poco::Path::PATH_UNIX),
                        Poco::Zip::ZipCommon::CM_DEFLATE, Poco::Zip::ZipCommon::CL_MAXIMUM);
        }
        zip.close();
        if (!out)
            throw std::runtime_error("The fixed DOCX parts could not be compressed");
        archive_ = std::move(out).str();
        ByteView view(archive_);
        std::istream in(&view);
        const Poco::Zip::ZipArchive archive(in);
        for (auto it = archive.headerBegin(); it != archive.headerEnd(); ++it)
            if (!it->second.isDirectory())
                headers_.emplace(it->first, it->second);
    }

    std::string archive_;
    std::map<std::string, Poco::Zip::ZipLocalFileHeader> headers_;
};

/// The three embedded fonts, each stored as it is in an archive of its own, built once per
/// process, with the checksum of its bytes from the 33rd on. Obfuscation changes only the first
/// 32 bytes of a font, so a package's font entry takes a copy of those bytes with only 32
/// obfuscated bytes checksummed, the checksum of the rest combined into it, instead of
/// checksumming the whole font (about 420 KB in every package) again.
class FontParts {
public:
    static const FontParts& get() {
        static const FontParts parts;
        return parts;
    }

    /// Adds the font to the package, obfuscated with the key, stored uncompressed.
    void copyInto(Poco::Zip::Compress& zip, const std::string& name, const std::string& key) const {
        const auto found = fonts_.find(name);
        if (found == fonts_.end())
            throw std::logic_error("No embedded font " + name);
        const Font& font = found->second;
        // This thread's copy of the font's archive: only the obfuscated bytes differ from
        // package to package, so they are put back and obfuscated with this key instead of the
        // whole font (about 140 KB) being copied for every package.
        thread_local std::map<std::string, std::string, std::less<>> copies;
        std::string& archive = copies.try_emplace(name, font.archive).first->second;
        const auto size = static_cast<std::size_t>(font.header.getUncompressedSize());
        const auto start = static_cast<std::size_t>(font.header.getDataStartPos());
        auto* data = reinterpret_cast<unsigned char*>(archive.data()) + start;
        const std::size_t head = std::min<std::size_t>(size, OBFUSCATED_BYTES);
        std::memcpy(data, font.archive.data() + start, head);
        obfuscateFontData(data, size, key);
        const uLong headCrc = crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(head));
        Poco::Zip::ZipLocalFileHeader header = font.header;
        header.setCRC(static_cast<Poco::UInt32>(
            crc32_combine(headCrc, font.tailCrc, static_cast<z_off_t>(size - head))));
        ByteView view(archive);
        std::istream in(&view);
        Poco::Zip::Keep(header).execute(zip, in);
    }

    /// The checksum of the bytes of a stored entry: when they are the named font with only its
    /// first 32 bytes changed, the rest is compared instead of checksummed again.
    uLong entryCrc(const std::string& name, const unsigned char* data, std::size_t size) const {
        const uLong empty = crc32(0L, Z_NULL, 0);
        const auto found = fonts_.find(name);
        if (found != fonts_.end() && found->second.size == size && size > OBFUSCATED_BYTES &&
            std::memcmp(data + OBFUSCATED_BYTES, found->second.bytes + OBFUSCATED_BYTES,
                        size - OBFUSCATED_BYTES) == 0)
            return crc32_combine(crc32(empty, data, static_cast<uInt>(OBFUSCATED_BYTES)),
                                 found->second.tailCrc,
                                 static_cast<z_off_t>(size - OBFUSCATED_BYTES));
        return crc32_z(empty, data, size);
    }

    /// Each font's bytes after the obfuscated ones, by entry name.
    std::vector<std::pair<std::string, std::string_view>> unchangedBytes() const {
        std::vector<std::pair<std::string, std::string_view>> data;
        for (const auto& [name, font] : fonts_)
            if (font.size > OBFUSCATED_BYTES)
                data.emplace_back(
                    name, std::string_view(reinterpret_cast<const char*>(font.bytes), font.size)
                              .substr(OBFUSCATED_BYTES));
        return data;
    }

    static constexpr std::size_t OBFUSCATED_BYTES = 32;

private:
    struct Font {
        std::string archive;
        Poco::Zip::ZipLocalFileHeader header;
        uLong tailCrc;
        const unsigned char* bytes;
        std::size_t size;
    };

    FontParts() {
        const std::tuple<const char*, const unsigned char*, std::size_t> fonts[] = {
            {"word/fonts/Hack-Regular.odttf", kaDocxFontHack, kaDocxFontHackSize},
            {"word/fonts/MavenPro-Regular.odttf", kaDocxFontMaven, kaDocxFontMavenSize},
            {"word/fonts/MavenPro-Bold.odttf", kaDocxFontMavenBold, kaDocxFontMavenBoldSize},
        };
        const Poco::DateTime now;
        for (const auto& [name, data, dataSize] : fonts) {
            const std::string bytes = text(data, dataSize);
            std::ostringstream out(std::ios::binary | std::ios::out);
            Poco::Zip::Compress zip(out, true, false);
            ByteView source(bytes);
            std::istream input(&source);
            zip.addFile(input, now, Poco::Path(name, Poco::Path::PATH_UNIX),
                        Poco::Zip::ZipCommon::CM_STORE, Poco::Zip::ZipCommon::CL_MAXIMUM);
            zip.close();
            if (!out)
                throw std::runtime_error("The embedded fonts could not be prepared");
            std::string archive = std::move(out).str();
            ByteView view(archive);
            std::istream in(&view);
            const Poco::Zip::ZipArchive parsed(in);
            const auto header = parsed.findHeader(name);
            if (header == parsed.headerEnd())
                throw std::runtime_error("The embedded fonts could not be prepared");
            const std::size_t head = std::min<std::size_t>(bytes.size(), OBFUSCATED_BYTES);
            const uLong tailCrc =
                crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()) + head,
                      static_cast<uInt>(bytes.size() - head));
            fonts_.emplace(name, Font{std::move(archive), header->second, tailCrc, data, dataSize});
        }
    }

    std::map<std::string, Font> fonts_;
};

/// A local entry of a package whose sizes stand in its header.
struct LocalEntry {
    std::string_view name;
    std::size_t method;
    std::size_t data; // offset of the entry's data in the package
    std::size_t compressed;
    std::size_t uncompressed;
};

/// Calls `visit` for the local entries from the start of the bytes, up to the first that is not
/// a sound entry with its sizes in its header (sizes after the data, cut short, no entry).
template <typename Visit> void forEachLocalEntry(const std::string& package, Visit&& visit) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(package.data());
    const std::size_t size = package.size();
    const auto le16 = [bytes](std::size_t at) {
        return static_cast<std::size_t>(bytes[at]) | static_cast<std::size_t>(bytes[at + 1]) << 8;
    };
    const auto le32 = [&](std::size_t at) { return le16(at) | le16(at + 2) << 16; };
    for (std::size_t at = 0; at + 30 <= size && le32(at) == 0x04034b50;) {
        const std::size_t nameLength = le16(at + 26);
        const LocalEntry entry{std::string_view(package).substr(at + 30, nameLength), le16(at + 8),
                               at + 30 + nameLength + le16(at + 28), le32(at + 18), le32(at + 22)};
        if ((le16(at + 6) & 0x08) != 0 || entry.data > size || entry.compressed > size - entry.data)
            break;
        visit(entry);
        at = entry.data + entry.compressed;
    }
}

/// The runs of bytes every package carries unchanged, with the entry holding each and where in
/// the entry's data it starts.
struct SharedRun {
    std::string entry;
    std::size_t skip;
    std::string_view bytes;
};

const std::vector<SharedRun>& sharedRuns() {
    static const std::vector<SharedRun> runs = [] {
        std::vector<SharedRun> all;
        for (auto& [name, bytes] : FixedParts::get().compressedData())
            all.push_back({name, 0, bytes});
        for (auto& [name, bytes] : FontParts::get().unchangedBytes())
            all.push_back({name, FontParts::OBFUSCATED_BYTES, bytes});
        return all;
    }();
    return runs;
}

} // namespace

const std::string DocxBuilder::documentIntro =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document "
    "xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:w10=\"urn:schemas-microsoft-com:office:word\" "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" "
    "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" "
    "xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\" "
    "xmlns:wpi=\"http://schemas.microsoft.com/office/word/2010/wordprocessingInk\" "
    "xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
    "mc:Ignorable=\"w14 w15 wp14\"><w:body>";

const std::string DocxBuilder::documentOutro =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1417\" "
    "w:bottom=\"1134\" w:left=\"1417\" w:header=\"708\" w:footer=\"708\" "
    "w:gutter=\"0\"/></w:sectPr></w:body></w:document>";

const std::string DocxBuilder::coreXmlPrototype = text(kaDocxCore, kaDocxCoreSize);

DocxParagraph* DocxBuilder::current() {
    return paragraphs_.empty() ? nullptr : &paragraphs_.back();
}

DocxBuilder& DocxBuilder::addText(std::string text) {
    return addText(std::move(text), 0);
}

DocxBuilder& DocxBuilder::addText(std::string text, unsigned char flags) {
    if (auto* paragraph = current(); paragraph && !text.empty())
        paragraph->appendText(std::move(text), flags);
    return *this;
}

DocxBuilder& DocxBuilder::addTextWithCharStyle(std::string text, const std::string& charStyle) {
    if (auto* paragraph = current(); paragraph && !text.empty())
        paragraph->appendTextWithCharStyle(std::move(text), charStyle);
    return *this;
}

DocxBuilder& DocxBuilder::addCode(const std::shared_ptr<Code>& code) {
    if (auto* paragraph = current(); paragraph && code)
        paragraph->appendCode(code);
    return *this;
}

DocxBuilder& DocxBuilder::addTab() {
    if (auto* paragraph = current())
        paragraph->addTab();
    return *this;
}

DocxBuilder& DocxBuilder::newLine() {
    if (auto* paragraph = current())
        paragraph->addLineBreak();
    return *this;
}

DocxBuilder& DocxBuilder::addParagraphProperty(const std::string& xml) {
    if (auto* paragraph = current())
        paragraph->addProperty(xml);
    return *this;
}

DocxBuilder& DocxBuilder::newStandardParagraph() {
    paragraphs_.emplace_back(options_);
    return *this;
}

DocxBuilder& DocxBuilder::newStyleParagraph(const std::string& styleId) {
    paragraphs_.emplace_back(options_).setStyle(styleId);
    return *this;
}

DocxBuilder& DocxBuilder::newCommentParagraph() {
    return newStyleParagraph(options_.commentsMono ? "kaMonoKommentar" : "kaKommentar");
}

DocxBuilder& DocxBuilder::newMemoParagraph() {
    return newStyleParagraph(options_.commentsMono ? "kaMonoMemo" : "kaMemo");
}

DocxBuilder& DocxBuilder::newAICommentMemoParagraph() {
    return newStyleParagraph(options_.commentsMono ? "kaMonoAICommentMemo" : "kaAICommentMemo");
}

DocxBuilder& DocxBuilder::newAIImpulseParagraph() {
    return newStyleParagraph(options_.commentsMono ? "kaMonoAIImpulse" : "kaAIImpulse");
}

DocxBuilder& DocxBuilder::newSelectionParagraph() {
    return newStyleParagraph("kaAuswahl");
}

DocxBuilder& DocxBuilder::newPage() {
    newStandardParagraph();
    paragraphs_.back().addPageBreak();
    return *this;
}

DocxBuilder& DocxBuilder::insertHeading(std::string text, unsigned char level) {
    newStandardParagraph();
    auto& paragraph = paragraphs_.back();
    paragraph.appendText(std::move(text), 0);
    const int clamped = std::clamp<int>(level, 1, 4);
    paragraph.setStyle("kaberschrift" + std::to_string(clamped));
    return *this;
}

DocxBuilder& DocxBuilder::newTitleLike(std::string text, const char* style) {
    if (paragraphs_.empty())
        newStandardParagraph();
    auto& paragraph = paragraphs_.back();
    paragraph.appendText(std::move(text), 0);
    paragraph.setStyle(style);
    return newStandardParagraph();
}

DocxBuilder& DocxBuilder::insertTitle(std::string text) {
    return newTitleLike(std::move(text), "Titel");
}

DocxBuilder& DocxBuilder::insertSubtitle(std::string text) {
    return newTitleLike(std::move(text), "Untertitel");
}

std::optional<bool> DocxBuilder::isParaEmpty() const {
    if (paragraphs_.empty())
        return std::nullopt;
    return paragraphs_.back().isEmpty();
}

void DocxBuilder::removeLastParagraph() {
    if (!paragraphs_.empty())
        paragraphs_.pop_back();
}

void DocxBuilder::buildDocumentXml() {
    std::string body;
    body.reserve(bodySizeHint());
    for (const auto& paragraph : paragraphs_)
        paragraph.appendTo(body);
    documentBody_ = std::move(body);
}

std::size_t DocxBuilder::bodySizeHint() const {
    std::size_t size = 0;
    for (const auto& paragraph : paragraphs_)
        size += paragraph.sizeHint();
    return size;
}

std::string DocxBuilder::documentXml() const {
    // Printed straight into one string: the main document of a report runs to tens of
    // megabytes.
    std::string document;
    document.reserve(documentIntro.size() + bodySizeHint() + documentOutro.size());
    document += documentIntro;
    for (const auto& paragraph : paragraphs_)
        paragraph.appendTo(document);
    document += documentOutro;
    return document;
}

std::string DocxBuilder::generateFontKey() {
    return ::generateFontKey();
}

void DocxBuilder::writeDocx(const std::filesystem::path& target) {
    const ExportTempFile package(".docx");
    {
        std::ofstream out(package.path(), std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error("Cannot create the DOCX package file " +
                                     package.path().string());
        out.exceptions(std::ios::failbit | std::ios::badbit);
        writePackage(out);
        out.close();
    }
    FileUtils::replaceFile(package.path(), target);
}

void DocxBuilder::writePackage(std::ostream& out) {
    std::string document = documentXml();
    std::string core = coreXmlPrototype;
    replaceAll(
        core, "#CURDATE#",
        Poco::DateTimeFormatter::format(Poco::DateTime(), Poco::DateTimeFormat::ISO8601_FORMAT));

    const std::string mavenKey = generateFontKey();
    const std::string mavenBoldKey = generateFontKey();
    const std::string hackKey = generateFontKey();
    std::string fontTable = text(kaDocxFontTable, kaDocxFontTableSize);
    replaceAll(fontTable, "#FONTKEY_MAVEN_REGULAR#", mavenKey);
    replaceAll(fontTable, "#FONTKEY_MAVEN_BOLD#", mavenBoldKey);
    replaceAll(fontTable, "#FONTKEY_HACK#", hackKey);

    // The parts in their order in the package; the fixed ones are copied as compressed once.
    struct Part {
        const char* name;
        std::string content; // empty for a fixed part
        bool fixed;
    };
    const Part parts[] = {
        {"[Content_Types].xml", {}, true},
        {"docProps/core.xml", std::move(core), false},
        {"docProps/app.xml", {}, true},
        {"word/document.xml", std::move(document), false},
        {"word/styles.xml", {}, true},
        {"word/fontTable.xml", std::move(fontTable), false},
        {"word/_rels/document.xml.rels", {}, true},
        {"_rels/.rels", {}, true},
        {"word/_rels/fontTable.xml.rels", {}, true},
        {"word/numbering.xml", {}, true},
        {"word/settings.xml", {}, true},
        {"word/webSettings.xml", {}, true},
    };
    // The fonts last, stored, each obfuscated with its key.
    const std::pair<const char*, const std::string*> fonts[] = {
        {"word/fonts/Hack-Regular.odttf", &hackKey},
        {"word/fonts/MavenPro-Regular.odttf", &mavenKey},
        {"word/fonts/MavenPro-Bold.odttf", &mavenBoldKey},
    };

    const FixedParts& fixed = FixedParts::get();
    Poco::Zip::Compress zip(out, true, false);
    const Poco::DateTime now;
    for (const auto& part : parts) {
        const Poco::Path name(part.name, Poco::Path::PATH_UNIX);
        if (part.fixed) {
            // The folder entries the ZIP writer records before a file two folders deep.
            if (name.depth() > 1)
                zip.addDirectory(name.parent(), now);
            fixed.copyInto(zip, part.name);
            continue;
        }
        ByteView view(part.content);
        std::istream input(&view);
        zip.addFile(input, now, name, Poco::Zip::ZipCommon::CM_DEFLATE,
                    Poco::Zip::ZipCommon::CL_MAXIMUM);
    }
    const FontParts& embedded = FontParts::get();
    for (const auto& [part, key] : fonts) {
        const Poco::Path name(part, Poco::Path::PATH_UNIX);
        // The folder entry the ZIP writer records before the first font.
        zip.addDirectory(name.parent(), now);
        embedded.copyInto(zip, part, *key);
    }
    zip.close();
    if (!out)
        throw std::runtime_error("The DOCX package could not be written");
}

std::uint32_t DocxBuilder::packageCrc(const std::string& package) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(package.data());
    const FontParts& fonts = FontParts::get();
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t done = 0; // bytes checksummed so far
    // A stored entry is checksummed as an entry (a font's unchanged bytes compared instead);
    // everything between and after the entries (headers, central directory) byte by byte.
    forEachLocalEntry(package, [&](const LocalEntry& entry) {
        if (entry.method != 0 || entry.compressed != entry.uncompressed)
            return;
        crc = crc32_z(crc, bytes + done, entry.data - done);
        crc = crc32_combine(
            crc, fonts.entryCrc(std::string(entry.name), bytes + entry.data, entry.compressed),
            static_cast<z_off_t>(entry.compressed));
        done = entry.data + entry.compressed;
    });
    return static_cast<std::uint32_t>(crc32_z(crc, bytes + done, package.size() - done));
}

const std::vector<std::string_view>& DocxBuilder::sharedPackageBytes() {
    static const std::vector<std::string_view> bytes = [] {
        std::vector<std::string_view> all;
        for (const SharedRun& run : sharedRuns())
            all.push_back(run.bytes);
        return all;
    }();
    return bytes;
}

std::size_t DocxBuilder::packageSizeHint() {
    static const std::size_t hint = [] {
        // The shared runs, and room for the headers, the directory and the variable parts.
        std::size_t size = 64 * 1024;
        for (const std::string_view bytes : sharedPackageBytes())
            size += bytes.size();
        return size;
    }();
    return hint;
}

std::vector<DocxBuilder::CompressedRun>
DocxBuilder::findCompressedRuns(const std::string& package) {
    const std::vector<SharedRun>& runs = sharedRuns();
    std::vector<CompressedRun> found;
    forEachLocalEntry(package, [&](const LocalEntry& entry) {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const SharedRun& run = runs[i];
            if (run.entry == entry.name && entry.compressed == run.skip + run.bytes.size() &&
                std::string_view(package).substr(entry.data + run.skip, run.bytes.size()) ==
                    run.bytes) {
                found.push_back({entry.data + run.skip, run.bytes.size(), i});
                return;
            }
        }
        if (entry.method == 8 && entry.compressed > 0)
            found.push_back({entry.data, entry.compressed, CompressedRun::OWN});
    });
    return found;
}
