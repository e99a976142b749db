#pragma once

#include <memory>
#include <optional>

class Document;

/// Where the caret of an editor stands: the document of the text block that holds it and the
/// position in that document's content (UTF-16 code units).
struct CaretLocation {
    std::shared_ptr<Document> document;
    int position = 0;
};

/// The caret of the active editor, as the core sees it. The GUI installs an implementation that
/// forwards to the editor that is active at the moment of each call; without one there is no
/// active editor and the caret commands change nothing. GUI thread only.
class EditorCaret {
public:
    /// The scroll flags the caret commands pass: scroll the caret into view.
    static constexpr int SCROLL_INTO_VIEW = 9;

    virtual ~EditorCaret() = default;

    /// Whether an editor is active.
    virtual bool hasActiveEditor() const = 0;

    /// The caret of the active editor, or nothing when no editor is active or no block of it
    /// holds the caret.
    virtual std::optional<CaretLocation> getCaret() const = 0;

    /// Puts the caret of the active editor at the position of the document shown in it; the
    /// flag is passed on to the editor as it is. Does nothing without an active editor.
    virtual void setCaretPosition(int position, const std::shared_ptr<Document>& document,
                                  bool flag) = 0;

    /// The same, and scrolls the caret into view as the editor's scroll flags say.
    virtual void setCaretPositionAndScroll(int position, const std::shared_ptr<Document>& document,
                                           int scrollFlags) = 0;

    /// The installed implementation, or the default without an editor.
    static EditorCaret& get();
    /// Installs an implementation (null restores the default); returns the previous one. The
    /// caller keeps ownership and uninstalls before it dies.
    static EditorCaret* install(EditorCaret* impl);
};
