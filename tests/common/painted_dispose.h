#pragma once

#include "pgf/LayoutSupport.h"

#include <algorithm>
#include <vector>

namespace katest {

/// Deletes a painted element made outside a canvas. Sizers own nothing: the element's rows are
/// handed out by `dispose` and deleted with it.
struct DisposeTree {
    void operator()(LayoutSupport* element) const {
        std::vector<LayoutSupport*> garbage;
        element->dispose(garbage);
        if (std::find(garbage.begin(), garbage.end(), element) == garbage.end())
            garbage.push_back(element);
        for (LayoutSupport* item : garbage)
            delete item;
    }
};

} // namespace katest
