#pragma once

/// Base of the data a caller attaches to a painted element; the element owns and deletes it.
class PaintedUserData {
public:
    virtual ~PaintedUserData() = default;
};
