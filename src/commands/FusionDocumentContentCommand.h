#pragma once

#include "commands/Command.h"
#include "commands/FusionUtils.h"
#include "utils/Range.h"
#include "utils/kastr.h"

#include <map>
#include <memory>
#include <vector>

class Coding;
class Document;
class FusionMemoCommand;
class MetaInfo;
class MetaInfoRange;
class Person;
class PersonCommand;
class ProjectMapping;

/// Carries the content of one document (the source, usually of another project) into one
/// document of the command's project (the target) as one undo step: the source's speakers,
/// media file, text, timestamps, styles, codings, meta-information ranges and comments. Codes
/// and meta information are translated through the mapping when it holds any.
///
/// When the target already contains the source text, nothing is inserted and the passages are
/// laid onto that occurrence; otherwise the text is appended after a paragraph separator and,
/// with an identificator, a bold origin line.
///
/// In a snapshot project (see `SnapshotCopy`) the target is filled directly: speakers are never
/// shared by name and every passage is copied as it is.
///
/// First execution changes data only through nested commands; later executions replay. The
/// inverse is always an `EmptyCommand`: undo runs the inverses the stack recorded for the
/// nested commands. GUI thread.
class FusionDocumentContentCommand : public Command {
public:
    /// Kind of a recorded change of a speaker range: deleted, changed to the recorded range,
    /// inserted.
    enum SpeakerStepKind { SPEAKER_DELETED = 0, SPEAKER_CHANGED = 1, SPEAKER_INSERTED = 2 };
    struct SpeakerRangeStep {
        int kind = SPEAKER_INSERTED;
        std::shared_ptr<MetaInfoRange> range;
        Range newRange;
    };
    using PersonMap = std::map<std::shared_ptr<Person>, std::shared_ptr<Person>,
                               std::owner_less<std::shared_ptr<Person>>>;

    static std::unique_ptr<FusionDocumentContentCommand> createFusionDocumentContentCommand(
        const std::shared_ptr<Document>& target, const std::shared_ptr<Document>& source,
        const std::shared_ptr<ProjectMapping>& mapping, const kastr& identificator);
    /// The same without a mapping: codings keep their codes, ranges their meta information.
    static std::unique_ptr<FusionDocumentContentCommand>
    createFusionDocumentContentCommand(const std::shared_ptr<Document>& target,
                                       const std::shared_ptr<Document>& source,
                                       const kastr& identificator);

    FusionDocumentContentCommand(const FusionDocumentContentCommand& other) = default;
    ~FusionDocumentContentCommand() override;

    /// Whether a comment's short description is put before the content of a memo source.
    void setMemoInfo(bool on) { memoInfo_ = on; }
    /// The source is set, is not the null document and has content.
    bool hasSourceContent() const;

    std::unique_ptr<Command> doStuff() override;
    std::unique_ptr<Command> undoStuff() override;
    std::unique_ptr<Command> redoStuff() override;

    /// Where the source content starts in the target (valid after the first execution).
    int getContentOffset() const { return contentOffset_; }
    const std::vector<std::shared_ptr<Coding>>& getCreatedCodings() const { return codings_; }

    // The steps, each with the content offset where it takes one.
    int copyContent();
    int copyContent(int position);
    int addMemoInfo(int position);
    void copyStyles(int offset);
    void doCopyCodings(int offset);
    void doCopyMetaInfoRanges(int offset);
    void doCopyPersons();
    void doCopyTimestamps(int offset);
    void doCopyComments();
    void doCopyMedia();
    void redoCopyCodings();
    void redoCopyMetaInfoRanges() const;
    void redoCopyPersons();
    void redoCopyComments();

private:
    FusionDocumentContentCommand(const std::shared_ptr<Document>& target,
                                 const std::shared_ptr<Document>& source,
                                 const std::shared_ptr<ProjectMapping>& mapping,
                                 const kastr& identificator);
    bool snapshot() const;
    void mergePersons();
    void mergeMetaInfoRanges(int offset);
    void mergeSpeakerRange(const MetaInfoRange& source, const std::shared_ptr<Person>& person,
                           const Range& range);
    int snapshotCopyContent();

    std::shared_ptr<Document> target_;
    std::shared_ptr<Document> source_;
    std::shared_ptr<ProjectMapping> mapping_;
    bool memoInfo_ = false;
    kastr identificator_;
    std::vector<std::shared_ptr<Coding>> codings_;
    std::vector<std::shared_ptr<MetaInfoRange>> metaInfoRanges_;
    std::vector<SpeakerRangeStep> speakerSteps_;
    /// Speaker meta information made by the speaker-range steps.
    std::vector<std::shared_ptr<MetaInfo>> speakerInfos_;
    std::vector<std::shared_ptr<FusionMemoCommand>> commentMerges_;
    std::vector<std::shared_ptr<PersonCommand>> personCommands_;
    /// The memos of the target speakers that received the source speakers' memos.
    std::vector<FusionUtils::CreatedMemo> personMemos_;
    std::vector<std::shared_ptr<FusionDocumentContentCommand>> personMemoMerges_;
    PersonMap persons_;
    int contentOffset_ = 0;
    int runState_ = 0;
};
