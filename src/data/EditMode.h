#pragma once

/// What kind of change a document or passage event reports. The values are shared with the
/// commands that cause the changes; 13 is not used.
enum class EditMode {
    NEW = 0,
    CHANGE = 1,
    INSERT = 2,
    INSERT_UNSTYLED = 3,
    APPEND = 4,
    DELETE = 5,
    REPLACE = 6,
    MOVE_MEMBER = 7,
    EXPAND = 8,
    NARROW = 9,
    RENAME = 10,
    MOVE = 11,
    MERGE = 12,
    RESTORE = 14,
};
