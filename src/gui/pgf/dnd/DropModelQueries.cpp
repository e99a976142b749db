#include "gui/pgf/dnd/DropModelQueries.h"

#include "data/PersonRegistry.h"

namespace dropmodel {

std::size_t personCount(const Document* document) {
    return document ? PersonRegistry::getPersons(document).size() : 0;
}

} // namespace dropmodel
