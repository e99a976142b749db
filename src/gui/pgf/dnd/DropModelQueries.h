#pragma once

#include <cstddef>

class Document;

/// Model look-ups of the drop position finders, kept apart from the drop headers (the model's
/// own list-order relation shares a name with the drop relation).
namespace dropmodel {

/// How many persons the document has.
std::size_t personCount(const Document* document);

} // namespace dropmodel
