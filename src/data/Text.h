#pragma once

#include "data/Document.h"
#include "data/Groupable.h"
#include "data/Memoable.h"

#include <boost/regex/icu.hpp>

#include <cstdint>
#include <memory>

class AIDialog;
class AIMetaInfo;
class Person;

/// A text of the project: a document with a title, a media file (a path; empty for none) and
/// a time offset in milliseconds (may be negative). Its setters send nothing; the document
/// commands send the change notices.
class Text : public Document, public Memoable, public Groupable {
public:
    Text(const kastr& title, const std::shared_ptr<Project>& project);
    /// A text holding a copy of the source's range.
    Text(const kastr& title, const std::shared_ptr<Project>& project, const Document& source,
         const Range& range);

    int getDocType() const override { return 1; }
    kastr getName() const override { return title_; }
    void setTitle(const kastr& title) { title_ = title; }

    const kastr& getMediaFile() const { return mediaFile_; }
    void setMediaFile(const kastr& path) { mediaFile_ = path; }
    int32_t getTimeOffset() const { return timeOffset_; }
    void setTimeOffset(int32_t ms) { timeOffset_ = ms; }

    /// The pattern of a speaker label of the person at a paragraph start: "(^|" U+2029 ")("
    /// the name with its metacharacters escaped ")" ":" and, with the flag, " ?". "^" matches
    /// at the content start and after line separators; matched offsets are UTF-16 positions.
    static boost::u32regex createPersonRegex(const Person& person, bool withBlank);

    bool allowsUserPersonEditing() const override { return true; }
    bool allowsUserAIImpulseCreation() const override { return true; }
    bool allowsUserAIDialogCreation() const override { return true; }
    bool allowsMemoCreation() const override { return true; }
    bool allowsPlayback() const override { return true; }

    std::string toString() const override;

protected:
    Text(const kastr& title, const std::shared_ptr<Project>& project, uint64_t mask,
         DataItemType own);

private:
    kastr title_;
    kastr mediaFile_;
    int32_t timeOffset_ = 0;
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
