#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class InputSource;
class XMLEntityResolver;
XERCES_CPP_NAMESPACE_END

/// Checks that XML text is well-formed and valid against the schema its resolver builds in,
/// without building a DOM (a streaming parse): the check a writer runs on its printed document
/// before the document replaces a file. Same safety as `XmlLoader`: nothing outside the program
/// is read, entity expansion is limited.
///
/// The XML library must be initialised. One thread at a time per validator; validators on
/// different threads are independent. A validator logs nothing, so it may run on any thread.
class XmlValidator {
public:
    /// `resolver` is not owned and must outlive the validator.
    /// `externalSchemaLocation`: namespace and location pairs ("urn:x loc") whose schemas apply
    /// to documents that name no schema location themselves.
    explicit XmlValidator(xercesc::XMLEntityResolver& resolver,
                          std::u16string_view externalSchemaLocation = {});
    ~XmlValidator();
    XmlValidator(const XmlValidator&) = delete;
    XmlValidator& operator=(const XmlValidator&) = delete;

    /// True when the text parses without error and is valid. On false, `getLastError` tells the
    /// first problem.
    bool validate(std::string_view xml);
    /// The same for text read in pieces: `read` fills at most `size` bytes and returns how many,
    /// 0 at the end. The text is never held whole, so a writer can check a large document while
    /// it prints it. Whatever `read` raises ends the check with that error.
    using Reader = std::function<std::size_t(char* buffer, std::size_t size)>;
    bool validate(const Reader& read);

    const std::string& getLastError() const { return lastError_; }

private:
    bool parse(const xercesc::InputSource& source);

    struct Impl;
    std::unique_ptr<Impl> d_;
    std::string lastError_;
};
