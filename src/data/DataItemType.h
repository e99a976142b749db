#pragma once

#include <cstdint>

/// Run-time kind tags of data items (`TypedObject<DataItemType>`). Each object carries its own
/// bit and a mask of its own bit and the bits of its kinds' bases. The tags are compared inside
/// the process only and are never stored, so bits that no caller fixes are free choices.
enum class DataItemType : uint64_t {
    Document = 0x1,
    AIComment = 0x2,
    AIDialog = 0x4,
    AIDialogOriginal = 0x8,
    Person = 0x10,
    AIDialogText = 0x20,
    NullCode = 0x40,
    AllAIMemoCode = 0x80,
    AllMemoCode = 0x100,
    Code = 0x200,
    AIDialogPrompt = 0x400,
    Comment = 0x800,
    AIMetaInfoText = 0x1000,
    AIDialogReference = 0x2000,
    Group = 0x4000,
    Memoable = 0x8000,
    AIImpuls = 0x10000,
    Memo = 0x20000,
    Project = 0x100000,
    Text = 0x800000,
};

/// Kind tags of passages (`TypedObject<PassageType>`).
enum class PassageType : uint64_t {
    Passage = 0x1,
    DocRange = 0x2,
    MetaInfoRange = 0x4,
    Coding = 0x8,
    Comment = 0x20,
    AIComment = 0x40,
    Selection = 0x80,
    Block = 0x1000,
    Paragraph = 0x2000,
    StyledPassage = 0x4000,
    DocumentToken = 0x8000,
};

/// Kind tags of meta information (`TypedObject<MetaInfoType>`).
enum class MetaInfoType : uint64_t {
    MetaInfo = 0x2,
    AIMetaInfo = 0x4,
    AIStatusMetaInfo = 0x8,
    AnchorMetaInfo = 0x10,
    PersonMetaInfo = 0x20,
};

/// The bit value of a tag, for building masks.
template <class E> constexpr uint64_t typeBits(E value) {
    return static_cast<uint64_t>(value);
}
template <class E, class... Rest> constexpr uint64_t typeBits(E value, Rest... rest) {
    return static_cast<uint64_t>(value) | typeBits(rest...);
}
