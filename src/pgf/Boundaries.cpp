/*
 * Shifts a rectangle's origin while its limited far edges stay put.
 */
#include "pgf/Boundaries.h"

const Boundaries Boundaries::NULL_BOUNDARIES;

void Boundaries::moveXY(int dx, int dy) {
    x += dx;
    y += dy;
    if (width != -1)
        width -= dx;
    if (height != -1)
        height -= dy;
}
