#pragma once

// The arithmetic of the owner-drawn slider, free of any window: snapping, the mapping between
// track pixels and values, the filled part and the arrow-key step. An empty range (maximum not
// above minimum) or a track without extent maps every position to the minimum, fills nothing
// and snaps nowhere.

#include <optional>
#include <vector>

namespace SliderRules {

/// The nearest snap value (on equal distance the lower one); none without snap values.
std::optional<int> nearestSnap(const std::vector<int>& sortedSnaps, int value);

/// The value span of 4 pixels of track, truncated toward zero; 0 for an empty range or track.
int snapDistance(int minimum, int maximum, int trackExtent);

/// The value a `setValue(value, snapNear)` aims at before clamping. Only-snap mode without snap
/// values leaves the value as asked.
int target(const std::vector<int>& sortedSnaps, bool onlySnap, bool snapNear, int value,
           int minimum, int maximum, int trackExtent);

/// The value at a pixel offset along the track (truncated toward zero); the minimum for an
/// empty range or track.
int valueAt(int minimum, int maximum, int trackExtent, int offset);

/// The filled length of the track for the value; 0 for an empty range or track.
int filledExtent(int minimum, int maximum, int value, int trackExtent);

/// One arrow-key step: 5% of the maximum, at least 1.
int step(int maximum);

int clamp(int value, int minimum, int maximum);

} // namespace SliderRules
