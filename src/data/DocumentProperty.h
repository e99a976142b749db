#pragma once

/// Which aspect of a document a change event reports (2 is reserved).
enum class DocumentProperty {
    CONTENT = 1,
    STYLES = 4,
    TITLE = 8,
    MEDIA = 16,
    TIMESTAMPS = 32,
    TIME_OFFSET = 128,
};
