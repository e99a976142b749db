#pragma once

#include "data/DataItem.h"
#include "data/Groupable.h"
#include "data/LifeCycle.h"
#include "data/Memoable.h"
#include "utils/Range.h"

#include <memory>
#include <string>
#include <vector>

class AIDialogOriginal;
class AIDialogPrompt;
class AIDialogText;
class Document;
class Text;

/// A conversation with the AI assistant about a passage of a text: the copied passage (the
/// original), the conversation text, the prompt being written, the user's speaker name, the
/// dialog's id at the online service and the models to use. Its documents refer to it weakly
/// (`updateDialogReferences`).
class AIDialog : public DataItem, public Memoable, public Groupable, public LifeCycle {
public:
    /// A dialog with an empty original, dialog text and prompt.
    AIDialog(const kastr& name, const std::shared_ptr<Project>& project);
    /// A dialog whose original is a copy of the text's range.
    AIDialog(const kastr& name, const Document& text, const Range& range,
             const std::shared_ptr<Project>& project);

    kastr getName() const override { return name_; }
    /// Stores the name and, when it differs, signals MODIFIED.
    void setName(const kastr& name);

    const std::shared_ptr<AIDialogOriginal>& getOriginal() const { return original_; }
    void setOriginal(const std::shared_ptr<AIDialogOriginal>& original) { original_ = original; }
    const std::shared_ptr<AIDialogText>& getDialogText() const { return dialogText_; }
    void setDialogText(const std::shared_ptr<AIDialogText>& text) { dialogText_ = text; }
    const std::shared_ptr<AIDialogPrompt>& getUserPrompt() const { return prompt_; }
    /// Points the dialog's documents back to this dialog (call once it is held shared).
    void updateDialogReferences();

    const kastr& getUserName() const { return userName_; }
    /// Storing the same name does nothing; sends nothing.
    void setSpeakerName(const kastr& name);

    const std::string& getDlgId() const { return dlgId_; }
    void setDlgId(const std::string& id) { dlgId_ = id; }
    const std::vector<int>& getLLMsToUse() const { return llms_; }
    void setLLMsToUse(const std::vector<int>& llms) { llms_ = llms; }

    /// Whether the name is that of a language model recorded in an AI meta-information range
    /// of the dialog text.
    bool isLLM(const kastr& name) const;
    /// The dialog's original, dialog text or prompt with the id; null otherwise.
    std::shared_ptr<Document> findInternalDocumentById(int id) const;

    /// The plain text a new dialog made from the text's range would hold as its source: the
    /// range widened to whole speaker turns (`PersonRegistry::adjustRangeToPersons`); when it
    /// starts inside a speaker's turn rather than at its marker, "Name: " of that speaker as the
    /// preview prefix; then the plain content of the range, whose speaker markers are written
    /// as "Name: ". Empty for a null text or a range of length 0 or less.
    static kastr buildOriginalPreviewPlainContent(const std::shared_ptr<Text>& text,
                                                  const Range& range);
    static kastr buildOriginalPreviewPlainContent(const Text& text, const Range& range);

    void setProject(const std::shared_ptr<Project>& project) override;
    std::string toString() const override;

private:
    kastr name_;
    kastr userName_;
    std::string dlgId_;
    std::vector<int> llms_;
    std::shared_ptr<AIDialogOriginal> original_;
    std::shared_ptr<AIDialogText> dialogText_;
    std::shared_ptr<AIDialogPrompt> prompt_;
};
