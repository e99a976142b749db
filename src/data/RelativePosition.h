#pragma once

/// Where an element goes relative to another one in an ordered list.
enum class RelativePosition { BEFORE = 1, AFTER = 2 };
