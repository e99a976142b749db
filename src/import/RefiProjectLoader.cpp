#include "import/RefiProjectLoader.h"

#include "commands/BulkImportedPersonsCommand.h"
#include "commands/DocumentCommand.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "files/ZipEntryReader.h"
#include "import/DocxReader.h"
#include "import/IsoDateTime.h"
#include "import/RefiSourceText.h"
#include "import/rtf/KaDocumentUtils.h"
#include "import/rtf/RtfGrammar.h"
#include "uihooks/MainWindowLock.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTextTables.h"
#include "uitexts/UiTexts.h"
#include "utils/AsciiCase.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/OrderedJobs.h"
#include "utils/TextReplacementMap.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XercesParserFactory.h"
#include "xml/XmlLoader.h"
#include "xml/XmlTree.h"
#include "xml/XmlValidator.h"

#include <wx/log.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <unordered_set>

namespace {
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The project document does not validate: reported as the parser words it, like a document
/// that cannot be read.
class InvalidDocument : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr int kMaxCodeDepth = 1000;
const TypeFilter<DataItemType> kPlainMemos = TypeFilter<DataItemType>::exact(DataItemType::Memo);

std::string utf8(std::u16string_view s) {
    // Names, paths and guids are mostly ASCII: those are copied as they are.
    std::string out(s.size(), '\0');
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] >= 0x80)
            return Converter::kastr2str(kastr(s));
        out[i] = static_cast<char>(s[i]);
    }
    return out;
}

/// Whether an attribute of the exchange formats is of the schemas' string type, whose value
/// counts as written; every other attribute (guids, dates, numbers, colours, truth values) is a
/// token, whose surrounding white space its type drops.
bool isStringAttribute(std::u16string_view name) {
    static constexpr std::u16string_view strings[] = {u"name", u"plainTextPath", u"richTextPath",
                                                      u"path", u"currentPath",   u"origin",
                                                      u"id",   u"basePath"};
    return std::find(std::begin(strings), std::end(strings), name) != std::end(strings);
}

/// An attribute's value as a validating parser reports it. The document is read without one
/// (it is validated beside the import), so the white space around tokens is dropped here.
std::u16string_view attribute(const XmlElement* element, const char16_t* name) {
    const char16_t* value = element ? element->getAttribute(name) : nullptr;
    std::u16string_view v = value ? std::u16string_view(value) : std::u16string_view();
    if (!v.empty() && !isStringAttribute(name)) {
        const auto space = [](char16_t c) {
            return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
        };
        while (!v.empty() && space(v.front()))
            v.remove_prefix(1);
        while (!v.empty() && space(v.back()))
            v.remove_suffix(1);
    }
    return v;
}

/// Whether the element is the named element of the exchange formats, with or without a prefix.
bool is(const XmlElement* element, std::u16string_view localName) {
    if (!element || localName != element->getLocalName())
        return false;
    const std::u16string_view ns = element->getNamespaceURI();
    return ns == KaSchemaResolver::REFI_QDA_PROJECT_NAMESPACE ||
           ns == KaSchemaResolver::REFI_QDA_CODEBOOK_NAMESPACE ||
           ns == KaSchemaResolver::REFI_QDA_CODEBOOK_04_NAMESPACE;
}

const XmlElement* child(const XmlElement* element, std::u16string_view localName) {
    for (const XmlElement* c = element ? element->getFirstElementChild() : nullptr; c;
         c = c->getNextElementSibling())
        if (is(c, localName))
            return c;
    return nullptr;
}

/// Guids link elements only: compared without braces, white space and case.
std::string guidKey(std::u16string_view value) {
    std::string key;
    for (char16_t c : value) {
        if (c == u'{' || c == u'}' || c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        key += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return key;
}

std::optional<long long> parseInteger(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t'))
        s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == u'+' || s.front() == u'-')) {
        negative = s.front() == u'-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.size() > 18)
        return std::nullopt;
    long long value = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

/// An ISO 8601 date-time of the exchange formats ("2024-05-01T12:00:00Z", with an optional
/// fraction of a second and an optional offset); empty when it does not parse.
std::optional<LifeCycle::TimePoint> parseDateTime(std::u16string_view s) {
    const auto parsed =
        parseIsoDateTime(s, {.fraction = true, .leapSecond = true, .zoneChecked = false});
    if (!parsed)
        return std::nullopt;
    return parsed->time;
}

/// "#RGB" widened to "#RRGGBB"; other values as they are.
std::string colourValue(std::u16string_view value) {
    std::string text = utf8(value);
    if (text.size() == 4 && text[0] == '#')
        text = std::string{'#', text[1], text[1], text[2], text[2], text[3], text[3]};
    return text;
}

std::string lowerExtension(const std::string& name) {
    return ascii::lower(std::filesystem::path(name).extension().string());
}

/// Reads a file of at most `limit` bytes; empty when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path, std::uint64_t limit) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > limit)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (static_cast<std::uint64_t>(in.gcount()) != size)
        return std::nullopt;
    return bytes;
}

/// The text of a description or note content: every CR LF, CR and LF one paragraph sign.
std::pair<kastr, std::vector<int>> paragraphs(std::u16string_view text) {
    RefiSourceText source{kastr(text)};
    kastr content = source.takeContent();
    auto starts = Document::computeParaStarts(content);
    return {std::move(content), std::move(starts)};
}

/// Gives the memory that was freed back to the system. The C library keeps the pages a worker
/// freed in its own arena resident: it returns an arena's free top only above a threshold that
/// grows with the largest block freed in the process, so the validation's parser state would
/// stay resident beside the texts that the import reads after it.
void trimFreedMemory() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

std::string budgetMessage(std::uint64_t budget) {
    return "the archive's texts would take more than " + std::to_string(budget >> 20) +
           " MiB once decoded, the most one import reads";
}

/// The UI text of the key, or the English one where no language is set up (the tools, a
/// reader without a window).
wxString englishFallback(const char* key) {
    wxString text = uiText(key);
    if (text.empty())
        if (const UiTextEntry* entry =
                UiTextTables::find(uiTextTableEn(), Converter::str2kastr(key)))
            text = Converter::kastr2wxstr(kastr(entry->text));
    return text;
}

} // namespace

/// The project document while it is inflated on a worker: the validating and the tree-building
/// parser each read it at their own pace, waiting where it has not arrived yet. Control
/// characters that XML forbids are turned into spaces as the characters arrive.
struct RefiProjectLoader::GrowingDocument {
    explicit GrowingDocument(std::uint64_t capacity)
        : capacity_(static_cast<std::size_t>(capacity)), bytes_(new char[capacity_]) {}

    void append(const char* data, std::size_t size) {
        if (size > capacity_ - written_)
            throw ZipError("the project document is larger than its header says");
        std::memcpy(bytes_.get() + written_, data, size);
        written_ += size;
        clean(false);
    }
    /// No more bytes come; `failure` (when not empty) is what `failure()` reports from then on.
    void finish(std::string failure = {}, ZipErrorKind kind = ZipErrorKind::DAMAGED) {
        clean(true);
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
            failure_ = std::move(failure);
            failureKind_ = kind;
        }
        grown_.notify_all();
    }
    /// Reads at most `most` bytes from `at` on; 0 at the end of the whole document, also when
    /// its inflation failed (the parsers must not see an exception: the XML library leaks what
    /// it holds when one passes through it). Whoever reads asks `failure()` after the parse.
    std::size_t read(std::size_t& at, char* out, std::size_t most) {
        std::unique_lock lock(mutex_);
        grown_.wait(lock, [&] { return size_ > at || done_; });
        if (size_ <= at)
            return 0;
        const std::size_t n = std::min(most, size_ - at);
        lock.unlock();
        std::memcpy(out, bytes_.get() + at, n); // bytes below `size_` never change
        at += n;
        return n;
    }
    /// The failure of the inflation, once it is over; empty while it runs or when it did not fail.
    std::string failure() {
        const std::lock_guard lock(mutex_);
        return failure_;
    }
    /// What kind of archive failure that was.
    ZipErrorKind failureKind() {
        const std::lock_guard lock(mutex_);
        return failureKind_;
    }
    std::function<std::size_t(char*, std::size_t)> reader() {
        return [this, at = std::size_t{0}](char* out, std::size_t most) mutable {
            return read(at, out, most);
        };
    }

private:
    /// Cleans the whole code units written since the last call (all that is written at the
    /// end) and lets the readers have them: a unit is cleaned as the character it is, so the
    /// layout is settled from the first four bytes before any is cleaned.
    void clean(bool end) {
        if (!unitsKnown_) {
            if (written_ < 4 && !end)
                return;
            units_ = XmlLoader::detectCodeUnits(bytes_.get(), written_);
            unitsKnown_ = true;
        }
        const std::size_t width = XmlLoader::unitSize(units_);
        const std::size_t upTo = end ? written_ : written_ - written_ % width;
        XmlLoader::cleanControlCharacters(units_, bytes_.get() + cleaned_, upTo - cleaned_);
        cleaned_ = upTo;
        {
            const std::lock_guard lock(mutex_);
            size_ = cleaned_;
        }
        grown_.notify_all();
    }

    const std::size_t capacity_;
    std::unique_ptr<char[]> bytes_;
    std::size_t written_ = 0; // by the writer only
    std::size_t cleaned_ = 0; // by the writer only; what the readers may have
    XmlLoader::CodeUnits units_ = XmlLoader::CodeUnits::Bytes;
    bool unitsKnown_ = false;
    std::mutex mutex_;
    std::condition_variable grown_;
    std::size_t size_ = 0;
    bool done_ = false;
    std::string failure_;
    ZipErrorKind failureKind_ = ZipErrorKind::DAMAGED;
};

struct RefiProjectLoader::ParseBudget {
    explicit ParseBudget(std::uint64_t bytes) : limit(bytes) {}
    /// Waits until the bytes fit beside what the other workers parse; throws when they never
    /// can. Any thread.
    DocxPackageReader::Reservation reserve(std::uint64_t bytes) {
        if (bytes > limit)
            throw LoadError(budgetMessage(limit));
        std::unique_lock lock(mutex);
        freed.wait(lock, [&] { return inFlight + bytes <= limit; });
        inFlight += bytes;
        return DocxPackageReader::Reservation(nullptr, [this, bytes](void*) {
            {
                std::lock_guard lock(mutex);
                inFlight -= bytes;
            }
            freed.notify_all();
        });
    }
    const std::uint64_t limit;
    std::mutex mutex;
    std::condition_variable freed;
    std::uint64_t inFlight = 0;
};

struct RefiProjectLoader::NoteUse {
    std::shared_ptr<Memoable> owner; ///< a code or text; null for a comment
    std::shared_ptr<Text> text;      ///< the commented text
    int start = 0;
    int length = 0;
    const XmlElement* selection = nullptr;
};

RefiProjectLoader::RefiProjectLoader() : RefiProjectLoader(Options{}) {}

RefiProjectLoader::RefiProjectLoader(Options options)
    : ProjectLoader(ProjectRegistry::create()), options_(options),
      parseBudget_(std::make_unique<ParseBudget>(options.decodedTextBudget)) {}

RefiProjectLoader::~RefiProjectLoader() = default;

void RefiProjectLoader::addWarning(const char* key, const std::string& subject) {
    warnings_.push_back(englishFallback(key).utf8_string() + subject);
}

bool RefiProjectLoader::loadProject(const std::filesystem::path& path) {
    ScopedMainWindowLock lock;
    lastError_.clear();
    refusalKind_ = DocxErrorKind::DAMAGED;
    warnings_.clear();
    if (!getProject()) {
        lastError_ = "no project to load into";
        return false;
    }
    try {
        baseDir_ = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
        projectName_ = path.stem().u16string();
        if (!readDocument(path)) {
            if (lastError_.empty())
                lastError_ = "the file could not be read";
            clear();
            discardProject();
            return false;
        }
        loadCodes();
        if (archive_) {
            loadTexts();
            listCodings();
            loadNotes();
            listCodings();
            loadGroups();
        }
        ensureSingleMemos();
        ProjectRegistry::ensureSpecialCodeComments(getProject());
        if (archive_ && options_.replaceTimestamps)
            replaceTimestamps();
        PassageRegistry::fixPassages(getProject());
        restoreLifeCycles();
        getProject()->resetMaxCodeDepth();
        awaitValidation();
        clear();
        return true;
    } catch (const InvalidDocument& e) {
        lastError_ = e.what();
        // The validation ran on a worker, which logs nothing: its first error is logged here.
        wxLogWarning("Reading the REFI-QDA file '%s' failed: the document does not validate: %s",
                     wxString::FromUTF8(path.string()), wxString::FromUTF8(lastError_));
        clear();
        discardProject();
        return false;
    } catch (const ZipError& e) {
        lastError_ = e.what();
        refusalKind_ = refusalKindOf(e);
    } catch (const XmlRefusedError& e) {
        lastError_ = e.what();
        if (e.cause() == XmlRefusedError::Cause::NAMESPACES)
            refusalKind_ = DocxErrorKind::NAMESPACE_LIMIT;
    } catch (const std::bad_alloc& e) {
        lastError_ = e.what();
        refusalKind_ = DocxErrorKind::OUT_OF_MEMORY;
    } catch (const std::exception& e) {
        lastError_ = e.what();
    } catch (const xercesc::XMLException&) {
        lastError_ = "invalid value in the document";
    } catch (const xercesc::OutOfMemoryException&) {
        lastError_ = "out of memory";
        refusalKind_ = DocxErrorKind::OUT_OF_MEMORY;
    } catch (...) {
        lastError_ = "unexpected error";
    }
    wxLogWarning("Reading the REFI-QDA file '%s' failed: %s", wxString::FromUTF8(path.string()),
                 wxString::FromUTF8(lastError_));
    warnings_.clear();
    clear();
    discardProject();
    return false;
}

bool RefiProjectLoader::readDocument(const std::filesystem::path& path) {
    static KaSchemaResolver resolver;
    xml_ = std::make_unique<XmlTree>(resolver);
    const std::string extension = lowerExtension(path.filename().string());
    std::string bytes;
    std::shared_ptr<GrowingDocument> document;
    const char16_t* rootName = nullptr;
    std::u16string_view schemaLocation;
    if (extension == ".qdpx") {
        archive_ = std::make_unique<ZipEntryReader>(path);
        std::optional<std::string> name = archive_->findIgnoringCase("project.qde");
        if (!name) {
            // A single project document of another name at the top level stands in for it.
            std::vector<std::string> candidates;
            for (const std::string& entry : archive_->names())
                if (entry.find('/') == std::string::npos && lowerExtension(entry) == ".qde")
                    candidates.push_back(entry);
            if (candidates.size() == 1)
                name = candidates.front();
        }
        if (!name)
            throw LoadError("the archive holds no project document \"project.qde\"");
        // Inflated on a worker while both parsers read it.
        auto packed = std::make_shared<ZipPackedEntry>(archive_->readPacked(*name, true));
        document =
            std::make_shared<GrowingDocument>(packed->ready ? packed->data.size() : packed->size);
        inflation_ = std::make_unique<OrderedJobs<bool>>(
            1,
            [document, packed](std::size_t) {
                try {
                    ZipEntryReader::inflate(*packed,
                                            [&document](const char* data, std::size_t size) {
                                                document->append(data, size);
                                            });
                    document->finish();
                } catch (const ZipError& e) {
                    document->finish(e.what(), e.kind());
                } catch (const std::exception& e) {
                    document->finish(e.what());
                } catch (...) {
                    document->finish("the project document cannot be read");
                }
                return true;
            },
            1, 1, "RefiImport inflation");
        rootName = u"Project";
        // Producers often name no schema location: the standard's schema applies all the same.
        schemaLocation = u"urn:QDA-XML:project:1.0 Project.xsd";
    } else if (extension == ".qdc") {
        const ZipLimits limits;
        auto file = readFile(path, limits.maxMainEntryBytes);
        if (!file)
            throw LoadError("the codebook cannot be read or is too large");
        bytes = std::move(*file);
        // Some producers write the 1.0 namespace as "1:0"; the grammar is the same.
        for (const char* quote : {"\"", "'"}) {
            const std::string wrong = std::string(quote) + "urn:QDA-XML:codebook:1:0" + quote;
            const std::string right = std::string(quote) + "urn:QDA-XML:codebook:1.0" + quote;
            for (std::size_t at = bytes.find(wrong); at != std::string::npos;
                 at = bytes.find(wrong, at + right.size()))
                bytes.replace(at, wrong.size(), right);
        }
        rootName = u"CodeBook";
        schemaLocation =
            u"urn:QDA-XML:codebook:1.0 Codebook.xsd urn:QDA-XML:codebook:0:4 Codebook04.xsd";
    } else {
        throw LoadError("not a REFI-QDA project archive (.qdpx) or codebook (.qdc)");
    }
    if (!document) {
        document = std::make_shared<GrowingDocument>(bytes.size());
        document->append(bytes.data(), bytes.size());
        document->finish();
        bytes = std::string();
    }
    // The validation, the longest part of a large import, runs on a worker while the document
    // is read and imported; the import waits for it before it asks the user anything and before
    // it succeeds, so an invalid document is refused as before.
    startValidation(document, schemaLocation);
    xml_->setValidating(false);
    const bool read = xml_->importReader(document->reader());
    inflation_.reset(); // done: this parser has read to the end, or stopped
    const std::string failure = document->failure();
    const ZipErrorKind failureKind = document->failureKind();
    document.reset(); // the validation lets it go when it is done
    // The archive's own words, as when it was read at once.
    if (!failure.empty() && failureKind != ZipErrorKind::DAMAGED)
        throw ZipError(failureKind, failure);
    if (!failure.empty())
        throw LoadError(failure);
    if (!read) {
        lastError_ = xml_->getLastError();
        if (xml_->refusedNamespaces())
            refusalKind_ = DocxErrorKind::NAMESPACE_LIMIT;
        awaitValidation(); // the validating parser's words, as before
        return false;
    }
    if (!is(xml_->getRootElement(), rootName)) {
        awaitValidation();
        throw LoadError(std::string("the document is no ") + utf8(rootName));
    }
    return true;
}

void RefiProjectLoader::startValidation(std::shared_ptr<GrowingDocument> document,
                                        std::u16string_view schemaLocation) {
    const std::u16string locations(schemaLocation);
    validation_ = std::make_unique<OrderedJobs<std::string>>(
        1,
        [document, locations](std::size_t) mutable {
            KaSchemaResolver resolver; // the reader's own: resolvers are not shared by threads
            XmlValidator validator(resolver, locations);
            const bool valid = validator.validate(document->reader());
            document.reset();
            trimFreedMemory();
            if (valid)
                return std::string();
            return validator.getLastError().empty() ? std::string("Validation of XML failed.")
                                                    : validator.getLastError();
        },
        1, 1, "RefiImport validation");
}

void RefiProjectLoader::awaitValidation() {
    if (!validation_)
        return;
    const std::string error = validation_->next();
    validation_.reset();
    if (!error.empty())
        throw InvalidDocument(error);
}

void RefiProjectLoader::clear() {
    validation_.reset(); // waits for a validation still running
    inflation_.reset();
    codesByGuid_.clear();
    codesInOrder_.clear();
    sourcesByGuid_.clear();
    textsInOrder_.clear();
    noteUses_.clear();
    codings_.clear();
    lifeCycles_.clear();
    descriptions_.clear();
    importedGroups_.clear();
    namedEntries_.clear();
    uncounted_ = {};
    firstNote_ = 0;
    entries_.clear();
    wordReaders_.clear();
    decodedBytes_ = 0;
    xml_.reset();
    archive_.reset();
}

// --- Codes ------------------------------------------------------------------------------------

void RefiProjectLoader::loadCodes() {
    const XmlElement* root = xml_->getRootElement();
    const XmlElement* codebook = is(root, u"CodeBook") ? root : child(root, u"CodeBook");
    const XmlElement* codes = child(codebook, u"Codes");
    if (!codes)
        return;
    // Breadth first with a queue: the depth of the tree never drives recursion.
    struct Pending {
        const XmlElement* element;
        std::shared_ptr<Code> parent;
        int depth;
    };
    std::deque<Pending> pending{{codes, getProject()->getRootCode(), 0}};
    while (!pending.empty()) {
        const Pending item = pending.front();
        pending.pop_front();
        if (item.depth > kMaxCodeDepth)
            throw LoadError("the codes are nested deeper than 1,000 levels");
        for (const XmlElement* e = item.element->getFirstElementChild(); e;
             e = e->getNextElementSibling()) {
            if (item.element != codes && is(e, u"Description")) {
                descriptions_[item.parent.get()] = e;
            } else if (item.element != codes && is(e, u"NoteRef")) {
                noteUses_.emplace(guidKey(attribute(e, u"targetGUID")),
                                  NoteUse{item.parent, nullptr, 0, 0, nullptr});
            } else if (is(e, u"Code")) {
                auto code =
                    CodeRegistry::create(item.parent, kastr(attribute(e, u"name")), -1, false);
                const std::u16string_view colour = attribute(e, u"color");
                if (colour.empty() || !code->setColour(colourValue(colour)))
                    code->setColour(CODE_DEFAULT_CLR);
                codesByGuid_.try_emplace(guidKey(attribute(e, u"guid")), code);
                codesInOrder_.push_back(code);
                lifeCycles_.emplace_back(code, e);
                if (e->getFirstElementChild())
                    pending.push_back({e, code, item.depth + 1});
            }
        }
    }
}

// --- Texts ------------------------------------------------------------------------------------

std::optional<std::string> RefiProjectLoader::entryName(std::string_view fileName) const {
    if (!archive_ || !ZipEntryReader::isSafeName(fileName))
        return std::nullopt;
    return archive_->findIgnoringCase("sources/" + std::string(fileName));
}

std::optional<std::string> RefiProjectLoader::sourceEntryOf(std::u16string_view value) const {
    const std::string path = utf8(value);
    constexpr std::string_view internal = "internal://";
    if (path.starts_with(internal))
        return entryName(std::string_view(path).substr(internal.size()));
    // A path without a scheme, as some producers write it, names an entry of the sources
    // folder, never a file.
    if (!path.empty() && path.find("://") == std::string::npos)
        return entryName(path);
    return std::nullopt;
}

RefiProjectLoader::NamedEntries RefiProjectLoader::lookUpEntries(const XmlElement* element,
                                                                 bool note) {
    NamedEntries named;
    named.element = element;
    auto add = [this, &named](std::optional<std::string> name) {
        if (!name)
            return -1;
        for (std::size_t i = 0; i < named.entries.size(); ++i)
            if (named.entries[i]->first == *name)
                return static_cast<int>(i);
        named.entries.push_back(entries_.try_emplace(std::move(*name)).first);
        return static_cast<int>(named.entries.size() - 1);
    };
    named.plain = add(sourceEntryOf(attribute(element, u"plainTextPath")));
    const auto rich = attribute(element, u"richTextPath");
    named.rich = add(sourceEntryOf(rich));
    if (!note)
        return named;
    // A plain-text entry of "plainTextPath" is always read, so the one named after the guid
    // is not; nor are those of the word-processing kinds when "richTextPath" names such an
    // entry.
    const std::string extension = rich.empty() ? std::string() : lowerExtension(utf8(rich));
    const bool richEntry = named.rich >= 0 && (extension == ".docx" || extension == ".rtf");
    const std::string written = utf8(attribute(element, u"guid"));
    const std::string key = guidKey(attribute(element, u"guid"));
    static constexpr const char* kinds[] = {".txt", ".docx", ".rtf"};
    for (int kind = 0; kind < 3; ++kind) {
        if (kind == 0 ? named.plain >= 0 : richEntry)
            continue;
        auto name = entryName(written + kinds[kind]);
        if (!name && key != written)
            name = entryName(key + kinds[kind]);
        named.byGuid[kind] = add(std::move(name));
    }
    return named;
}

void RefiProjectLoader::countEntryUsers() {
    namedEntries_.clear();
    for (const auto& [list, kind] : {std::pair{u"Sources", u"TextSource"}, {u"Notes", u"Note"}}) {
        if (list == std::u16string_view(u"Notes"))
            firstNote_ = namedEntries_.size();
        const XmlElement* parent = child(xml_->getRootElement(), list);
        for (const XmlElement* e = parent ? parent->getFirstElementChild() : nullptr; e;
             e = e->getNextElementSibling())
            if (is(e, kind)) {
                NamedEntries& named = namedEntries_.emplace_back(
                    lookUpEntries(e, kind == std::u16string_view(u"Note")));
                for (const EntryRef& entry : named.entries)
                    ++entry->second.users;
                named.counted = true;
            }
    }
}

RefiProjectLoader::NamedEntries& RefiProjectLoader::namedEntries(const XmlElement* element,
                                                                 std::size_t index, bool note) {
    if (index < namedEntries_.size() && namedEntries_[index].element == element)
        return namedEntries_[index];
    uncounted_ = lookUpEntries(element, note);
    return uncounted_;
}

void RefiProjectLoader::doneWith(NamedEntries& named) {
    if (named.counted)
        for (const EntryRef& entry : named.entries)
            if (--entry->second.users <= 0)
                entries_.erase(entry);
    named.counted = false;
    named.entries.clear();
    named.plain = named.rich = -1;
    std::fill(std::begin(named.byGuid), std::end(named.byGuid), -1);
}

std::shared_ptr<const std::string> RefiProjectLoader::readEntry(const EntryRef& entry) {
    if (entry->second.bytes)
        return entry->second.bytes;
    auto bytes = std::make_shared<const std::string>(archive_->read(entry->first));
    // Kept only while another element that names it has still to be read.
    if (entry->second.users > 1)
        entry->second.bytes = bytes;
    return bytes;
}

void RefiProjectLoader::chargeDecoded(std::size_t units) {
    decodedBytes_ += static_cast<std::uint64_t>(units) * sizeof(char16_t);
    if (decodedBytes_ > options_.decodedTextBudget)
        throw LoadError(budgetMessage(options_.decodedTextBudget));
}

void RefiProjectLoader::chargeUses(std::size_t units, std::size_t paragraphs, std::size_t uses) {
    const std::uint64_t weight = static_cast<std::uint64_t>(units) * kCopyBytesPerUnit +
                                 static_cast<std::uint64_t>(paragraphs) * kCopyBytesPerParagraph +
                                 kCopyBytesPerUse;
    decodedBytes_ += weight * uses - static_cast<std::uint64_t>(units) * sizeof(char16_t);
    if (decodedBytes_ > options_.decodedTextBudget)
        throw LoadError(budgetMessage(options_.decodedTextBudget));
}

void RefiProjectLoader::checkDecodedBudgetAhead() {
    // Before anything is decoded: every plain-text entry that a source names, at two bytes per
    // stored byte (its most as UTF-16), and each further time it is named as a copy.
    const XmlElement* sources = child(xml_->getRootElement(), u"Sources");
    std::uint64_t ahead = 0;
    std::unordered_set<std::string> named;
    for (const XmlElement* e = sources ? sources->getFirstElementChild() : nullptr; e;
         e = e->getNextElementSibling()) {
        if (!is(e, u"TextSource"))
            continue;
        if (const auto name = sourceEntryOf(attribute(e, u"plainTextPath"))) {
            const std::uint64_t size = archive_->declaredSize(*name).value_or(0);
            ahead +=
                named.insert(*name).second ? size * sizeof(char16_t) : size * kCopyBytesPerUnit;
        }
        if (ahead > options_.decodedTextBudget)
            throw LoadError(budgetMessage(options_.decodedTextBudget));
    }
}

std::optional<std::filesystem::path> RefiProjectLoader::outsideFile(std::u16string_view value,
                                                                    std::string_view slot) const {
    const std::string path = utf8(value);
    constexpr std::string_view relative = "relative://";
    constexpr std::string_view absolute = "absolute://";
    std::filesystem::path file;
    if (path.starts_with(relative))
        file = std::filesystem::path(path.substr(relative.size()));
    else if (path.starts_with(absolute))
        file = std::filesystem::path(path.substr(absolute.size()));
    else
        return std::nullopt;
    // Only the kinds the text importer reads, and only in the slot that names that kind.
    const std::string extension = lowerExtension(file.filename().string());
    const bool plain = slot == "plainTextPath";
    if (plain ? extension != ".txt" : (extension != ".docx" && extension != ".rtf"))
        return std::nullopt;
    std::error_code error;
    if (path.starts_with(relative)) {
        // Inside the opened file's folder after every link is resolved.
        const auto base = std::filesystem::canonical(baseDir_, error);
        if (error)
            return std::nullopt;
        file = std::filesystem::canonical(baseDir_ / file, error);
        if (error)
            return std::nullopt;
        const auto inside = file.lexically_relative(base);
        if (inside.empty() || *inside.begin() == ".." || inside.is_absolute())
            return std::nullopt;
    } else if (!file.is_absolute()) {
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    return file;
}

namespace {

/// A file of the outside-files question: its path and its size ("/a/b.txt (1.2 MB)"), the
/// size written the same in every locale.
wxString outsideFileLine(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(file, error);
    std::string size;
    if (error) {
        size = "?";
    } else if (bytes < 1000) {
        size = std::to_string(bytes) + " bytes";
    } else {
        const char* units[] = {"KB", "MB", "GB", "TB"};
        double value = static_cast<double>(bytes) / 1000.0;
        std::size_t unit = 0;
        while (value >= 1000.0 && unit + 1 < std::size(units)) {
            value /= 1000.0;
            ++unit;
        }
        const auto tenths = static_cast<long long>(value * 10.0 + 0.5);
        size = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + units[unit];
    }
    return wxString::FromUTF8(file.string() + " (" + size + ")");
}

} // namespace

void RefiProjectLoader::askForOutsideSources() {
    outsideAllowed_ = false;
    std::vector<std::filesystem::path> files;
    auto collect = [&](const XmlElement* list, std::u16string_view kind) {
        for (const XmlElement* e = list ? list->getFirstElementChild() : nullptr; e;
             e = e->getNextElementSibling()) {
            if (!is(e, kind))
                continue;
            for (const char* slot : {"plainTextPath", "richTextPath"}) {
                const kastr name = Converter::str2kastr(slot);
                if (auto file = outsideFile(attribute(e, name.c_str()), slot))
                    if (std::find(files.begin(), files.end(), *file) == files.end())
                        files.push_back(std::move(*file));
            }
        }
    };
    collect(child(xml_->getRootElement(), u"Sources"), u"TextSource");
    collect(child(xml_->getRootElement(), u"Notes"), u"Note");
    if (files.empty())
        return;
    UserMessage question;
    question.text = outsideSourcesQuestion();
    question.buttons = MessageButtons::YES_NO;
    // Reading files from elsewhere on the computer is the exception: Return answers No.
    question.focusNo = true;
    constexpr std::size_t kShown = 20;
    for (std::size_t i = 0; i < files.size() && i < kShown; ++i)
        question.lines.push_back({MessageLine::Kind::VALUE, outsideFileLine(files[i])});
    if (files.size() > kShown)
        question.lines.push_back(
            {MessageLine::Kind::LABEL, englishFallback("REFI_OUTSIDE_SOURCES_MORE") +
                                           wxString::Format("%zu", files.size() - kShown)});
    awaitValidation(); // nobody is asked about the files of a document that is refused
    outsideAllowed_ = UserMessages::get().ask(question) == wxID_YES;
}

wxString RefiProjectLoader::outsideSourcesQuestion() {
    return englishFallback("REFI_OUTSIDE_SOURCES_QUESTION");
}

std::shared_ptr<const std::string> RefiProjectLoader::readOutside(std::u16string_view value,
                                                                  std::string_view slot) {
    if (!outsideAllowed_)
        return nullptr;
    const auto file = outsideFile(value, slot);
    if (!file)
        return nullptr;
    auto bytes = readFile(*file, ZipLimits{}.maxEntryBytes);
    if (!bytes)
        return nullptr;
    addWarning("REFI_OUTSIDE_SOURCE_WARNING", file->string());
    return std::make_shared<const std::string>(std::move(*bytes));
}

std::unique_ptr<RefiSourceText>
RefiProjectLoader::decodeSource(const std::string& bytes, const XmlElement* element, kastr buffer) {
    auto decoded = RefiSourceText::decode(bytes, std::move(buffer));
    if (decoded.replaced > 0) {
        const auto name = attribute(element, u"name");
        addWarning("REFI_INVALID_TEXT_WARNING",
                   utf8(name.empty() ? attribute(element, u"guid") : name));
    }
    chargeDecoded(decoded.text.size());
    return std::make_unique<RefiSourceText>(std::move(decoded.text));
}

std::unique_ptr<RefiSourceText> RefiProjectLoader::plainTextOf(const XmlElement* element, bool note,
                                                               const NamedEntries& named,
                                                               bool& richOnly) {
    richOnly = false;
    if (const auto value = attribute(element, u"plainTextPath"); !value.empty()) {
        // The text's own string first (UTF-8 never needs more units than bytes), the bytes
        // after it: once they go, no hole is left below what stays.
        kastr buffer = note ? kastr() : std::move(spare_);
        buffer.clear();
        const EntryRef* entry = named.entry(named.plain);
        if (entry)
            buffer.reserve(
                static_cast<std::size_t>(archive_->declaredSize((*entry)->first).value_or(0)));
        if (const auto bytes = entry ? readEntry(*entry) : readOutside(value, "plainTextPath"))
            return decodeSource(*bytes, element, std::move(buffer));
    }
    for (const XmlElement* c = element->getFirstElementChild(); c; c = c->getNextElementSibling())
        if (is(c, u"PlainTextContent") && !c->getText().empty()) {
            chargeDecoded(c->getText().size());
            return std::make_unique<RefiSourceText>(kastr(c->getText()));
        }
    if (note) {
        if (const EntryRef* entry = named.entry(named.byGuid[0]))
            return decodeSource(*readEntry(*entry), element);
        richOnly = named.byGuid[1] >= 0 || named.byGuid[2] >= 0;
    }
    richOnly = richOnly || !attribute(element, u"richTextPath").empty();
    return nullptr;
}

std::size_t RefiProjectLoader::WordFile::heldBytes() const {
    return bytes ? bytes->size() : packed ? static_cast<std::size_t>(packed->size) : 0;
}

RefiProjectLoader::WordFile RefiProjectLoader::wordEntry(const EntryRef& entry, bool rtf) {
    WordFile file;
    file.rtf = rtf;
    const bool shared = entry->second.users > 1 || entry->second.bytes;
    if (!shared)
        file.packed = std::make_shared<ZipPackedEntry>(archive_->readPacked(entry->first));
    else
        file.bytes = readEntry(entry);
    return file;
}

RefiProjectLoader::WordFile RefiProjectLoader::wordFileOf(const XmlElement* element, bool note,
                                                          const NamedEntries& named) {
    WordFile file;
    const auto rich = attribute(element, u"richTextPath");
    const std::string extension = rich.empty() ? std::string() : lowerExtension(utf8(rich));
    if (extension == ".docx" || extension == ".rtf") {
        if (const EntryRef* entry = named.entry(named.rich))
            return wordEntry(*entry, extension == ".rtf");
        file.bytes = readOutside(rich, "richTextPath");
        file.rtf = extension == ".rtf";
    }
    if (!file.present() && note)
        for (int kind : {1, 2})
            if (const EntryRef* entry = named.entry(named.byGuid[kind]))
                return wordEntry(*entry, kind == 2);
    return file;
}

std::optional<ka::rtf::KaDocument>
RefiProjectLoader::parseWordFile(WordFile file, const wxString& name, DocxPackageReader& reader,
                                 ParseBudget& budget, wxString& problem) {
    if (!file.present())
        return std::nullopt;
    std::string inflated;
    if (file.packed) {
        inflated = ZipEntryReader::inflate(std::move(*file.packed)); // a ZipError fails the import
        file.packed.reset();
    }
    const std::string& bytes = file.bytes ? *file.bytes : inflated;
    if (file.rtf) {
        ka::rtf::KaDocument model;
        if (ka::rtf::parser::parseRtf(bytes, model))
            return model;
        problem = wxString::Format("An RTF file in '%s' cannot be read.", name);
        return std::nullopt;
    }
    try {
        return reader.parseBytes(
            file.bytes ? std::string(bytes) : std::move(inflated),
            [&budget](std::uint64_t declared) { return budget.reserve(declared); });
    } catch (const DocxError& e) {
        problem = wxString::Format("A word-processing file in '%s' cannot be read: %s", name,
                                   wxString::FromUTF8(e.what()));
        return std::nullopt;
    }
}

void RefiProjectLoader::parseWordFiles(const std::vector<WordParse*>& parses) {
    if (auto jobs = startWordParses(parses))
        while (jobs->hasNext())
            jobs->next();
}

std::unique_ptr<OrderedJobs<bool>>
RefiProjectLoader::startWordParses(const std::vector<WordParse*>& parses) {
    std::vector<WordParse*> parsed;
    for (WordParse* parse : parses)
        if (parse->file.present())
            parsed.push_back(parse);
    if (parsed.empty())
        return nullptr;
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const unsigned used = std::min<unsigned>(workers, static_cast<unsigned>(parsed.size()));
    while (wordReaders_.size() < used)
        wordReaders_.push_back(std::make_unique<DocxPackageReader>());
    // One job per worker, each a run of the files with a reader of its own: most files are
    // small, and a job per file would cost more in hand-overs than in parsing.
    return std::make_unique<OrderedJobs<bool>>(
        used,
        [this, used, parsed = std::move(parsed)](std::size_t k) {
            const std::size_t from = parsed.size() * k / used;
            const std::size_t to = parsed.size() * (k + 1) / used;
            for (std::size_t at = from; at < to; ++at) {
                WordParse& parse = *parsed[at];
                parse.model = parseWordFile(std::move(parse.file), parse.name, *wordReaders_[k],
                                            *parseBudget_, parse.problem);
                parse.file = {};
            }
            return true;
        },
        used, used, "RefiImport word files");
}

std::optional<std::pair<int, int>> RefiProjectLoader::selectionRange(const XmlElement* selection,
                                                                     const RefiSourceText& source,
                                                                     const RefiReading& reading,
                                                                     bool& dropped) const {
    const auto start = parseInteger(attribute(selection, u"startPosition"));
    auto end = parseInteger(attribute(selection, u"endPosition"));
    if (!start || *start < 0 || *start > INT_MAX) {
        dropped = true;
        return std::nullopt;
    }
    const auto rawStart = source.rawIndex(*start, reading);
    if (!rawStart) {
        dropped = true;
        return std::nullopt;
    }
    // A selection that ends before it starts says nothing about its words.
    if (end && *end < *start) {
        dropped = true;
        return std::nullopt;
    }
    int rawEnd = source.rawSize();
    if (end)
        if (const auto index = source.rawIndex(*end, reading))
            rawEnd = *index;
    return std::make_pair(source.contentIndex(*rawStart), source.contentIndex(rawEnd));
}

void RefiProjectLoader::importCoding(const XmlElement* coding, const XmlElement* selection,
                                     int start, int length,
                                     const std::shared_ptr<Document>& document) {
    const XmlElement* ref = child(coding, u"CodeRef");
    if (!ref)
        return;
    const auto code = codesByGuid_.find(guidKey(attribute(ref, u"targetGUID")));
    if (code == codesByGuid_.end())
        return;
    auto passage = std::make_shared<Coding>(document, Range(start, length), code->second);
    passage->trim();
    passage->extendEmptyPassage();
    codings_.push_back(passage);
    // The selection's dates first; the coding's own override them.
    lifeCycles_.emplace_back(passage, selection);
    lifeCycles_.emplace_back(passage, coding);
}

void RefiProjectLoader::listCodings() {
    // At once: an archive's selections need not come in text order, and codings listed one by
    // one out of order would each shift the document's sorted list.
    PassageRegistry::bulkInsert(codings_);
    codings_.clear();
}

std::shared_ptr<Memo> RefiProjectLoader::addMemo(const std::shared_ptr<Memoable>& owner,
                                                 const kastr& content,
                                                 const std::vector<int>& paraStarts) {
    auto memo = DocumentRegistry::createMemo(owner, content, paraStarts);
    DocumentRegistry::insert(memo, -1, getProject(), false);
    owner->addMemo(memo);
    return memo;
}

std::shared_ptr<Text>
RefiProjectLoader::richTextMatching(const XmlElement* element, const kastr& content,
                                    std::optional<ka::rtf::KaDocument> model) {
    if (!model)
        return nullptr;
    auto text = DocumentRegistry::createText(kastr(attribute(element, u"name")), getProject());
    KaDocumentUtils::kadocToDoc(*model, text, true);
    // Positions count the plain text, so the copy is used only when it is that text: each
    // line end of the plain text a paragraph end or a line break there, everything else
    // alike.
    const kastr& richContent = text->getContent();
    bool same = richContent.size() == content.size();
    for (std::size_t i = 0; same && i < content.size(); ++i)
        same = richContent[i] == content[i] ||
               (content[i] == PAR_CHAR && richContent[i] == NEW_LIGN_CHAR);
    if (!same) {
        wxLogMessage("The word-processing copy of '%s' differs from its plain text; the plain "
                     "text is read.",
                     wxString::FromUTF8(utf8(attribute(element, u"name"))));
        return nullptr;
    }
    return text;
}

void RefiProjectLoader::loadTexts() {
    askForOutsideSources();
    const XmlElement* sources = child(xml_->getRootElement(), u"Sources");
    reading_ = std::make_unique<RefiReading>();
    countEntryUsers();
    if (!sources)
        return;
    checkDecodedBudgetAhead();
    // The reading is chosen once every source is read, so each source keeps what maps its
    // selections until then: its position mapping, or, where that is smaller, the content
    // range of every selection under each reading that counts this source differently.
    struct Source {
        const XmlElement* element;
        kastr name;
        std::shared_ptr<Text> text;
        std::unique_ptr<RefiSourceText> positions; ///< without its text; null when mapped
        bool byCodePoints = false;                 ///< code points count this source differently
        bool byCrlf = false;                       ///< CR LF as one counts this source differently
        std::vector<std::optional<std::pair<int, int>>> mapped; ///< per selection and reading
        std::size_t readings() const { return (byCodePoints ? 2 : 1) * (byCrlf ? 2 : 1); }
        std::size_t slot(const RefiReading& r) const {
            return (byCodePoints && r.codePoints ? 1 : 0) +
                   (byCrlf && r.crlfAsOne ? (byCodePoints ? 2 : 1) : 0);
        }
    };
    const auto project = getProject();
    std::vector<Source> read;
    RefiReadingVote vote;
    std::vector<const XmlElement*> elements;
    for (const XmlElement* e = sources->getFirstElementChild(); e; e = e->getNextElementSibling())
        if (is(e, u"TextSource"))
            elements.push_back(e);
    // The word-processing copies are read in batches (at most this many sources and file
    // bytes) and parsed on workers; then one source at a time is decoded, sampled for the
    // reading and made a document, and only its position mapping is kept.
    constexpr std::size_t kBatchTexts = 64;
    constexpr std::size_t kBatchBytes = std::size_t{32} << 20;
    struct Rich {
        WordParse word;
        std::vector<std::string> warnings; // given while reading, added in the source's turn
    };
    std::vector<Rich> batch;
    std::size_t inBatch = 0; // sources of the batch handled so far
    for (std::size_t at = 0; at < elements.size(); ++at) {
        const XmlElement* e = elements[at];
        if (inBatch == batch.size()) {
            batch.clear();
            inBatch = 0;
            std::size_t bytes = 0;
            for (std::size_t i = at;
                 i < elements.size() && batch.size() < kBatchTexts && bytes < kBatchBytes; ++i) {
                Rich& rich = batch.emplace_back();
                const std::size_t warned = warnings_.size();
                rich.word.file =
                    wordFileOf(elements[i], false, namedEntries(elements[i], i, false));
                rich.word.name = wxString::FromUTF8(utf8(attribute(elements[i], u"name")));
                rich.warnings.assign(std::make_move_iterator(warnings_.begin() + warned),
                                     std::make_move_iterator(warnings_.end()));
                warnings_.resize(warned);
                bytes += rich.word.file.heldBytes();
            }
            std::vector<WordParse*> parses;
            for (Rich& rich : batch)
                parses.push_back(&rich.word);
            parseWordFiles(parses);
        }
        Rich& rich = batch[inBatch++];
        const kastr name(attribute(e, u"name"));
        const std::string guid = guidKey(attribute(e, u"guid"));
        NamedEntries& named = namedEntries(e, at, false);
        bool richOnly = false;
        auto source = plainTextOf(e, false, named, richOnly);
        warnings_.insert(warnings_.end(), std::make_move_iterator(rich.warnings.begin()),
                         std::make_move_iterator(rich.warnings.end()));
        if (!rich.word.problem.empty())
            wxLogWarning("%s", rich.word.problem);
        std::shared_ptr<Text> text;
        if (!source) {
            // Only a word-processing file: its text stands for the plain text.
            if (rich.word.model) {
                text = DocumentRegistry::createText(name, project);
                KaDocumentUtils::kadocToDoc(*rich.word.model, text);
                rich.word.model.reset();
                chargeDecoded(text->getContent().size());
                source = std::make_unique<RefiSourceText>(text->getContent());
            }
        }
        doneWith(named);
        if (!source) {
            addWarning("REFI_TEXT_IMPORT_WARNING", utf8(name));
            continue;
        }
        std::size_t selections = 0;
        for (const XmlElement* s = e->getFirstElementChild(); s; s = s->getNextElementSibling()) {
            if (!is(s, u"PlainTextSelection"))
                continue;
            ++selections;
            const auto start = parseInteger(attribute(s, u"startPosition"));
            const auto end = parseInteger(attribute(s, u"endPosition"));
            if (start && end)
                vote.add(*source, *start, *end, kastr(attribute(s, u"name")));
        }
        Source kept{e, name, nullptr, nullptr, source->hasSurrogatePairs(), source->hasCrlfPairs(),
                    {}};
        if (selections * kept.readings() * sizeof(kept.mapped[0]) < source->positionBytes()) {
            kept.mapped.reserve(selections * kept.readings());
            std::vector<RefiReading> readings(kept.readings());
            for (const RefiReading& reading : RefiReading::all())
                readings[kept.slot(reading)] = reading;
            for (const XmlElement* s = e->getFirstElementChild(); s;
                 s = s->getNextElementSibling()) {
                if (!is(s, u"PlainTextSelection"))
                    continue;
                bool dropped = false; // a dropped selection has no range
                for (const RefiReading& reading : readings)
                    kept.mapped.push_back(selectionRange(s, *source, reading, dropped));
            }
        }
        if (text) {
            spare_ = source->takeContent();
        } else {
            // The last source keeps the buffer it was decoded into: no text follows that
            // could reuse it.
            const bool last = at + 1 == elements.size();
            kastr content = source->takeContent(last ? nullptr : &spare_);
            // The word-processing copy, when it holds the same text, carries what the plain
            // text cannot: line breaks inside paragraphs and styles.
            text = richTextMatching(e, content, std::move(rich.word.model));
            if (!text) {
                text = DocumentRegistry::createText(name, project);
                auto starts = Document::computeParaStarts(content);
                text->setContent(std::move(content), std::move(starts));
            }
        }
        DocumentRegistry::insert(text, -1, project, false);
        text->setTitle(name);
        sourcesByGuid_.try_emplace(guid, text);
        textsInOrder_.push_back(text);
        lifeCycles_.emplace_back(text, e);
        kept.text = text;
        if (kept.mapped.empty() && selections > 0)
            kept.positions = std::move(source);
        read.push_back(std::move(kept));
    }
    *reading_ = vote.choose();
    spare_ = kastr(); // no text is decoded into it any more

    for (Source& source : read) {
        const auto& text = source.text;
        // Speaker designators become markers first; selections are then mapped through the
        // edits, but only when the bulk command actually made them.
        std::optional<TextReplacementMap> speakers;
        if (options_.detectSpeakers) {
            const auto designators =
                PersonRegistry::detectPersonDesignators(text.get(), options_.speakerWords);
            if (!designators.empty()) {
                auto edits = BulkImportedPersonsCommand::plannedEdits(designators);
                // The turns end where the program's own ended before the export: before the
                // paragraph sign that closes them.
                if (auto command = BulkImportedPersonsCommand::create(
                        text, designators,
                        BulkImportedPersonsCommand::TurnEnd::BeforeParagraphSign))
                    if (Command::execute(std::move(command)))
                        speakers.emplace(std::move(edits), true);
            }
        }
        // A selection that starts at or inside a label starts after its marker; one that ends
        // there (a whole line with its line end touches the next turn's label) ends before
        // the marker, so that it neither covers the next turn's speaker nor joins a coding
        // there.
        auto mapStart = [&speakers](int position) {
            return speakers ? speakers->mapPosition(position, true) : position;
        };
        auto mapEnd = [&speakers](int position) {
            return speakers ? speakers->mapPosition(position, false) : position;
        };

        bool dropped = false;
        const std::size_t slot = source.slot(*reading_);
        std::size_t selection = 0;
        for (const XmlElement* e = source.element->getFirstElementChild(); e;
             e = e->getNextElementSibling()) {
            if (is(e, u"Description")) {
                descriptions_[text.get()] = e;
            } else if (is(e, u"NoteRef")) {
                noteUses_.emplace(guidKey(attribute(e, u"targetGUID")),
                                  NoteUse{text, nullptr, 0, 0, nullptr});
            } else if (is(e, u"PlainTextSelection")) {
                std::optional<std::pair<int, int>> range;
                if (source.positions) {
                    range = selectionRange(e, *source.positions, *reading_, dropped);
                } else {
                    range = source.mapped[selection * source.readings() + slot];
                    dropped = dropped || !range;
                }
                ++selection;
                if (!range)
                    continue;
                const int start = mapStart(range->first);
                const int length = std::max(0, mapEnd(range->second) - start);
                for (const XmlElement* c = e->getFirstElementChild(); c;
                     c = c->getNextElementSibling()) {
                    if (is(c, u"Coding")) {
                        importCoding(c, e, start, length, text);
                    } else if (is(c, u"NoteRef")) {
                        noteUses_.emplace(guidKey(attribute(c, u"targetGUID")),
                                          NoteUse{nullptr, text, start, length, e});
                    } else if (is(c, u"Description") && !c->getText().empty()) {
                        // Other programs keep comments on a passage here.
                        auto comment = PassageRegistry::create(text, Range(start, length));
                        const auto [content, starts] = paragraphs(c->getText());
                        addMemo(comment, content, starts);
                        comment->trim();
                        comment->extendEmptyPassage();
                        PassageRegistry::insert(comment, false);
                        lifeCycles_.emplace_back(comment, e);
                    }
                }
            }
        }
        if (dropped)
            addWarning("REFI_SELECTION_WARNING", utf8(source.name));
    }
}

// --- Notes ------------------------------------------------------------------------------------

void RefiProjectLoader::importNoteCodings(const XmlElement* note,
                                          const std::shared_ptr<Document>& memo,
                                          const RefiSourceText& source) {
    bool dropped = false;
    for (const XmlElement* s = note->getFirstElementChild(); s; s = s->getNextElementSibling()) {
        if (!is(s, u"PlainTextSelection"))
            continue;
        const auto range = selectionRange(s, source, *reading_, dropped);
        if (!range)
            continue;
        for (const XmlElement* c = s->getFirstElementChild(); c; c = c->getNextElementSibling())
            if (is(c, u"Coding"))
                importCoding(c, s, range->first, range->second - range->first, memo);
    }
}

void RefiProjectLoader::loadNotes() {
    const XmlElement* notes = child(xml_->getRootElement(), u"Notes");
    if (!notes)
        return;
    // The notes that something names, in order; the others let their entries go at once.
    struct Used {
        const XmlElement* element;
        std::size_t entries; ///< its index in `namedEntries_`
        NoteUses uses;
    };
    std::vector<Used> used;
    std::size_t index = firstNote_;
    for (const XmlElement* e = notes->getFirstElementChild(); e; e = e->getNextElementSibling()) {
        if (!is(e, u"Note"))
            continue;
        const NoteUses uses = noteUses_.equal_range(guidKey(attribute(e, u"guid")));
        if (uses.first == uses.second)
            doneWith(namedEntries(e, index, true));
        else
            used.push_back({e, index, uses});
        ++index;
    }
    if (used.empty())
        return;
    // The notes are read here in order in runs of this many: their entries and plain texts;
    // the word-processing files of each run are parsed on a worker (each with a reader of its
    // own), and the memos are made here in order. The workers stay for all runs; this thread
    // reads at most this many runs, and this many file bytes, ahead of the memos it makes.
    constexpr std::size_t kRunNotes = 64;
    constexpr std::size_t kAheadBytes = std::size_t{32} << 20;
    struct Read {
        const XmlElement* element;
        NoteUses uses;
        std::unique_ptr<RefiSourceText> source;
        WordParse word;
        bool richOnly = false;
        std::vector<std::string> warnings; // given while reading, added in the note's turn
    };
    struct Run {
        std::vector<Read> reads;
        std::size_t bytes = 0;
    };
    const std::size_t runs = (used.size() + kRunNotes - 1) / kRunNotes;
    const unsigned workers = static_cast<unsigned>(
        std::min<std::size_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u), runs));
    const std::size_t ahead = 2 * std::size_t{workers};
    while (wordReaders_.size() < workers)
        wordReaders_.push_back(std::make_unique<DocxPackageReader>());
    // What this thread hands the workers: the parses of each run read so far, and the readers
    // not in use. Declared before the jobs, like the runs, so both outlive every worker.
    struct Handover {
        std::mutex mutex;
        std::condition_variable published;
        std::vector<std::vector<WordParse*>> parses; // per run read
        std::vector<DocxPackageReader*> idle;
        bool abandoned = false;
    } handover;
    for (unsigned i = 0; i < workers; ++i)
        handover.idle.push_back(wordReaders_[i].get());
    std::deque<Run> pending; // read, their memos not made yet; a deque keeps their addresses
    OrderedJobs<bool> jobs(
        runs,
        [&handover, &budget = *parseBudget_](std::size_t run) {
            std::vector<WordParse*> parses;
            DocxPackageReader* reader = nullptr;
            {
                std::unique_lock lock(handover.mutex);
                handover.published.wait(
                    lock, [&] { return handover.abandoned || handover.parses.size() > run; });
                if (handover.abandoned)
                    return false;
                parses = std::move(handover.parses[run]);
                reader = handover.idle.back();
                handover.idle.pop_back();
            }
            const auto giveBack = [&handover](DocxPackageReader* r) {
                std::lock_guard lock(handover.mutex);
                handover.idle.push_back(r);
            };
            const std::unique_ptr<DocxPackageReader, decltype(giveBack)> back(reader, giveBack);
            for (WordParse* parse : parses) {
                // The file was read into the other thread's heap, and goes there too, when its
                // run's memos are made: this parses a copy. Let go here, those many small
                // blocks kept the other thread waiting for its heap's lock.
                WordFile copy = parse->file;
                if (copy.packed)
                    copy.packed = std::make_shared<ZipPackedEntry>(*copy.packed);
                auto model =
                    parseWordFile(std::move(copy), parse->name, *reader, budget, parse->problem);
                if (model)
                    parse->content = KaDocumentUtils::kadocToContent(*model);
            }
            return true;
        },
        workers, ahead, "RefiImport word files");
    // On any way out, a worker that waits for a run that will not come ends; the jobs then
    // join every worker before the runs go.
    const auto abandon = [&handover](Handover* h) {
        {
            std::lock_guard lock(h->mutex);
            h->abandoned = true;
        }
        h->published.notify_all();
    };
    const std::unique_ptr<Handover, decltype(abandon)> abandoning(&handover, abandon);
    std::size_t readRuns = 0;
    std::size_t aheadBytes = 0;
    auto readRun = [&] {
        Run& run = pending.emplace_back();
        const std::size_t from = readRuns * kRunNotes;
        const std::size_t to = std::min(used.size(), from + kRunNotes);
        run.reads.reserve(to - from);
        std::vector<WordParse*> parses;
        for (std::size_t at = from; at < to; ++at) {
            const XmlElement* e = used[at].element;
            NamedEntries& named = namedEntries(e, used[at].entries, true);
            Read& read = run.reads.emplace_back();
            read.element = e;
            read.uses = used[at].uses;
            const std::size_t warned = warnings_.size();
            read.source = plainTextOf(e, true, named, read.richOnly);
            if (!read.source) {
                read.word.file = wordFileOf(e, true, named);
                read.word.name = wxString::FromUTF8(utf8(attribute(e, u"name")));
            }
            doneWith(named);
            read.warnings.assign(std::make_move_iterator(warnings_.begin() + warned),
                                 std::make_move_iterator(warnings_.end()));
            warnings_.resize(warned);
            run.bytes += read.word.file.heldBytes();
        }
        for (Read& read : run.reads)
            if (read.word.file.present())
                parses.push_back(&read.word);
        aheadBytes += run.bytes;
        ++readRuns;
        {
            std::lock_guard lock(handover.mutex);
            handover.parses.push_back(std::move(parses));
        }
        handover.published.notify_all();
    };
    for (std::size_t run = 0; run < runs; ++run) {
        while (readRuns < runs &&
               (readRuns <= run || (readRuns - run < ahead && aheadBytes < kAheadBytes)))
            readRun();
        jobs.next(); // this run's files are parsed
        for (Read& read : pending.front().reads) {
            warnings_.insert(warnings_.end(), std::make_move_iterator(read.warnings.begin()),
                             std::make_move_iterator(read.warnings.end()));
            importNote(read.element, read.uses, std::move(read.source),
                       std::move(read.word.content), read.richOnly, read.word.problem);
        }
        aheadBytes -= pending.front().bytes;
        pending.pop_front();
    }
}

void RefiProjectLoader::importNote(const XmlElement* e, NoteUses uses,
                                   std::unique_ptr<RefiSourceText> source,
                                   std::optional<KaDocumentUtils::Content> rich, bool richOnly,
                                   const wxString& problem) {
    if (!problem.empty())
        wxLogWarning("%s", problem);
    const auto [first, last] = uses;
    kastr content;
    std::vector<int> starts;
    if (source) {
        content = source->takeContent();
        starts = Document::computeParaStarts(content);
    }
    if (!source && !rich) {
        if (richOnly) {
            const auto name = attribute(e, u"name");
            addWarning("REFI_TEXT_IMPORT_WARNING",
                       utf8(name.empty() ? attribute(e, u"guid") : name));
        }
        return;
    }
    // Every use gets a memo of its own: all of them are charged before the first is made. The
    // plain text was charged once when it was decoded.
    const auto useCount = static_cast<std::size_t>(std::distance(first, last));
    if (!source)
        chargeDecoded(rich->text.size());
    if (useCount > 1) {
        const kastr& text = source ? content : rich->text;
        const auto paragraphs =
            static_cast<std::size_t>(std::count(text.begin(), text.end(), PAR_CHAR));
        chargeUses(text.size(), paragraphs + 1, useCount);
    }
    auto makeMemo = [&](const std::shared_ptr<Memoable>& owner) {
        if (source)
            return addMemo(owner, content, starts);
        auto memo = DocumentRegistry::createMemo(owner);
        KaDocumentUtils::fill(memo, *rich);
        DocumentRegistry::insert(memo, -1, getProject(), false);
        owner->addMemo(memo);
        return memo;
    };
    for (auto use = first; use != last; ++use) {
        std::shared_ptr<Memo> memo;
        if (use->second.owner) {
            memo = makeMemo(use->second.owner);
        } else {
            auto comment = PassageRegistry::create(use->second.text,
                                                   Range(use->second.start, use->second.length));
            memo = makeMemo(comment);
            comment->trim();
            comment->extendEmptyPassage();
            PassageRegistry::insert(comment, false);
            lifeCycles_.emplace_back(comment, use->second.selection);
        }
        lifeCycles_.emplace_back(memo, e);
        if (source) {
            importNoteCodings(e, memo, *source);
        } else if (child(e, u"PlainTextSelection")) {
            // The memo's own text: sampled like a plain text, nothing kept.
            const RefiSourceText own(memo->getContent());
            importNoteCodings(e, memo, own);
        }
    }
}

// --- Groups and memos -------------------------------------------------------------------------

void RefiProjectLoader::loadGroups() {
    const XmlElement* sets = child(xml_->getRootElement(), u"Sets");
    if (!sets)
        return;
    for (const XmlElement* e = sets->getFirstElementChild(); e; e = e->getNextElementSibling()) {
        if (!is(e, u"Set"))
            continue;
        auto group = GroupRegistry::create(kastr(attribute(e, u"name")), getProject(), -1, false);
        importedGroups_.push_back(group);
        for (const XmlElement* c = e->getFirstElementChild(); c; c = c->getNextElementSibling()) {
            if (is(c, u"Description")) {
                descriptions_[group.get()] = c;
            } else if (is(c, u"MemberSource")) {
                const auto text = sourcesByGuid_.find(guidKey(attribute(c, u"targetGUID")));
                if (text != sourcesByGuid_.end())
                    group->add(text->second);
            }
        }
    }
}

void RefiProjectLoader::ensureSingleMemos() {
    auto ensure = [this](const std::shared_ptr<Memoable>& owner) {
        if (owner->hasMemos(kPlainMemos))
            return;
        const auto description = descriptions_.find(owner.get());
        const auto [content, starts] =
            paragraphs(description == descriptions_.end() ? std::u16string_view()
                                                          : description->second->getText());
        addMemo(owner, content, starts);
    };
    for (const auto& text : textsInOrder_)
        ensure(text);
    for (const auto& code : codesInOrder_)
        ensure(code);
    for (const auto& group : importedGroups_)
        ensure(group);
}

void RefiProjectLoader::replaceTimestamps() {
    // One context for the whole file: the user is asked once per notation.
    auto context = std::make_shared<DocumentCommand::TimestampContext>();
    for (const auto& [guid, text] : sourcesByGuid_) {
        auto command =
            DocumentCommand::createFindAndReplaceTimestampsCommand(text, Range::NULL_RANGE);
        if (!command)
            continue;
        command->setTimestampContext(context);
        Command::execute(std::move(command));
    }
}

void RefiProjectLoader::restoreLifeCycles() {
    for (const auto& [object, element] : lifeCycles_) {
        if (!element)
            continue;
        if (const auto created = parseDateTime(attribute(element, u"creationDateTime")))
            object->setCreationTime(*created);
        if (const auto modified = parseDateTime(attribute(element, u"modifiedDateTime")))
            object->setModificationTime(*modified);
    }
    lifeCycles_.clear();
}
