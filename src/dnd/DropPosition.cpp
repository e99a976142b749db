/*
 * Scans the scope list once for the positions of two business ids, then compares those positions
 * to decide whether they are adjacent in the requested order.
 */
#include "dnd/DropPosition.h"

#include "pgf/Painted.h"

#include <cstdlib>

bool DropPositionUtil::areNeighbors(const std::vector<PaintedScope>& scopes, int idA, int idB,
                                    RelativePosition relation) {
    if (scopes.empty())
        return false;
    long indexA = -1;
    long indexB = -1;
    // A scope without a painted element is skipped but still uses up an index: ids 7 and 9 with
    // such a scope between them get 0 and 2, so they are not neighbours.
    for (std::size_t i = 0; i < scopes.size(); ++i) {
        const Painted* painted = scopes[i].getReference().getPainted();
        if (!painted)
            continue;
        const int businessId = painted->getBusinessId();
        const long index = static_cast<long>(i);
        if (businessId == idA) {
            indexA = index;
            if (indexB != -1)
                break;
        }
        if (businessId == idB) {
            indexB = index;
            if (indexA != -1)
                break;
        }
    }
    if (indexA == -1 || indexB == -1)
        return false;
    // Equal ids land on one index, and the difference of 0 is refused here.
    if (std::labs(indexA - indexB) != 1)
        return false;
    if (relation == RelativePosition::BEFORE)
        return indexA < indexB;
    return indexB < indexA;
}
