#pragma once

#include <memory>
#include <vector>

class Code;
class Passage;

/// What the code assignment popup lists and does, without its window: one row per coding
/// (its code), comment (the project's memo code) and AI comment (the AI memo code) under a
/// click, the row picked, the row under the mouse, and the two tool-bar actions, pinning the
/// row's code and deleting the row's passage. Rows refer to their passages weakly: a passage
/// deleted elsewhere leaves an inert row. GUI thread only.
class CodeAssignmentRows {
public:
    struct Row {
        std::weak_ptr<Passage> passage;
        std::shared_ptr<Code> code;
        bool aiComment = false;
    };

    /// Replaces the list; passages of other kinds, or without a code to show, get no row.
    void setPassages(const std::vector<std::shared_ptr<Passage>>& passages);
    const std::vector<Row>& getRows() const { return rows; }

    /// A click on the row: it becomes the selection. False for an inert row or one not listed.
    bool click(const Passage* passage);
    /// The passage of the row last clicked; null when none or gone.
    std::shared_ptr<Passage> getSelection() const { return selection.lock(); }
    void setMouseOver(const Passage* passage);
    std::shared_ptr<Passage> getMouseOverSelection() const { return mouseOver.lock(); }

    /// Whether the rows offer a pin button: only while a pin board takes requests.
    static bool canPin();
    /// Asks the pin board for the row's code; false for an inert row or without a pin board.
    bool pin(const Passage* passage) const;
    /// Deletes the row's coding, or comment with its memos, as one undo step; false for an
    /// inert row. The passage is handed back once by `getLastDeletedCoding`.
    bool remove(const Passage* passage);
    /// The passage deleted last; a call that answers one forgets it.
    std::shared_ptr<Passage> getLastDeletedCoding();
    /// Forgets the selection and the mouse-over passage (every close).
    void clearSelection();

private:
    /// The live passage of a listed row; null otherwise.
    std::shared_ptr<Passage> listed(const Passage* passage) const;
    const Row* rowOf(const Passage* passage) const;

    std::vector<Row> rows;
    std::weak_ptr<Passage> selection;
    std::weak_ptr<Passage> mouseOver;
    std::shared_ptr<Passage> lastDeleted;
};
