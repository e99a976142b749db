#pragma once

/// Base of the data a caller attaches to a painted element; the element owns it, alone or shared
/// with other elements (then the last holder deletes it).
class PaintedUserData {
public:
    virtual ~PaintedUserData() = default;
};
