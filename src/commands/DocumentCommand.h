#pragma once

#include "commands/Command.h"
#include "data/DocumentProperty.h"
#include "data/EditMode.h"
#include "utils/Range.h"
#include "utils/kastr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class Document;
class Memo;
class Memoable;
class MetaInfoRange;
class Passage;
class Text;

/// The one command for everything done to a document as a whole or to its text.
///
/// Lifecycle: creating a text, memo or AI impulse (`NEW`, which switches to `RESTORE` after its
/// first run so that redo registers the very same object again), registering or inserting a
/// document into its project, deleting it with its memos and passages in one undo step,
/// moving it in the project's list, changing a text's title, media file or time offset, and
/// merging two memos or AI impulses of one owner into a new one.
///
/// Content: inserting text, removing a range of text and turning written timestamps into
/// timestamp markers; these adjust styles, passages, speaker ranges and timestamps through
/// nested commands unless adjust dependents is off (the inverses).
///
/// Refusals are silent: a command that does not apply changes nothing and returns an
/// `EmptyCommand`. GUI thread only.
class DocumentCommand : public Command {
public:
    /// The kind of document a command creates or merges (`NONE` for the other commands).
    enum class DocumentKind { NONE, TEXT, MEMO, IMPULS };

    /// What a `REPLACE` command replaces; only written timestamps exist.
    enum ReplaceMode : int { REPLACE_TIMESTAMPS = 0 };

    /// The paragraph put between the contents of two merged memos.
    static const kastr MEMO_SEPARATOR;

    using RestorableRanges = std::vector<std::shared_ptr<MetaInfoRange>>;
    /// Answers to the timestamp question by recognised format, shared by the commands of one
    /// import so each format is asked about at most once.
    using TimestampContext = std::map<kastr, bool>;

    // --- lifecycle factories -------------------------------------------------------------

    /// A new empty text in the project; the registry makes the title unique among its texts.
    static std::unique_ptr<DocumentCommand>
    createNewTextCommand(const kastr& title, const std::shared_ptr<Project>& project);
    /// A new text with content; a non-null memo is handed to the new text.
    static std::unique_ptr<DocumentCommand>
    createNewTextCommand(const kastr& title, const kastr& text, const std::vector<int>& paraStarts,
                         const std::shared_ptr<Memo>& sourceMemo,
                         const std::shared_ptr<Project>& project);
    static std::unique_ptr<DocumentCommand>
    createNewMemoCommand(const std::shared_ptr<Memoable>& owner, const kastr& text,
                         const std::vector<int>& paraStarts);
    /// An empty memo put at the index of the owner's memo list (-1 appends).
    static std::unique_ptr<DocumentCommand>
    createNewMemoCommand(const std::shared_ptr<Memoable>& owner, int memoIndex);
    static std::unique_ptr<DocumentCommand>
    createNewImpulsCommand(const std::shared_ptr<Memoable>& owner, const kastr& text,
                           const std::vector<int>& paraStarts);
    static std::unique_ptr<DocumentCommand>
    createNewImpulsCommand(const std::shared_ptr<Memoable>& owner);
    /// Lists the document at the end of the project's documents; a memo goes back to its
    /// owner at the place it holds there.
    static std::unique_ptr<DocumentCommand>
    createRegisterDocumentCommand(const std::shared_ptr<Document>& document,
                                  const std::shared_ptr<Project>& project);
    /// Lists the document at the index of the project's documents (-1 appends).
    static std::unique_ptr<DocumentCommand>
    createInsertDocumentCommand(const std::shared_ptr<Document>& document, int documentIndex,
                                const std::shared_ptr<Project>& project);
    /// Deletes the document with its memos, codings, comments and meta-information ranges.
    static std::unique_ptr<DocumentCommand>
    createDeleteDocumentCommand(const std::shared_ptr<Document>& document);
    /// Moves the document before the other one (null: to the end of the list).
    static std::unique_ptr<DocumentCommand>
    createMoveCommand(const std::shared_ptr<Document>& document,
                      const std::shared_ptr<Document>& other);
    static std::unique_ptr<DocumentCommand>
    createSetTitleCommand(const std::shared_ptr<Document>& text, const kastr& title);
    static std::unique_ptr<DocumentCommand>
    createSetMediaCommand(const std::shared_ptr<Document>& text, const kastr& mediaFile);
    static std::unique_ptr<DocumentCommand>
    createSetTimeOffsetCommand(const std::shared_ptr<Document>& text, int32_t timeOffset);
    /// A new memo of the owner holding first's paragraphs, "====" and second's paragraphs
    /// (see `doMergeMemo`); the two memos stay as they are. Redo brings back the same new memo.
    static std::unique_ptr<DocumentCommand>
    createMergeMemoCommand(const std::shared_ptr<Memoable>& owner,
                           const std::shared_ptr<Memo>& first, const std::shared_ptr<Memo>& second);
    static std::unique_ptr<DocumentCommand>
    createMergeImpulsCommand(const std::shared_ptr<Memoable>& owner,
                             const std::shared_ptr<Memo>& first,
                             const std::shared_ptr<Memo>& second);

    // --- content factories (the project is the document's) -----------------------------------

    /// Inserts the text at the position; the paragraph starts are relative to the position.
    /// The new text takes over the styles around it.
    static std::unique_ptr<DocumentCommand>
    createInsertTextCommand(const std::shared_ptr<Document>& document, int position,
                            const kastr& text, const std::vector<int>& paraStarts);
    /// As `createInsertTextCommand`, but the new text gets no style.
    static std::unique_ptr<DocumentCommand>
    createInsertPlainTextCommand(const std::shared_ptr<Document>& document, int position,
                                 const kastr& text, const std::vector<int>& paraStarts);
    /// U+2029 at the position, a paragraph starting after it.
    static std::unique_ptr<DocumentCommand>
    createInsertLineBreakCommand(const std::shared_ptr<Document>& document, int position);
    static std::unique_ptr<DocumentCommand>
    createInsertPlainLineBreakCommand(const std::shared_ptr<Document>& document, int position);
    /// One blank at the position.
    static std::unique_ptr<DocumentCommand>
    createWhiteSpaceCommand(const std::shared_ptr<Document>& document, int position);
    static std::unique_ptr<DocumentCommand>
    createPlainWhiteSpaceCommand(const std::shared_ptr<Document>& document, int position);
    /// Removes the range from the content; a negative start with a length of 0 or more is
    /// moved to 0 (the length stays). `Range::NULL_RANGE` would delete the document itself.
    static std::unique_ptr<DocumentCommand>
    createDeleteContentCommand(const std::shared_ptr<Document>& document, Range range);

    /// Replaces every tab of the document by the blanks that reach the next tab stop of
    /// `tabWidth` columns without passing the end of a line of `lineWidth` columns (columns
    /// count from the paragraph's start, a full line starting again at 0; at least one blank).
    /// Each replacement is a deletion joined with an insertion in one undo step of its own.
    /// Returns the number of tabs replaced; widths below 1 replace nothing.
    static int convertTabsInSpaces(const std::shared_ptr<Document>& document, int lineWidth,
                                   int tabWidth);

    // --- written timestamps -------------------------------------------------------------------

    /// Finds the written timestamps in the range (`Range::NULL_RANGE`: the whole content),
    /// detects their format, asks the user and replaces them by timestamp markers. Nothing
    /// happens for a document that is not a text.
    static std::unique_ptr<DocumentCommand>
    createFindAndReplaceTimestampsCommand(const std::shared_ptr<Document>& document,
                                          const Range& range);
    /// The same with the format given: neither detects nor asks.
    static std::unique_ptr<DocumentCommand>
    createReplaceTimestampsCommand(const std::shared_ptr<Document>& document, const Range& range,
                                   const kastr& format);
    /// The map in which answers are looked up and remembered (null: ask every time).
    void setTimestampContext(const std::shared_ptr<TimestampContext>& context) {
        details().timestampContext = context;
    }

    /// The inverse of a content removal, built before the removal: re-inserts the removed text
    /// and paragraph starts without adjusting dependents.
    std::unique_ptr<DocumentCommand> createUndoRemoveContentCommand() const;

    /// Asks whether written timestamps in the format shall be replaced, unless the user
    /// silenced the question ("do not ask again"), whose remembered answer then counts.
    bool askForReplace(const kastr& format) const;

    std::unique_ptr<Command> doStuff() override;
    /// Content edits move their position or range (and a removal the dependents' commands it
    /// runs again on redo); a timestamp replacement in the changed document cannot follow.
    bool followOutsideChange(const HistoryShift& shift, HistoryShift& after) override;

    // --- typing joined into one undo step (see `CommandStack::joinTypedInsertion`) ---------

    /// Whether `next` continues this command: both insert text into the same document with the
    /// same style rule and the dependents adjusted, neither starts a paragraph, and `next`
    /// inserted its text right behind this one's; or both remove text without adjusting the
    /// dependents (the inverses of such insertions) and `next`'s range starts where this one's
    /// ends.
    bool canAbsorb(const DocumentCommand& next) const;
    /// Takes over `next`'s text or range, so that this command alone does what both did.
    void absorb(const DocumentCommand& next);

    // --- inspection ----------------------------------------------------------------------

    EditMode getMode() const { return mode_; }
    DocumentKind getDocumentKind() const { return details().documentKind; }
    const std::shared_ptr<Document>& getDocument() const { return document_; }
    const std::shared_ptr<Document>& getOtherDocument() const { return details().otherDocument; }
    const Range& getRange() const { return range_; }
    int getDocumentIndex() const { return details().documentIndex; }
    int getMemoIndex() const { return details().memoIndex; }
    const std::shared_ptr<Memoable>& getPreviousOwner() const { return details().previousOwner; }
    bool getAdjustDependents() const { return adjustDependents_; }
    void setAdjustDependents(bool adjust) { adjustDependents_ = adjust; }
    bool isPlain() const { return plain_; }
    const kastr& getTimestampFormat() const { return details().timestampFormat; }
    const std::shared_ptr<RestorableRanges>& getRestorableRanges() const {
        return details().restorableRanges;
    }

private:
    explicit DocumentCommand(EditMode mode);
    DocumentCommand(const std::shared_ptr<Document>& document, const kastr& value,
                    DocumentProperty property);
    DocumentCommand(const std::shared_ptr<Document>& document, int32_t value,
                    DocumentProperty property);
    DocumentCommand(const kastr& title, const kastr& text, const std::vector<int>& paraStarts);
    DocumentCommand(const kastr& title, const kastr& text, const std::vector<int>& paraStarts,
                    const std::shared_ptr<Memo>& sourceMemo);
    DocumentCommand(const std::shared_ptr<Memoable>& owner, const kastr& text,
                    const std::vector<int>& paraStarts);
    DocumentCommand(const std::shared_ptr<Document>& document, const Range& range);
    explicit DocumentCommand(const std::shared_ptr<Document>& document);
    DocumentCommand(const std::shared_ptr<Document>& document, int position, const kastr& text,
                    const std::vector<int>& paraStarts, bool plain);
    DocumentCommand(const std::shared_ptr<Document>& document, int documentIndex);
    DocumentCommand(const std::shared_ptr<Document>& document, const Range& range,
                    ReplaceMode replaceMode);
    DocumentCommand(const std::shared_ptr<Document>& document, const Range& range,
                    ReplaceMode replaceMode, const kastr& format);
    DocumentCommand(const std::shared_ptr<Document>& document,
                    const std::shared_ptr<Document>& other);
    DocumentCommand(const std::shared_ptr<Memoable>& owner, const std::shared_ptr<Memo>& first,
                    const std::shared_ptr<Memo>& second);

    std::unique_ptr<Command> empty() const;

    // Lifecycle (DocumentCommand.cpp).
    std::unique_ptr<Command> doCreate();
    std::unique_ptr<Command> registerCreated();
    std::unique_ptr<Command> doCreateText();
    std::unique_ptr<Command> doCreateMemo();
    std::unique_ptr<Command> doCreateImpuls();
    std::unique_ptr<Command> doInsertDocument() const;
    std::unique_ptr<Command> doRemoveDocument();
    std::unique_ptr<Command> doMove();
    std::unique_ptr<Command> doChangeTitle();
    std::unique_ptr<Command> doChangeMedia();
    std::unique_ptr<Command> doChangeTimeOffset();
    std::unique_ptr<Command> doMergeMemo();
    std::unique_ptr<Command> doMergeImpuls();
    std::unique_ptr<Command> doMerge(bool impulses);
    RestorableRanges collectAIImpulseMetaInfoRangesToRestore() const;
    void restoreAIImpulseMetaInfoRanges() const;

    void deletePassages();

    // Content (DocumentContentCommand.cpp).
    /// The text behind the document when it is one, else null.
    std::shared_ptr<Text> asText() const;
    std::unique_ptr<Command> doInsertContent();
    std::unique_ptr<Command> doRemoveContent();
    void doFindAndReplaceTimeStamps(const std::shared_ptr<Text>& text, const Range& range,
                                    kastr format);

    // What only the commands on documents as a whole (and the timestamp replacement) need: kept
    // apart, so that the many commands of typing and deleting text stay small in the undo
    // history.
    struct Details {
        std::shared_ptr<Document> otherDocument;
        std::shared_ptr<Memoable> owner;
        std::shared_ptr<Memoable> previousOwner;
        std::shared_ptr<Memo> sourceMemo;
        DocumentKind documentKind = DocumentKind::NONE;
        DocumentProperty property = DocumentProperty::CONTENT;
        kastr title;
        kastr mediaFile;
        int32_t timeOffset = 0;
        int documentIndex = -1;
        int memoIndex = -1;
        ReplaceMode replaceMode = REPLACE_TIMESTAMPS;
        kastr timestampFormat;
        std::shared_ptr<TimestampContext> timestampContext;
        std::shared_ptr<RestorableRanges> restorableRanges = std::make_shared<RestorableRanges>();
        // A merge's result and the passages copied into it, kept for the redo.
        std::shared_ptr<Memo> mergedMemo;
        std::vector<std::shared_ptr<Passage>> mergedPassages;
    };
    /// Made on first use.
    Details& details() {
        if (!details_)
            details_ = std::make_unique<Details>();
        return *details_;
    }
    /// The defaults while nothing was set.
    const Details& details() const {
        static const Details none;
        return details_ ? *details_ : none;
    }

    std::shared_ptr<Document> document_;
    Range range_ = Range::NULL_RANGE;
    kastr text_;
    int position_ = 0;
    std::vector<int> paraStarts_;
    EditMode mode_;
    bool adjustDependents_ = true;
    bool plain_ = false;
    // What a content removal's first run did to the dependents (styles, passages, person
    // ranges, timestamps), run again by its redo.
    std::vector<std::unique_ptr<Command>> removalNested_;
    std::unique_ptr<Details> details_;
};
