/*
 * Turns a search result mode into its enumerator name as a string.
 */
#include "analysis/SearchFilterData.h"

std::string toString(SearchFilterResultMode mode) {
    return std::string(enumName(mode));
}
