#pragma once

#include "data/Document.h"
#include "data/Groupable.h"
#include "data/Media.h"
#include "data/Memoable.h"
#include "utils/Timestamp.h"

#include <boost/regex/icu.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AIDialog;
class AIMetaInfo;
class Person;

/// A text of the project: a document with a title, a media file (a path; empty for none), a
/// time offset in milliseconds (may be negative) and timestamps. Its setters send nothing; the
/// document commands send the change notices.
///
/// Timestamps are (position, `Timestamp`) pairs sorted by position (equal positions keep their
/// order of insertion); the stored times are media times. A timestamp is visible where the
/// marker U+F475 stands at its position. Like styles, timestamps follow content edits only
/// through the commands (`expandTimestamps`, `narrowTimestamps`).
class Text : public Document, public Memoable, public Groupable, public MediaProvider {
public:
    using TimestampEntry = std::pair<int, Timestamp>;
    using TimestampList = std::vector<TimestampEntry>;

    /// The media time of one word and its range in the content.
    struct WordTime {
        int32_t millis = 0;
        Range range;
        bool operator==(const WordTime&) const = default;
    };

    Text(const kastr& title, const std::shared_ptr<Project>& project);
    /// A text holding a copy of the source's range.
    Text(const kastr& title, const std::shared_ptr<Project>& project, const Document& source,
         const Range& range);

    int getDocType() const override { return 1; }
    kastr getName() const override { return title_; }
    void setTitle(const kastr& title) { title_ = title; }

    /// The path of the media (`getMedia`); empty for none.
    const kastr& getMediaFile() const { return getMedia().getMediaPath(); }
    void setMediaFile(const kastr& path) { getMedia().setMediaPath(path); }
    int32_t getTimeOffset() const { return timeOffset_; }
    void setTimeOffset(int32_t ms) { timeOffset_ = ms; }

    /// The pattern of a speaker label of the person at a paragraph start: "(^|" U+2029 ")("
    /// the name with its metacharacters escaped ")" ":" and, with the flag, " ?". "^" matches
    /// at the content start and after line separators; matched offsets are UTF-16 positions.
    static boost::u32regex createPersonRegex(const Person& person, bool withBlank);

    bool allowsUserTextEditing() const override { return userEditing_; }
    bool allowsUserPersonEditing() const override { return userEditing_; }
    /// Switches the user's text and person editing of this text off (read-only copies) or on.
    void setUserEditingAllowed(bool allowed) { userEditing_ = allowed; }
    bool allowsUserAIImpulseCreation() const override { return true; }
    bool allowsUserAIDialogCreation() const override { return true; }
    bool allowsMemoCreation() const override { return true; }
    bool allowsPlayback() const override { return true; }

    /// The title, ", " and the document's reference line; empty for the null range.
    kastr getReferenceString(const Range& range) const override;

    // --- timestamps -------------------------------------------------------------------------

    TimestampList& getTimestampsRef() { return timestamps_; }
    const TimestampList& getTimestampsRef() const { return timestamps_; }
    TimestampList getTimestamps() const { return timestamps_; }
    /// The pairs whose marker stands at their position, in position order.
    TimestampList getVisibleTimestamps() const;
    TimestampList getVisibleTimestampsInRange(const Range& range) const;
    /// The pairs with start <= position < end.
    TimestampList getTimestampsInRange(const Range& range) const;
    /// The timestamp at exactly the position; `Timestamp::NULL_TIMESTAMP` when none.
    Timestamp getTimeStampOn(int pos) const;
    /// The last pair with a smaller position; (−1, NULL_TIMESTAMP) when none.
    TimestampEntry getPrevTimestampFrom(int pos) const;
    /// The first pair with a greater position; (−1, NULL_TIMESTAMP) when none.
    TimestampEntry getNextTimestampFrom(int pos) const;
    /// The timestamp marker stands at the position.
    bool isTimestamp(int pos) const;
    /// The speaker marker stands at the position.
    bool isPersonChar(int pos) const;
    /// A blank (U+0020) stands at the position.
    bool isWhiteSpace(int pos) const;

    /// Inserts before the first entry at the same or a later position. Event: (pos, 1),
    /// `CHANGE`, `TIMESTAMPS`.
    void insertTimestamp(int pos, long millis);
    /// Inserts all, keeping the order; one event (`CHANGE`, `TIMESTAMPS`) over their span.
    void bulkInsertTimestamps(const TimestampList& list);
    /// The same; a list in order after every entry is taken over without a copy when the text
    /// has none.
    void bulkInsertTimestamps(TimestampList&& list);
    /// Replaces the value at the position; nothing when there is none. Event as an insert.
    void changeTimestamp(int pos, const Timestamp& timestamp);
    /// Removes the first entry at the position; nothing when there is none. Event as an
    /// insert.
    void removeTimestamp(int pos);
    /// Replaces the whole list (sorted); event `REPLACE` only when it changed.
    void replaceTimestamps(const TimestampList& list);
    /// Adds delta to every position at or after pos; event `MOVE`.
    void moveTimestamps(int pos, int delta);
    /// After text was inserted at the range: positions at or after its start move by its
    /// length. No event.
    void expandTimestamps(const Range& inserted);
    /// After the range's text was removed: the entries inside it go, later ones move back.
    /// Returns the removed entries (for undo). No event.
    TimestampList narrowTimestamps(const Range& removed);

    /// The timestamp as displayed: the offset added (never below 0); a negative value stays.
    Timestamp toDisplayTimestamp(const Timestamp& timestamp) const;
    /// A media time as displayed: the offset added; below 0 under a negative offset, so that
    /// turning it back with `toMediaTime` gives the media time again.
    long toDisplayTime(long millis) const;
    /// A media time as shown to the user or written out: the display time, cut at 0.
    long toShownTime(long millis) const;
    /// A displayed time as media time: the offset taken off (below 0 when the display time lies
    /// before the offset).
    long toMediaTime(long millis) const;

    // --- word times -------------------------------------------------------------------------
    // A word's time is interpolated linearly, by character position, between the visible
    // timestamps before and after it; words before the first timestamp take 0, words after
    // the last take its time.

    /// The words of [from, to) (to −1: the end) with their times, in content order.
    static std::vector<WordTime> getWordTimes(const std::shared_ptr<Text>& text, int from, int to);
    /// The same from copies, for worker threads; from 0 and to 0 cover the whole content.
    static std::vector<WordTime> getWordTimes(int from, int to, const kastr& content,
                                              const TimestampList& timestamps);
    /// The time of the first word whose end is at or after the position; empty when none.
    static std::optional<int32_t> getTimeInMillis(int pos, const std::shared_ptr<Text>& text);
    /// Fewer than 5 words per visible timestamp; false without words or timestamps.
    bool isAutomaticTranscript() const;

    std::string toString() const override;

protected:
    Text(const kastr& title, const std::shared_ptr<Project>& project, uint64_t mask,
         DataItemType own);

private:
    void notifyTimestamps(const Range& range, EditMode mode);

    kastr title_;
    int32_t timeOffset_ = 0;
    TimestampList timestamps_;
    bool userEditing_ = true;
};

/// Mixin of the documents that belong to an AI dialog; they refer to it weakly.
class AIDialogReference {
public:
    virtual ~AIDialogReference() = default;
    std::shared_ptr<AIDialog> getDialog() const { return dialog_.lock(); }
    void setDialog(const std::weak_ptr<AIDialog>& dialog) { dialog_ = dialog; }

private:
    std::weak_ptr<AIDialog> dialog_;
};

/// The source passage of an AI dialog, as a text of its own.
class AIDialogOriginal : public Text, public AIDialogReference {
public:
    explicit AIDialogOriginal(const std::shared_ptr<Project>& project);
    AIDialogOriginal(const std::shared_ptr<Project>& project, const Document& source,
                     const Range& range);

    /// The reference line of the analysed passage: "Text excerpt from text <title>, <paragraphs>"
    /// with the source text's title and the paragraphs of the passage there, found through the
    /// anchor that links this copy to its source. When the source passage is gone, the deleted
    /// form with the reference the anchor keeps; without an anchor, the paragraphs of the range
    /// in this copy. Empty for the null range.
    kastr getReferenceString(const Range& range) const override;
};

/// The conversation of an AI dialog.
class AIDialogText : public Text, public AIDialogReference {
public:
    explicit AIDialogText(const std::shared_ptr<Project>& project);
};

/// The prompt the user is writing in an AI dialog (a plain document, never stored).
class AIDialogPrompt : public Document, public AIDialogReference {
public:
    explicit AIDialogPrompt(const std::shared_ptr<Project>& project);
};

/// The prompt text of an AI meta information.
class AIMetaInfoText : public Document {
public:
    explicit AIMetaInfoText(const std::shared_ptr<Project>& project);
    std::shared_ptr<AIMetaInfo> getAIMetaInfo() const { return metaInfo_.lock(); }
    void setAIMetaInfo(const std::weak_ptr<AIMetaInfo>& metaInfo) { metaInfo_ = metaInfo; }

private:
    std::weak_ptr<AIMetaInfo> metaInfo_;
};
