/*
 * Takes a dying sizer item off the registry, tolerating one not listed.
 */
#include "gui/ScalingSizerInfo.h"

#include <algorithm>

ScalingSizerInfo::~ScalingSizerInfo() {
    if (!item || !registry)
        return;
    auto it = std::find(registry->begin(), registry->end(), item);
    if (it != registry->end())
        registry->erase(it);
}
