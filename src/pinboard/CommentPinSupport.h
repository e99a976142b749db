#pragma once

#include <memory>

class Editor;
class Memoable;

/// What the comment pins share: the editor's look and the list of an item's memos.
namespace CommentPinSupport {

/// The editor's style flags of a comment pin at creation (`init` adds the pin flag).
constexpr int COMMENT_EDITOR_STYLE = 0x434;

/// The comment editor's scroll-bar marker colour and style flags.
void setUpEditor(Editor& editor);
/// Appends every memo and AI impulse of the item, each as a whole document, in the item's
/// order, and lays the editor out. The list is copied first, so a memo list changed while the
/// blocks are made does not disturb the walk; nothing without an item.
void addMemos(Editor& editor, const Memoable* item);

} // namespace CommentPinSupport
