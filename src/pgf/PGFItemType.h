#pragma once

#include <cstdint>

/// The class bits of the painted framework. Every class registers the pair (mask, own bit),
/// where the mask is its own bit together with its base class's mask; bit 0 stands for the
/// framework item as such and is in every mask.
enum class PGFItemType : std::uint64_t {
    PGF_ITEM = 1ull << 0,
    LAYOUT_SUPPORT = 1ull << 1,
    PAINTED = 1ull << 2,
    PAINTED_AREA = 1ull << 3,
    PAINTED_BITMAP = 1ull << 4,
    PAINTED_BUTTON = 1ull << 5,
    PAINTED_CELL = 1ull << 6,
    PAINTED_OPTION = 1ull << 7,
    PAINTED_ENTITY = 1ull << 8,
    PAINTED_AI_DIALOG = 1ull << 9,
    PAINTED_CODE = 1ull << 10,
    PAINTED_DOC_RANGE = 1ull << 11,
    PAINTED_RYN_FILE = 1ull << 12,
    PAINTED_GROUP = 1ull << 13,
    PAINTED_PERSON = 1ull << 14,
    PAINTED_TEXT = 1ull << 15,
    PAINTED_IMAGE = 1ull << 17,
    PAINTED_LABEL = 1ull << 19,
    PAINTED_HYPERLINK = 1ull << 20,
    PAINTED_LINE_DROP_INDICATOR = 1ull << 21,
    PAINTED_MNEMONIC = 1ull << 22,
    PAINTED_SPACER = 1ull << 23,
    PAINTED_SWITCH = 1ull << 24,
    PAINTED_CHAR = 1ull << 25,
    PAINTED_PANEL = 1ull << 26,
    PAINTED_BLOCK = 1ull << 27,
    BLOCK_GROUP_PANEL = 1ull << 28,
    PAINTED_RYN_JOB = 1ull << 29,
    PAINTED_TOOL_BAR = 1ull << 30,
    PAINTED_SIZER = 1ull << 31,
    PAINTED_ABSOLUTE_SIZER = 1ull << 32,
    PAINTED_BOX_SIZER = 1ull << 33,
    PAINTED_TABLE_SELECTION = 1ull << 34,
    PAINTED_EXPANDABLE_SIZER = 1ull << 35,
    PAINTED_WRAP_SIZER = 1ull << 37,
    PAINTED_COMMENT = 1ull << 39,
    PAINTED_AI_META_INFO = 1ull << 40,
};

/// The bits of a type as a mask value.
constexpr std::uint64_t pgfBits(PGFItemType type) {
    return static_cast<std::uint64_t>(type);
}

/// The mask a class registers: bit 0, its own bit and its base class's mask.
constexpr std::uint64_t pgfMask(PGFItemType own, std::uint64_t baseMask) {
    return baseMask | pgfBits(own) | pgfBits(PGFItemType::PGF_ITEM);
}

constexpr std::uint64_t LAYOUT_SUPPORT_MASK = pgfMask(PGFItemType::LAYOUT_SUPPORT, 0);
