#pragma once

/// Where an element goes relative to another one in an ordered list: BEFORE (above it in
/// vertical lists, left of it in horizontal ones) or AFTER (below or right of it). NONE is no
/// relation to a neighbour; the model's moves refuse it, a drop position uses it for a drop onto
/// an element itself. The model and drag and drop share this one type.
enum class RelativePosition : int { NONE = 0, BEFORE = 1, AFTER = 2 };
