/*
 * Turns slider positions into values and back, and pulls values to snap points. The functions work
 * on their arguments alone and keep no state. target builds on nearestSnap and snapDistance; the
 * results of target and valueAt are not clamped to the range.
 */
#include "controls/SliderRules.h"

#include <cstdlib>

namespace SliderRules {

namespace {

// The subtraction is widened first: the full int span is 4294967295, which an int cannot hold.
long long rangeOf(int minimum, int maximum) {
    return static_cast<long long>(maximum) - minimum;
}

} // namespace

std::optional<int> nearestSnap(const std::vector<int>& sortedSnaps, int value) {
    std::optional<int> best;
    long long bestDistance = 0;
    for (int snap : sortedSnaps) {
        const long long distance = std::llabs(static_cast<long long>(snap) - value);
        // Strictly smaller keeps the earlier snap on a tie: with 10 and 20, the value 15 gives 10.
        // This relies on ascending order.
        if (!best || distance < bestDistance) {
            best = snap;
            bestDistance = distance;
        }
    }
    return best;
}

int snapDistance(int minimum, int maximum, int trackExtent) {
    const long long range = rangeOf(minimum, maximum);
    if (range <= 0 || trackExtent <= 0)
        return 0;
    const float distance = static_cast<float>(range) / static_cast<float>(trackExtent) * 4.0f;
    return distance >= 2147483647.0f ? 2147483647 : static_cast<int>(distance);
}

int target(const std::vector<int>& sortedSnaps, bool onlySnap, bool snapNear, int value,
           int minimum, int maximum, int trackExtent) {
    const std::optional<int> nearest = nearestSnap(sortedSnaps, value);
    if (!nearest)
        return value;
    if (onlySnap)
        return *nearest;
    // With 0 to 100 on 200 pixels the reach is 2, so a snap at 50 catches 52 but not 53.
    if (snapNear && std::llabs(static_cast<long long>(*nearest) - value) <=
                        snapDistance(minimum, maximum, trackExtent))
        return *nearest;
    return value;
}

int valueAt(int minimum, int maximum, int trackExtent, int offset) {
    const long long range = rangeOf(minimum, maximum);
    if (range <= 0 || trackExtent <= 0)
        return minimum;
    const double value =
        minimum + static_cast<double>(range) / static_cast<double>(trackExtent) * offset;
    // Casting a double outside the int range is undefined, so offsets far off the track stop at
    // the int limits.
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

int filledExtent(int minimum, int maximum, int value, int trackExtent) {
    const long long range = rangeOf(minimum, maximum);
    if (range <= 0 || trackExtent <= 0)
        return 0;
    const long long offset = static_cast<long long>(clamp(value, minimum, maximum)) - minimum;
    return static_cast<int>(static_cast<double>(trackExtent) / static_cast<double>(range) *
                            static_cast<double>(offset));
}

int step(int maximum) {
    // A maximum of 100 steps by 5; 19 gives 0.95, which truncates to 0 and is raised to 1.
    const int s = static_cast<int>(maximum * 0.05);
    return s == 0 ? 1 : s;
}

int clamp(int value, int minimum, int maximum) {
    if (value > maximum)
        return maximum;
    if (value < minimum)
        return minimum;
    return value;
}

} // namespace SliderRules
