#pragma once

#include <string_view>
#include <xercesc/util/XMLEntityResolver.hpp>

/// Answers the XML parser's requests for external resources, and only with schemas built into
/// the program. A request for the schema of a known namespace gets that schema; every other
/// request (an unknown namespace, an external entity, a DTD, an include) gets an empty source,
/// so a document can never make the parser read a local file or reach the network.
///
/// Readers derive from this class and hand themselves to their `XmlLoader`. It has no instance
/// data; the schema texts are constants that live for the whole run. Namespaces are compared
/// as exact strings; the location part of a schema-location hint is never looked at.
class KaSchemaResolver : public xercesc::XMLEntityResolver {
public:
    /// Namespaces of the project file formats (the writer uses the version 3 one).
    static constexpr std::u16string_view KAV3_PROJECT_NAMESPACE =
        u"http://ka.example.org/2020/velstra";
    static constexpr std::u16string_view KAPROJECT_V1_NAMESPACE =
        u"http://ka.example.org/2024/kaprojectV1";
    static constexpr std::u16string_view KAPROJECT_V2_NAMESPACE =
        u"http://ka.example.org/2025/kaprojectV2";
    static constexpr std::u16string_view KAPROJECT_V3_NAMESPACE =
        u"http://ka.example.org/2026/kaprojectV3";
    static constexpr std::u16string_view KA_PROJECT_NAMESPACE =
        u"http://ka.example.org/2013/ka/analyse";
    static constexpr std::u16string_view REFI_QDA_CODEBOOK_NAMESPACE = u"urn:QDA-XML:codebook:1.0";
    static constexpr std::u16string_view REFI_QDA_CODEBOOK_04_NAMESPACE =
        u"urn:QDA-XML:codebook:0:4";
    static constexpr std::u16string_view REFI_QDA_PROJECT_NAMESPACE = u"urn:QDA-XML:project:1.0";

    /// The schema-location hint the writer puts on a version 3 root element.
    static constexpr std::string_view KAPROJECT_V3_SCHEMA_FILE = "kaproject-V3-project.xsd";

    /// Built-in schema texts (UTF-8). A format whose schema is not built in is empty: its
    /// namespace is then answered like an unknown one, and its documents fail validation.
    static const std::string_view KAV3_PROJECT_SCHEMA;
    static const std::string_view KAPROJECT_V1_PROJECT_SCHEMA;
    static const std::string_view KAPROJECT_V2_PROJECT_SCHEMA;
    static const std::string_view KAPROJECT_V3_PROJECT_SCHEMA;
    static const std::string_view KA_PROJECT_SCHEMA;
    static const std::string_view REFI_QDA_CODEBOOK_SCHEMA;
    /// The 1.0 codebook grammar in the namespace "urn:QDA-XML:codebook:0:4".
    static const std::string_view REFI_QDA_CODEBOOK_04_SCHEMA;
    static const std::string_view REFI_QDA_PROJECT_SCHEMA;

    KaSchemaResolver() = default;
    ~KaSchemaResolver() override = default;

    /// A new in-memory source (the parser takes ownership): the built-in schema of the
    /// requested namespace for a schema request, an empty source for anything else. Never null.
    xercesc::InputSource*
    resolveEntity(xercesc::XMLResourceIdentifier* resourceIdentifier) override;

    /// The built-in schema answering `ns`, or an empty view.
    static std::string_view schemaForNamespace(std::u16string_view ns);
};
