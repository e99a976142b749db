#include "xml/XmlTree.h"

#include "xml/ReaderInputSource.h"
#include "xml/XercesParserFactory.h"
#include "xml/XmlErrorRecorder.h"
#include "xml/XmlLoader.h"
#include "xml/XmlStrings.h"

#include <wx/log.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cstring>
#include <deque>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace xercesc;

namespace {

/// Packs values of one kind into large blocks; what it hands out stays where it is until the
/// arena dies.
template <class T> class Arena {
public:
    T* allocate(std::size_t n) {
        if (n > kBlock) {
            big_.push_back(std::make_unique<T[]>(n));
            return big_.back().get();
        }
        if (blocks_.empty() || used_ + n > kBlock) {
            blocks_.push_back(std::make_unique<T[]>(kBlock));
            used_ = 0;
        }
        T* result = blocks_.back().get() + used_;
        used_ += n;
        return result;
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::vector<std::unique_ptr<T[]>> big_;
    std::size_t used_ = 0;
};

/// The bytes of a file, read in pieces as the parser asks for them, with every control
/// character that XML 1.0 forbids (other than NUL) turned into a space: a large file is never
/// held in memory as a whole.
class CleaningFileStream : public BinInputStream {
public:
    CleaningFileStream(const std::filesystem::path& path, const XmlTree::ReadProgress& onRead,
                       std::string& failure)
        : in_(path, std::ios::binary), onRead_(onRead), failure_(failure) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        size_ = ec ? 0 : static_cast<std::size_t>(size);
    }
    bool ok() const { return in_.is_open() && !in_.bad(); }
    XMLFilePos curPos() const override { return position_; }
    /// A failure ends the input where it happened and is kept for the caller: an exception
    /// thrown through the parser would leave some of its memory behind.
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
        if (!failure_.empty())
            return 0;
        // Whole units of four bytes, so that no piece ends inside a character of UTF-16 or
        // UTF-32, whose units are cleaned as characters.
        const XMLSize_t most = maxToRead >= 4 ? maxToRead - maxToRead % 4 : maxToRead;
        in_.read(reinterpret_cast<char*>(toFill), static_cast<std::streamsize>(most));
        const auto n = static_cast<std::size_t>(in_.gcount());
        if (in_.bad()) {
            failure_ = "the file could not be read to its end";
            return 0;
        }
        char* const bytes = reinterpret_cast<char*>(toFill);
        if (position_ == 0)
            units_ = XmlLoader::detectCodeUnits(bytes, n);
        XmlLoader::cleanControlCharacters(units_, bytes, n);
        position_ += n;
        if (onRead_) {
            try {
                onRead_(static_cast<std::size_t>(position_), size_);
            } catch (const std::exception& e) {
                failure_ = e.what();
                return 0;
            } catch (...) {
                failure_ = "reading stopped";
                return 0;
            }
        }
        return n;
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    std::ifstream in_;
    const XmlTree::ReadProgress& onRead_;
    std::string& failure_;
    std::size_t size_ = 0;
    XMLFilePos position_ = 0;
    XmlLoader::CodeUnits units_ = XmlLoader::CodeUnits::Bytes;
};

class CleaningFileSource : public InputSource {
public:
    CleaningFileSource(const std::filesystem::path& path, const XmlTree::ReadProgress& onRead,
                       std::string& failure)
        : InputSource(kDocumentSystemId), path_(path), onRead_(onRead), failure_(failure) {}
    BinInputStream* makeStream() const override {
        auto stream = std::make_unique<CleaningFileStream>(path_, onRead_, failure_);
        return stream->ok() ? stream.release() : nullptr;
    }

private:
    std::filesystem::path path_;
    const XmlTree::ReadProgress& onRead_;
    std::string& failure_;
};

} // namespace

const char16_t* XmlElement::getAttribute(const char16_t* name) const {
    for (std::uint32_t i = 0; i < attributeCount_; ++i) {
        const char16_t* a = attributes_[i].name;
        const char16_t* b = name;
        while (*a && *a == *b)
            ++a, ++b;
        if (*a == *b)
            return attributes_[i].value;
    }
    return nullptr;
}

struct XmlTree::Impl {
    explicit Impl(XMLEntityResolver& r) : resolver(r) {}
    XMLEntityResolver& resolver;
    XmlErrorRecorder errorHandler;
    std::string lastError;
    bool refusedNamespaces = false;
    std::u16string externalSchemaLocation;
    bool validating = true;
    ReadProgress onRead;
    /// Why the file being read ended early (empty: it did not).
    std::string readFailure;

    // The tree.
    std::deque<XmlElement> elements;
    /// Looked up by view: a name already held costs no allocation.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view name) const {
            return std::hash<std::u16string_view>{}(name);
        }
    };
    std::unordered_set<std::u16string, NameHash, std::equal_to<>> names;
    Arena<char16_t> strings;
    Arena<XmlElement::Attribute> attributes;
    XmlElement* root = nullptr;

    void reset() {
        elements.clear();
        names.clear();
        strings = Arena<char16_t>();
        attributes = Arena<XmlElement::Attribute>();
        root = nullptr;
    }
    const char16_t* name(const XMLCh* text) {
        const std::u16string_view name = text ? std::u16string_view(text) : std::u16string_view();
        auto found = names.find(name);
        if (found == names.end())
            found = names.emplace(name).first;
        return found->c_str();
    }
    const char16_t* copy(const char16_t* text, std::size_t length) {
        char16_t* out = strings.allocate(length + 1);
        std::memcpy(out, text, length * sizeof(char16_t));
        out[length] = u'\0';
        return out;
    }
};

/// Turns the parser's events into elements: children are linked in order, the text of an
/// element is kept only when it has no element children.
struct XmlTree::Builder : public DefaultHandler {
    explicit Builder(XmlTree::Impl& tree) : d(tree) {}

    struct Open {
        XmlElement* element;
        XmlElement* lastChild = nullptr;
        std::u16string text;
    };

    void startElement(const XMLCh* const uri, const XMLCh* const localname,
                      const XMLCh* const qname, const Attributes& attrs) override {
        XmlElement& e = d.elements.emplace_back();
        e.qname_ = d.name(qname);
        e.localName_ = d.name(localname);
        e.namespace_ = d.name(uri);
        const XMLSize_t n = attrs.getLength();
        if (n > 0) {
            XmlElement::Attribute* list = d.attributes.allocate(n);
            for (XMLSize_t i = 0; i < n; ++i) {
                const XMLCh* value = attrs.getValue(i);
                const std::size_t length = value ? std::char_traits<char16_t>::length(value) : 0;
                list[i] = {d.name(attrs.getQName(i)), d.copy(value ? value : u"", length)};
            }
            e.attributes_ = list;
            e.attributeCount_ = static_cast<std::uint32_t>(n);
        }
        if (open.empty()) {
            d.root = &e;
        } else {
            Open& parent = open.back();
            parent.text.clear(); // white space between elements
            if (parent.lastChild)
                parent.lastChild->nextSibling_ = &e;
            else
                parent.element->firstChild_ = &e;
            parent.lastChild = &e;
        }
        open.push_back({&e, nullptr, {}});
    }

    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
        Open& current = open.back();
        if (!current.lastChild && !current.text.empty()) {
            current.element->text_ = std::move(current.text);
            current.element->text_.shrink_to_fit();
        }
        open.pop_back();
    }

    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        if (!open.empty() && !open.back().lastChild)
            open.back().text.append(chars, length);
    }

    XmlTree::Impl& d;
    std::vector<Open> open;
};

XmlTree::XmlTree(XMLEntityResolver& resolver) : d_(std::make_unique<Impl>(resolver)) {}

XmlTree::~XmlTree() = default;

const XmlElement* XmlTree::getRootElement() const {
    return d_->root;
}

const std::string& XmlTree::getLastError() const {
    return d_->lastError;
}

bool XmlTree::refusedNamespaces() const {
    return d_->refusedNamespaces;
}

bool XmlTree::importFile(const std::filesystem::path& path) {
    {
        // A folder opens as a file but fails the first read, inside Xerces's reader constructor,
        // which then loses its copy of the system id: it is refused here like a missing file.
        std::error_code ec;
        std::ifstream probe(path, std::ios::binary);
        if (!probe.is_open() || std::filesystem::is_directory(path, ec)) {
            d_->reset();
            d_->lastError = "Failed to read XML file: " + path.string();
            wxLogWarning("%s", wxString::FromUTF8(d_->lastError));
            return false;
        }
    }
    const CleaningFileSource source(path, d_->onRead, d_->readFailure);
    if (parse(source))
        return true;
    wxLogWarning("Validation of XML file '%s' failed: %s", wxString::FromUTF8(path.string()),
                 wxString::FromUTF8(d_->lastError));
    return false;
}

bool XmlTree::importString(std::string_view xml) {
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(),
                             kDocumentSystemId, false);
    // The parse reads the caller's bytes in place: a copy would double the input's cost.
    source.setCopyBufToStream(false);
    return parse(source);
}

bool XmlTree::importReader(const Reader& read) {
    const ReaderInputSource source(read, kDocumentSystemId);
    return parse(source);
}

void XmlTree::setExternalSchemaLocation(std::u16string_view locations) {
    d_->externalSchemaLocation = std::u16string(locations);
}

void XmlTree::setValidating(bool validating) {
    d_->validating = validating;
}

void XmlTree::setReadProgress(ReadProgress onRead) {
    d_->onRead = std::move(onRead);
}

bool XmlTree::parse(const xercesc::InputSource& source) {
    d_->reset();
    d_->lastError.clear();
    d_->refusedNamespaces = false;
    d_->errorHandler.resetErrors();
    d_->readFailure.clear();
    Builder builder(*d_);
    XercesParserOptions options;
    options.validate = d_->validating;
    options.namespaces = true;
    options.externalSchemaLocation = d_->externalSchemaLocation;
    const HardenedSaxReader reader = XercesParserFactory::createSaxReader(d_->resolver, options);
    reader->setErrorHandler(&d_->errorHandler);
    reader->setContentHandler(&builder);
    try {
        reader->parse(source);
        if (d_->readFailure.empty() && reader->getErrorCount() == 0 && d_->root)
            return true;
        d_->lastError = d_->errorHandler.firstError().empty() ? "Validation of XML failed."
                                                              : d_->errorHandler.firstError();
    } catch (const XMLException& e) {
        d_->lastError = XmlStrings::toUtf8(e.getMessage());
    } catch (const SAXException& e) {
        d_->lastError = XmlStrings::toUtf8(e.getMessage());
    } catch (const OutOfMemoryException&) {
        d_->lastError = "out of memory";
    } catch (const XmlRefusedError& e) {
        d_->lastError = e.what();
        d_->refusedNamespaces = e.cause() == XmlRefusedError::Cause::NAMESPACES;
    } catch (const std::exception& e) {
        d_->lastError = e.what();
    }
    // A file that ended early says why, whatever the parser made of its end.
    if (!d_->readFailure.empty())
        d_->lastError = d_->readFailure;
    if (d_->lastError.empty())
        d_->lastError = "Validation of XML failed.";
    d_->reset();
    return false;
}
