/*
 * Carries one document's content into another, either by nested commands or, in a snapshot
 * project, by writing to the target directly. The speakers go first, because the later range step
 * looks them up in persons_; then the text is placed, and the position where it starts is kept in
 * contentOffset_. Timestamps, styles, codings, ranges and comments are all shifted by that offset.
 * The first run collects the objects and commands it made in the member lists, and redoStuff puts
 * those same objects back instead of working them out again.
 */
#include "commands/FusionDocumentContentCommand.h"

#include "commands/CommandChain.h"
#include "commands/DocumentCommand.h"
#include "commands/FusionMemoCommand.h"
#include "commands/FusionUtils.h"
#include "commands/MetaInfoCommand.h"
#include "commands/PassageCommand.h"
#include "commands/PersonCommand.h"
#include "commands/ProjectMapping.h"
#include "commands/SnapshotCopy.h"
#include "commands/StylingCommand.h"
#include "commands/TimestampCommand.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/ModelLog.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <algorithm>
#include <set>
#include <tuple>

std::unique_ptr<FusionDocumentContentCommand>
FusionDocumentContentCommand::createFusionDocumentContentCommand(
    const std::shared_ptr<Document>& target, const std::shared_ptr<Document>& source,
    const std::shared_ptr<ProjectMapping>& mapping, const kastr& identificator) {
    // The constructor is private, so std::make_unique could not call it; new works here because
    // this is a member of the class.
    return std::unique_ptr<FusionDocumentContentCommand>(
        new FusionDocumentContentCommand(target, source, mapping, identificator));
}

std::unique_ptr<FusionDocumentContentCommand>
FusionDocumentContentCommand::createFusionDocumentContentCommand(
    const std::shared_ptr<Document>& target, const std::shared_ptr<Document>& source,
    const kastr& identificator) {
    return std::unique_ptr<FusionDocumentContentCommand>(
        new FusionDocumentContentCommand(target, source, nullptr, identificator));
}

FusionDocumentContentCommand::FusionDocumentContentCommand(
    const std::shared_ptr<Document>& target, const std::shared_ptr<Document>& source,
    const std::shared_ptr<ProjectMapping>& mapping, const kastr& identificator)
    : target_(target), source_(source), mapping_(mapping), identificator_(identificator) {
    // The project is taken from the target, the side that is written to, and it also decides the
    // snapshot mode. A null target gives a null project.
    setProject(target ? target->getProject() : nullptr);
}

FusionDocumentContentCommand::~FusionDocumentContentCommand() = default;

bool FusionDocumentContentCommand::snapshot() const {
    return SnapshotCopy::isSnapshot(getProject());
}

bool FusionDocumentContentCommand::hasSourceContent() const {
    // The order of the tests matters: the length is read only once the pointer is known to be set
    // and not the null document.
    return source_ && !isNullDocument(source_.get()) && source_->getContentLength() >= 1;
}

std::unique_ptr<Command> FusionDocumentContentCommand::doStuff() {
    if (runState_ == 2)
        return redoStuff();
    // Must run before the meta-information ranges, which translate speakers through the persons_
    // map filled here. It also runs for a source without text, so that speakers and media still
    // reach the target.
    doCopyPersons();
    doCopyMedia();
    if (hasSourceContent()) {
        // Everything below depends on this offset, so the text has to be in place first. If the
        // source text starts at 31 in the target, a coding at 5 in the source belongs at 36.
        contentOffset_ = copyContent();
        doCopyTimestamps(contentOffset_);
        copyStyles(contentOffset_);
        doCopyCodings(contentOffset_);
        doCopyMetaInfoRanges(contentOffset_);
        doCopyComments();
    } else {
        doCopyTimestamps(0);
    }
    runState_ = 2;
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> FusionDocumentContentCommand::undoStuff() {
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> FusionDocumentContentCommand::redoStuff() {
    doCopyMedia();
    if (hasSourceContent()) {
        // The returned position is not needed: the steps below use the contentOffset_ recorded by
        // the first run, and the codings and ranges put back already carry shifted positions.
        copyContent();
        copyStyles(contentOffset_);
        redoCopyCodings();
        redoCopyMetaInfoRanges();
        redoCopyPersons();
        redoCopyComments();
        doCopyTimestamps(contentOffset_);
    } else {
        doCopyTimestamps(0);
    }
    return std::make_unique<EmptyCommand>(getProject());
}

// The source counts as present only where it occurs exactly: a case-insensitive match would
// drop a source memo whose words differ from the target's in letter case only.
int FusionDocumentContentCommand::copyContent() {
    // With an empty target the text goes to position 0, which also suppresses the paragraph
    // separator.
    if (target_->isEmpty())
        return copyContent(0);
    // The first occurrence wins. With "abcdef" in the target and "cde" in the source, the result
    // is 2, nothing is inserted, and the passages are laid on the existing words.
    const auto found = target_->getContent().find(source_->getContent());
    if (found != kastr::npos)
        return static_cast<int>(found);
    return copyContent(target_->getContentLength());
}

// Inserts separator, origin line, memo description and source text in that order, moving position
// past each part, and returns where the source text itself begins. For a target of 10 characters
// and an origin line of 20, the separator goes to 10, the line to 11 and, without a description,
// the source text to 31.
int FusionDocumentContentCommand::copyContent(int position) {
    const bool direct = snapshot();
    const auto insert = [&](int at, const kastr& text, const std::vector<int>& starts) {
        if (direct)
            target_->insertTextWithParStarts(at, text, starts);
        else
            Command::execute(DocumentCommand::createInsertTextCommand(target_, at, text, starts));
    };
    if (position > 0) {
        // Paragraph starts are counted from the beginning of the inserted text, so 1 means that a
        // paragraph begins right after the separator.
        insert(position, kastr(1, u'\u2029'), {1});
        ++position;
    }
    if (!identificator_.empty()) {
        kastr line = Converter::wxstr2kastr(uiText("ORIGINATES_FROM"));
        // Replaces the two characters of the placeholder. A text without one is inserted
        // unchanged.
        if (const auto at = line.find(u"%s"); at != kastr::npos)
            line.replace(at, 2, identificator_);
        insert(position, line, {0});
        // The last character of the line stays out of the bold range, so a line of 20 characters
        // gets 19 bold ones. A line of one character would give an empty range and is left
        // unstyled.
        const int bold = static_cast<int>(line.size()) - 1;
        if (bold > 0) {
            if (direct)
                target_->getStyles().addStyle(Range(position, bold), STYLE_BOLD);
            else
                Command::execute(
                    StylingCommand::createAddCommand(target_, Range(position, bold), STYLE_BOLD));
        }
        position += static_cast<int>(line.size());
    }
    if (memoInfo_)
        position = addMemoInfo(position);
    insert(position, source_->getContent(), source_->getParaStarts());
    return position;
}

// Returns the position unchanged unless the source is a memo whose owner is still alive and is a
// comment with a name. Otherwise the name goes in as a paragraph of its own: a name of 4
// characters at position 11 inserts 5 characters, and the source text follows at 16.
int FusionDocumentContentCommand::addMemoInfo(int position) {
    auto memo = std::dynamic_pointer_cast<Memo>(source_);
    if (!memo)
        return position;
    auto comment = std::dynamic_pointer_cast<Comment>(memo->getOwner().lock());
    if (!comment)
        return position;
    const kastr info = comment->getName();
    if (info.empty())
        return position;
    target_->insertTextWithParStarts(position, info + u'\u2029',
                                     {static_cast<int>(info.size()) + 1});
    return position + static_cast<int>(info.size()) + 1;
}

void FusionDocumentContentCommand::copyStyles(int offset) {
    if (!snapshot()) {
        for (int kind : StyleList::styleTypes)
            for (Range range : source_->getStyles().getStyleRanges(kind)) {
                // The loop variable is a copy, so the shift leaves the source document's own style
                // ranges as they were.
                range.move(offset);
                Command::execute(
                    StylingCommand::createAddCommand(target_, range, static_cast<Style>(kind)));
            }
        return;
    }
    // One normalisation per style kind: adding range by range sorts the list each time.
    StyleList& styles = target_->getStyles();
    for (int kind : StyleList::styleTypes) {
        std::vector<Range> added = source_->getStyles().getStyleRanges(kind);
        if (added.empty())
            continue;
        // Starts from the ranges the target already has, including the bold of an origin line, so
        // that the list handed over below holds old and new ranges together.
        std::vector<Range> ranges = styles.getStyleRanges(kind);
        ranges.reserve(ranges.size() + added.size());
        for (Range range : added) {
            range.move(offset);
            ranges.push_back(range);
        }
        styles.setStyleRanges(kind, std::move(ranges));
    }
}

void FusionDocumentContentCommand::doCopyCodings(int offset) {
    // With no mapping, or one without codes, the codings keep the source's Code objects; a lookup
    // in such a mapping could find no counterpart.
    const bool translate = mapping_ && mapping_->hasCodes();
    if (!snapshot()) {
        // A coding is added as it is, like the reader keeps it, not merged with the codings of
        // its code that it overlaps; one that the target already holds (same code and range) is
        // not added twice.
        std::set<std::tuple<const Code*, int, int>> present;
        for (const auto& coding : PassageRegistry::getCodings(target_.get()))
            present.emplace(coding->getCode().get(), coding->getRange().getStart(),
                            coding->getRange().getLength());
        for (const auto& source : PassageRegistry::getCodings(source_.get())) {
            const auto code =
                translate ? mapping_->getMapping(source->getCode()) : source->getCode();
            if (!code) {
                // A code the run did not map: a coding of it would tie the target to the source.
                logModelWarning("Coding of a code without counterpart left out");
                continue;
            }
            Range range = source->getRange();
            range.move(offset);
            // The emplace both tests and records the key. A source coding at 5 with length 3 and
            // an offset of 31 gives the key (code, 36, 3). Because new keys join the set, two
            // source codings whose codes map to the same target code on the same range also yield
            // one coding.
            if (!present.emplace(code.get(), range.getStart(), range.getLength()).second)
                continue;
            auto coding = PassageRegistry::create(target_, range, code);
            SnapshotCopy::copyTimes(*source, *coding);
            Command::execute(PassageCommand::createInsertPassageOnlyCommand(coding, {}));
            // Keeps the object itself, since a redo inserts these codings again rather than making
            // new ones.
            codings_.push_back(coding);
        }
        return;
    }
    // A snapshot takes over each coding whose code has a counterpart, without the check for equal
    // ones. They are collected first and inserted with a single call at the end.
    const auto sources = PassageRegistry::getCodings(source_.get());
    codings_.reserve(codings_.size() + sources.size());
    for (const auto& source : sources) {
        std::shared_ptr<Code> code = source->getCode();
        if (translate)
            code = mapping_->getMapping(code);
        if (!code) {
            // A code the run did not copy: a coding of it would tie the copy to the source.
            logModelWarning("Coding of a code without copy left out");
            continue;
        }
        Range range = source->getRange();
        range.move(offset);
        auto coding = std::make_shared<Coding>(target_, range, code);
        SnapshotCopy::copyTimes(*source, *coding);
        codings_.push_back(coding);
    }
    PassageRegistry::bulkInsert(codings_);
}

void FusionDocumentContentCommand::doCopyMetaInfoRanges(int offset) {
    if (!snapshot()) {
        mergeMetaInfoRanges(offset);
        return;
    }
    const bool translate = mapping_ && mapping_->hasMetaInfos();
    for (const auto& source : PassageRegistry::getMetaInfoRanges(source_.get())) {
        std::shared_ptr<MetaInfo> metaInfo = source->getMetaInfo();
        if (translate)
            metaInfo = mapping_->getMapping(metaInfo);
        if (!metaInfo)
            continue; // meta information that is not part of the project (a live AI status)
        Range range = source->getRange();
        range.move(offset);
        auto copy = std::make_shared<MetaInfoRange>(target_, range, metaInfo);
        SnapshotCopy::copyTimes(*source, *copy);
        PassageRegistry::insert(copy, false);
        // An anchor refers to its two ranges by pointer, and the translated anchor may still name
        // the source's range. Whichever end matches is turned to the copy; the other end is
        // handled when its own range is copied.
        if (auto anchor = std::dynamic_pointer_cast<AnchorMetaInfo>(metaInfo)) {
            if (anchor->getSrcMetaInfoRange() == source)
                anchor->setSrcMetaInfoRange(copy);
            if (anchor->getDstMetaInfoRange() == source)
                anchor->setDstMetaInfoRange(copy);
        }
        metaInfoRanges_.push_back(copy);
    }
}

void FusionDocumentContentCommand::doCopyPersons() {
    if (!snapshot()) {
        mergePersons();
        return;
    }
    const auto project = getProject();
    for (const auto& source : PersonRegistry::getPersons(source_.get())) {
        // A snapshot never folds two speakers of one name into one.
        auto person = std::make_shared<Person>(source->getName(), target_, project);
        SnapshotCopy::copyTimes(*source, *person);
        PersonRegistry::insert(person, target_, -1, false);
        // The project file keeps the memos of speakers.
        if (source->hasMemos())
            SnapshotCopy::copyMemos(person, source->getMemos(Memoable::memosAndImpulses()), {},
                                    mapping_, project);
        // Remembers which copy stands for which source speaker; the loop below and the redo both
        // rely on it.
        persons_[source] = person;
    }
    if (persons_.empty())
        return;
    // Speaker meta information in the project may still point at a source speaker. Entries whose
    // person is a key of persons_ are switched to the copy, and the others are left alone.
    for (const auto& metaInfo : MetaInfoRegistry::registeredItems(project)) {
        auto speaker = std::dynamic_pointer_cast<PersonMetaInfo>(metaInfo);
        if (!speaker)
            continue;
        const auto it = persons_.find(speaker->getPerson());
        if (it != persons_.end())
            speaker->setPerson(it->second);
    }
}

void FusionDocumentContentCommand::doCopyTimestamps(int offset) {
    auto target = std::dynamic_pointer_cast<Text>(target_);
    if (!target)
        return;
    // Stays empty when the source has no text or is not a Text. The list is a copy, so shifting
    // its entries does not touch the source: with an offset of 31, a stamp at 12 lands on 43.
    Text::TimestampList stamps;
    auto source = std::dynamic_pointer_cast<Text>(source_);
    if (hasSourceContent() && source) {
        stamps = source->getTimestamps();
        for (auto& entry : stamps)
            entry.first += offset;
    }
    if (!snapshot()) {
        // The factory may return null, in which case there is nothing to execute.
        if (auto merge = TimestampCommand::createMergeUniqueCommand(target, stamps))
            Command::execute(std::move(merge));
        return;
    }
    if (!stamps.empty())
        target->bulkInsertTimestamps(stamps);
}

void FusionDocumentContentCommand::doCopyComments() {
    auto target = std::dynamic_pointer_cast<Text>(target_);
    if (!target)
        return;
    const auto comments = PassageRegistry::getComments(source_.get());
    if (comments.empty())
        return;
    if (!mapping_) {
        // The memo merge records its pairs in the mapping; without one the comments stay out.
        logModelWarning("Comments of a document merged without a mapping left out");
        return;
    }
    // Each comment gets a merge command of its own. The content offset has to be set before
    // executeAndKeep runs the command; the command is then kept so that a redo can replay it.
    for (const auto& comment : comments) {
        auto made =
            FusionMemoCommand::createFusionMemoCommand(target, comment, mapping_, identificator_);
        // The comment lands on the same words as the codings and styles.
        made->setContentOffset(contentOffset_);
        commentMerges_.push_back(FusionUtils::executeAndKeep(std::move(made)));
    }
}

// Only text documents carry media, so both sides must be Text. The redo calls this method again
// instead of using a record, because it reads what it needs from the source.
void FusionDocumentContentCommand::doCopyMedia() {
    auto target = std::dynamic_pointer_cast<Text>(target_);
    auto source = std::dynamic_pointer_cast<Text>(source_);
    if (!target || !source)
        return;
    if (!snapshot()) {
        // A source without media file keeps the target's link: dropping it would lose the
        // user's media file for nothing.
        if (source->getMediaFile().empty())
            return;
        Command::execute(DocumentCommand::createSetMediaCommand(target, source->getMediaFile()));
        // The offset belongs with the media file: without it the timestamps miss the media.
        if (target->getTimeOffset() != source->getTimeOffset())
            Command::execute(
                DocumentCommand::createSetTimeOffsetCommand(target, source->getTimeOffset()));
        return;
    }
    // In a snapshot the link is copied even when it is empty, so that the copy matches its source.
    target->setMediaFile(source->getMediaFile());
    // The offset belongs with the media file; the writer saves it.
    target->setTimeOffset(source->getTimeOffset());
}

// Inserts the recorded codings as they are. Their codes are already translated and their ranges
// shifted, so neither the mapping nor the offset is consulted.
void FusionDocumentContentCommand::redoCopyCodings() {
    if (snapshot()) {
        PassageRegistry::bulkInsert(codings_);
        return;
    }
    for (const auto& coding : codings_)
        Command::execute(PassageCommand::createInsertPassageOnlyCommand(coding, {}));
}

void FusionDocumentContentCommand::redoCopyMetaInfoRanges() const {
    if (!snapshot()) {
        // An index of -1 means that the entry is not registered. Testing this first keeps meta
        // information that is already in the project from being inserted twice.
        for (const auto& info : speakerInfos_)
            if (MetaInfoRegistry::getIndex(info.get()) == -1)
                Command::execute(MetaInfoCommand::createInsertMetaInfoCmd(info));
        for (const auto& range : metaInfoRanges_)
            Command::execute(PassageCommand::createInsertPassageCommand(range));
        // The steps must run in the order they were recorded, because each one was planned to
        // follow the ones before it, as when a range is shortened and its remainder is then
        // inserted.
        for (const auto& step : speakerSteps_) {
            switch (step.kind) {
            case SPEAKER_CHANGED:
                PassageCommand::executeModifyMetaInfoRange(step.range, step.newRange);
                break;
            case SPEAKER_INSERTED:
                Command::execute(PassageCommand::createInsertPassageCommand(step.range));
                break;
            default:
                Command::execute(PassageCommand::createDeletePassageCommand(step.range));
                break;
            }
        }
        return;
    }
    for (const auto& range : metaInfoRanges_)
        PassageRegistry::insert(range, false);
}

void FusionDocumentContentCommand::redoCopyPersons() {
    if (!snapshot()) {
        // The speakers come back before their memos, and the memos before the merges that fill
        // them with content. Each command runs as a copy so that the recorded one remains for
        // another redo.
        for (const auto& command : personCommands_)
            Command::execute(std::make_unique<PersonCommand>(*command));
        for (const auto& record : personMemos_)
            FusionUtils::restoreCreatedMemo(record, getProject());
        for (const auto& merge : personMemoMerges_)
            Command::execute(std::make_unique<FusionDocumentContentCommand>(*merge));
        return;
    }
    for (const auto& [source, person] : persons_)
        PersonRegistry::insert(person, target_, -1, false);
}

void FusionDocumentContentCommand::redoCopyComments() {
    // Execute consumes the command it is given, so a copy is passed and commentMerges_ stays
    // complete for later redos.
    for (const auto& merge : commentMerges_)
        Command::execute(std::unique_ptr<FusionMemoCommand>(new FusionMemoCommand(*merge)));
}

// Finds for each source speaker the first target speaker of exactly the same name, or creates one,
// and records the pair in persons_. Since the target's speakers are read anew each time, two
// source speakers both named "A" end up as one: the second finds the speaker created for the
// first.
void FusionDocumentContentCommand::mergePersons() {
    const auto project = getProject();
    for (const auto& source : PersonRegistry::getPersons(source_.get())) {
        std::shared_ptr<Person> found;
        for (const auto& person : PersonRegistry::getPersons(target_.get())) {
            if (person->getName() == source->getName()) {
                found = person;
                break;
            }
        }
        if (!found) {
            personCommands_.push_back(FusionUtils::executeAndKeep(
                PersonCommand::createNewPersonCommand(source->getName(), target_)));
            // The new speaker is fetched as the most recent one of the project, so nothing that
            // creates a speaker may come between the command and this call.
            found = PersonRegistry::getRecent(project);
        }
        // Without a target speaker no pair is recorded, and the memos of this source speaker are
        // skipped as well.
        if (!found)
            continue;
        persons_[source] = found;
        // The project file keeps the memos of speakers.
        if (source->hasMemos())
            FusionUtils::fusionMemos(found, source->getMemos(Memoable::memosAndImpulses()),
                                     found->getMemos(Memoable::memosAndImpulses()), mapping_,
                                     identificator_, personMemos_, personMemoMerges_);
        // Speaker meta information cloned from the source still names the source's person.
        for (const auto& metaInfo : MetaInfoRegistry::registeredItems(project)) {
            auto speaker = std::dynamic_pointer_cast<PersonMetaInfo>(metaInfo);
            if (speaker && speaker->getPerson() == source)
                speaker->setPerson(found);
        }
    }
}

void FusionDocumentContentCommand::mergeMetaInfoRanges(int offset) {
    const bool translate = mapping_ && mapping_->hasMetaInfos();
    for (const auto& source : PassageRegistry::getMetaInfoRanges(source_.get())) {
        Range range = source->getRange();
        range.move(offset);
        // Speaker ranges take their own path because they are fitted in among the speaker ranges
        // that the target already has. They are resolved through persons_, not through the
        // mapping.
        if (auto speaker = std::dynamic_pointer_cast<PersonMetaInfo>(source->getMetaInfo())) {
            std::shared_ptr<Person> person = speaker->getPerson();
            if (const auto it = persons_.find(person); it != persons_.end())
                person = it->second;
            // A speaker missing from persons_ keeps its own person, so this check is what stops a
            // range from naming someone who does not belong to the target document.
            if (!person || !PersonRegistry::hasPerson(target_.get(), person.get())) {
                logModelWarning("Speaker range of a speaker without counterpart left out");
                continue;
            }
            mergeSpeakerRange(*source, person, range);
            continue;
        }
        std::shared_ptr<MetaInfo> metaInfo = source->getMetaInfo();
        if (translate)
            metaInfo = mapping_->getMapping(metaInfo);
        if (!metaInfo) {
            // Never tie the target to meta information of the source project.
            logModelWarning("Range of meta information without counterpart left out");
            continue;
        }
        // May give no range; the source range is then passed over, with no times copied and
        // nothing recorded for the redo.
        auto made = PassageCommand::executeNewMetaInfoRange(metaInfo, target_, range);
        if (!made)
            continue;
        SnapshotCopy::copyTimes(*source, *made);
        if (auto anchor = std::dynamic_pointer_cast<AnchorMetaInfo>(made->getMetaInfo())) {
            if (anchor->getSrcMetaInfoRange() == source)
                anchor->setSrcMetaInfoRange(made);
            if (anchor->getDstMetaInfoRange() == source)
                anchor->setDstMetaInfoRange(made);
        }
        metaInfoRanges_.push_back(made);
    }
}

// Fits one speaker range into the target by carrying out a plan of changes, deletions and
// insertions. Each operation is noted in speakerSteps_ with the range objects involved, so that a
// redo repeats the steps without planning again.
void FusionDocumentContentCommand::mergeSpeakerRange(const MetaInfoRange& source,
                                                     const std::shared_ptr<Person>& person,
                                                     const Range& range) {
    // Lists the meta information registered before the plan runs. An entry that turns up later and
    // is not in this set was made by one of the operations.
    std::set<const MetaInfo*> knownInfos;
    for (const auto& info : MetaInfoRegistry::registeredItems(getProject()))
        knownInfos.insert(info.get());
    const auto plan = PassageCommand::planInsertPersonRange(person, target_, range, false);
    for (const auto& op : plan) {
        // Every operation gets its own chain and is executed at once, so that result is filled
        // before the step is recorded.
        CommandChain chain(getProject(), -1);
        std::shared_ptr<MetaInfoRange> result;
        PassageCommand::chainPersonRangeOp(chain, op, result, MergeIntent{});
        chain.execute();
        // The chain makes the speaker's meta information when the speaker has none yet; a
        // replay puts that one back before the ranges that use it.
        if (result && op.kind == PassageCommand::NEW_RANGE)
            if (const auto info = result->getMetaInfo();
                info &&
                std::find(speakerInfos_.begin(), speakerInfos_.end(), info) ==
                    speakerInfos_.end() &&
                !knownInfos.count(info.get()))
                speakerInfos_.push_back(info);
        SpeakerRangeStep step;
        // The plan's kind is stored as a plain number and the redo reads it as a SpeakerStepKind.
        // The values of the two enums therefore have to agree for deleted, changed and inserted
        // ranges.
        step.kind = op.kind;
        switch (op.kind) {
        case PassageCommand::MODIFY_RANGE:
            // A change needs both the existing range object and its new bounds, since the redo
            // applies those bounds to the same object.
            step.range = op.metaInfoRange;
            step.newRange = op.range;
            break;
        case PassageCommand::NEW_RANGE:
            step.range = result;
            // The new range of this speaker, not the remainder of a split range.
            if (result && !op.metaInfo)
                SnapshotCopy::copyTimes(source, *result);
            break;
        default:
            step.range = op.metaInfoRange;
            break;
        }
        // A step without a range object, such as an insertion that gave no result, is not
        // recorded, because the redo would have nothing to work on.
        if (step.range)
            speakerSteps_.push_back(step);
    }
}
