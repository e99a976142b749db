/*
 * Answers the schema requests of the Xerces-C++ parser from schema texts built into the program,
 * chosen by namespace. `resolveEntity` sorts the requests by kind and asks `schemaForNamespace`,
 * which searches a fixed table. A request without a match receives an empty input instead of a
 * null pointer, so the parser does not go looking for the resource itself. The string views refer
 * to the embedded arrays and hold no text of their own.
 */
#include "xml/KaSchemaResolver.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include <array>
#include <cstddef>
#include <utility>

using namespace xercesc;

// Generated from data/schemas at build time (EmbedSchemas.cmake).
extern const char kaSchemaKaprojectV3[];
// The arrays are declared without a bound, so `sizeof` cannot be used on them here and each length
// comes as a symbol of its own.
extern const std::size_t kaSchemaKaprojectV3Size;
extern const char kaSchemaKaprojectV2[];
extern const std::size_t kaSchemaKaprojectV2Size;
extern const char kaSchemaKaprojectV1[];
extern const std::size_t kaSchemaKaprojectV1Size;
extern const char kaSchemaKav3[];
extern const std::size_t kaSchemaKav3Size;
extern const char kaSchemaKa2013[];
extern const std::size_t kaSchemaKa2013Size;
extern const char kaSchemaRefiProject[];
extern const std::size_t kaSchemaRefiProjectSize;
extern const char kaSchemaRefiCodebook[];
extern const std::size_t kaSchemaRefiCodebookSize;
extern const char kaSchemaRefiCodebook04[];
extern const std::size_t kaSchemaRefiCodebook04Size;

// The lengths are not compile-time constants in this file, so these views may be filled only
// during static initialisation; static initialisers in other files must not rely on them. The
// explicit length means that no terminating zero is searched for.
const std::string_view KaSchemaResolver::KAV3_PROJECT_SCHEMA(kaSchemaKav3, kaSchemaKav3Size);
const std::string_view KaSchemaResolver::KAPROJECT_V1_PROJECT_SCHEMA(kaSchemaKaprojectV1,
                                                                     kaSchemaKaprojectV1Size);
const std::string_view KaSchemaResolver::KAPROJECT_V2_PROJECT_SCHEMA(kaSchemaKaprojectV2,
                                                                     kaSchemaKaprojectV2Size);
const std::string_view KaSchemaResolver::KAPROJECT_V3_PROJECT_SCHEMA(kaSchemaKaprojectV3,
                                                                     kaSchemaKaprojectV3Size);
const std::string_view KaSchemaResolver::KA_PROJECT_SCHEMA(kaSchemaKa2013, kaSchemaKa2013Size);
const std::string_view KaSchemaResolver::REFI_QDA_CODEBOOK_SCHEMA(kaSchemaRefiCodebook,
                                                                  kaSchemaRefiCodebookSize);
const std::string_view KaSchemaResolver::REFI_QDA_CODEBOOK_04_SCHEMA(kaSchemaRefiCodebook04,
                                                                     kaSchemaRefiCodebook04Size);
const std::string_view KaSchemaResolver::REFI_QDA_PROJECT_SCHEMA(kaSchemaRefiProject,
                                                                 kaSchemaRefiProjectSize);

namespace {

// The system ids are only labels for the in-memory sources. They are passed as `XMLCh` strings, so
// the code needs a Xerces-C++ build in which `XMLCh` is `char16_t`.
const char16_t kSchemaSystemId[] = u"Raw-XML-Doc";
const char16_t kEmptySystemId[] = u"KA_EMPTY";
// C++ has no arrays of length zero, so one byte provides a valid address; the length passed with
// it is 0, and the parser reads none of it.
const XMLByte kNothing[] = {0};

} // namespace

// Compares whole strings exactly, so a difference in case or a trailing slash means no match. The
// table is local, but the returned view stays usable afterwards because it points into the
// embedded array. An unknown namespace gives an empty view, which `resolveEntity` takes as no
// schema.
std::string_view KaSchemaResolver::schemaForNamespace(std::u16string_view ns) {
    // The order is the lookup order; the first equal namespace wins.
    const std::array<std::pair<std::u16string_view, std::string_view>, 8> table{{
        {KAV3_PROJECT_NAMESPACE, KAV3_PROJECT_SCHEMA},
        {KAPROJECT_V1_NAMESPACE, KAPROJECT_V1_PROJECT_SCHEMA},
        {KAPROJECT_V2_NAMESPACE, KAPROJECT_V2_PROJECT_SCHEMA},
        {KAPROJECT_V3_NAMESPACE, KAPROJECT_V3_PROJECT_SCHEMA},
        {KA_PROJECT_NAMESPACE, KA_PROJECT_SCHEMA},
        {REFI_QDA_CODEBOOK_NAMESPACE, REFI_QDA_CODEBOOK_SCHEMA},
        {REFI_QDA_CODEBOOK_04_NAMESPACE, REFI_QDA_CODEBOOK_04_SCHEMA},
        {REFI_QDA_PROJECT_NAMESPACE, REFI_QDA_PROJECT_SCHEMA},
    }};
    for (const auto& [name, schema] : table)
        if (name == ns)
            return schema;
    return {};
}

// Each call allocates a new source, which the parser takes over and deletes.
InputSource* KaSchemaResolver::resolveEntity(XMLResourceIdentifier* resourceIdentifier) {
    std::string_view schema;
    if (resourceIdentifier) {
        switch (resourceIdentifier->getResourceIdentifierType()) {
        case XMLResourceIdentifier::SchemaGrammar:
        case XMLResourceIdentifier::SchemaImport:
        case XMLResourceIdentifier::SchemaInclude:
        case XMLResourceIdentifier::SchemaRedefine: {
            const XMLCh* ns = resourceIdentifier->getNameSpace();
            // The namespace can be null, and building a string view from a null pointer is
            // undefined behaviour, so an empty view stands in for it.
            schema = schemaForNamespace(ns ? std::u16string_view(ns) : std::u16string_view());
            break;
        }
        // Other kinds, such as external entities and external DTD subsets, leave `schema` empty
        // and so end at the empty source below.
        default:
            break;
        }
    }
    // The final `false` tells the source not to adopt the buffer; otherwise it would try to free a
    // static array.
    if (!schema.empty())
        return new MemBufInputSource(reinterpret_cast<const XMLByte*>(schema.data()), schema.size(),
                                     kSchemaSystemId, false);
    // Never null: a null answer lets the library resolve the system id itself (a local file or
    // a URL named by the document).
    return new MemBufInputSource(kNothing, 0, kEmptySystemId, false);
}
