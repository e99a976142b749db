#pragma once

/// Marker base of the items a group may hold: texts, codes and AI dialogs.
class Groupable {
public:
    virtual ~Groupable() = default;
};
