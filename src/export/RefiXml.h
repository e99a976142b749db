#pragma once

#include <cstdint>
#include <string>

/// What the REFI-QDA writers share: namespaces, schema locations, guids and dates.
namespace RefiXml {

inline constexpr char PROJECT_NAMESPACE[] = "urn:QDA-XML:project:1.0";
inline constexpr char CODEBOOK_NAMESPACE[] = "urn:QDA-XML:codebook:1.0";
/// The schema locations the standard publishes.
inline constexpr char PROJECT_SCHEMA_LOCATION[] =
    "http://schema.qdasoftware.org/versions/Project/v1.0/Project.xsd";
inline constexpr char CODEBOOK_SCHEMA_LOCATION[] =
    "http://schema.qdasoftware.org/versions/Codebook/v1.0/Codebook.xsd";
inline constexpr char XSI_NAMESPACE[] = "http://www.w3.org/2001/XMLSchema-instance";
/// Source paths of entries inside the archive's "sources/" folder.
inline constexpr char INTERNAL_PREFIX[] = "internal://";

/// A new version-4 UUID in lower-case 8-4-4-4-12 form, from the system's cryptographic random
/// source (which raises when it cannot be read).
std::string newGuid();

/// The REFI-QDA date-time of a time in microseconds since the epoch (UTC): "YYYY-MM-DDTHH:MM:SS"
/// and "Z", with a point and six fraction digits before the "Z" when the time is not a whole
/// second. Years outside 0..9999 are clamped.
std::string refiDateTime(std::int64_t microseconds);

} // namespace RefiXml
