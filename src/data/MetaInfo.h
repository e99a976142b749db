#pragma once

#include "data/DataItem.h"
#include "data/DataItemType.h"
#include "data/LifeCycle.h"
#include "data/TypedObject.h"
#include "utils/Range.h"
#include "utils/kastr.h"

#include <memory>
#include <optional>
#include <string>

class AIMetaInfoText;
class Document;
class MetaInfoRange;
class Person;

/// Information attached to passages through `MetaInfoRange`s: a speaker, the AI model that
/// wrote an impulse, its status, or an anchor between two ranges.
class MetaInfo : public DataItem, public LifeCycle, public virtual TypedObject<MetaInfoType> {
public:
    explicit MetaInfo(const std::shared_ptr<Project>& project);
    /// Equal data of the same kind (after an exact-type comparison).
    virtual bool equals(const MetaInfo& other) const;
    /// A new meta information of the same kind with the same data.
    virtual std::shared_ptr<MetaInfo> clone() const;
    std::string toString() const override;
    /// What the meta information stands for, by which the registry finds it; null for kinds
    /// it is not looked up by.
    virtual const void* registryKey() const { return nullptr; }
};

/// The speaker of person ranges; equal when it refers to the same person object.
class PersonMetaInfo : public MetaInfo {
public:
    PersonMetaInfo(const std::shared_ptr<Person>& person, const std::shared_ptr<Project>& project);
    const std::shared_ptr<Person>& getPerson() const { return person_; }
    /// Also re-files a registered meta information under its new person.
    void setPerson(const std::shared_ptr<Person>& person);
    bool equals(const MetaInfo& other) const override;
    const void* registryKey() const override { return person_.get(); }
    std::shared_ptr<MetaInfo> clone() const override;

private:
    std::shared_ptr<Person> person_;
};

/// A language model as the online service describes it. The project file holds only the id,
/// name, model, interface version and temperature; the AI assistant reads the whole record from
/// the service's model list (and keeps its enumerations, services/ai/LLMFormat.h).
struct LLM {
    int id = 0;
    std::string name;
    std::string model;
    std::string apiVersion;
    /// Formatted "%.2f".
    std::string temperature;
    /// The type name as received ("DIALOG", "IMPULSE", "IMPULSE_SHORT", ...).
    // The fields below have initialisers, so the five-field initialisations of the project
    // reader and the tests stay complete.
    std::string type{};
    /// The category name as received; empty when absent or null.
    std::optional<std::string> category{};
    std::string status{};
    /// Never written into logs.
    std::string systemPrompt{};
    int connectTimeoutSeconds = 0;
    int slot = 0;
    /// The value of `LlmSuspensionStatus` (0: not suspended).
    int suspensionStatus = 0;
    /// The suspension text as received.
    std::string suspensionStatusRaw{};
};

/// The AI model that wrote an impulse, with the system prompt it ran with (a document of its
/// own). Equal when the model strings and the prompt contents are equal.
class AIMetaInfo : public MetaInfo {
public:
    AIMetaInfo(const std::shared_ptr<LLM>& llm, const std::shared_ptr<Project>& project);

    const std::string& getName() const { return name_; }
    int getLlmId() const { return llmId_; }
    const std::string& getModel() const { return model_; }
    const std::string& getApiVersion() const { return apiVersion_; }
    const std::string& getTemperature() const { return temperature_; }
    void setName(const std::string& v) { name_ = v; }
    void setLlmId(int v) { llmId_ = v; }
    void setModel(const std::string& v) { model_ = v; }
    void setApiVersion(const std::string& v) { apiVersion_ = v; }
    void setTemperature(const std::string& v) { temperature_ = v; }

    const std::shared_ptr<AIMetaInfoText>& getPromptText() const { return prompt_; }
    /// The label naming the source of AI output: the model identifier (the model's name when
    /// the identifier is empty), a blank and the UI text "AI_SYSTEM_PROMPT"; that text alone when
    /// both are empty.
    kastr getSourceLabel() const;
    void setPromptText(const std::shared_ptr<AIMetaInfoText>& prompt) { prompt_ = prompt; }

    bool equals(const MetaInfo& other) const override;
    /// The clone gets a new, empty prompt text in this one's project.
    std::shared_ptr<MetaInfo> clone() const override;

private:
    std::string name_;
    int llmId_ = 0;
    std::string model_;
    std::string apiVersion_;
    std::string temperature_;
    std::shared_ptr<AIMetaInfoText> prompt_;
};

/// Status of an AI answer; never written to the project file.
enum class AIStatus {
    UNKNOWN = 0,
    AI_ERROR = 1,
    PROCESSING_RESPONSE = 2,
    THINKING = 3,
    WAITING_FOR_RESPONSE = 4,
};

class AIStatusMetaInfo : public MetaInfo {
public:
    AIStatusMetaInfo(AIStatus status, const std::shared_ptr<Project>& project);
    AIStatus getStatus() const { return status_; }
    void setStatus(AIStatus status) { status_ = status; }
    bool equals(const MetaInfo& other) const override;
    std::shared_ptr<MetaInfo> clone() const override;

private:
    AIStatus status_;
};

/// A link between a source range and a destination range (both held weakly), with the
/// reference text of the source as it was when the anchor was made.
class AnchorMetaInfo : public MetaInfo {
public:
    AnchorMetaInfo(const kastr& initialRefString, const std::shared_ptr<Project>& project);
    /// An anchor whose initial reference is the document's reference line of the range
    /// (`Document::getReferenceString`); empty for a null document.
    AnchorMetaInfo(const Document* document, const Range& range,
                   const std::shared_ptr<Project>& project);

    const kastr& getInitialRefString() const { return initialRef_; }
    void setInitialRefString(const kastr& ref) { initialRef_ = ref; }
    std::shared_ptr<MetaInfoRange> getSrcMetaInfoRange() const { return src_.lock(); }
    std::shared_ptr<MetaInfoRange> getDstMetaInfoRange() const { return dst_.lock(); }
    void setSrcMetaInfoRange(const std::weak_ptr<MetaInfoRange>& r) { src_ = r; }
    void setDstMetaInfoRange(const std::weak_ptr<MetaInfoRange>& r) { dst_ = r; }

    /// The source range still exists, lies in that very document and has exactly that range.
    bool isFromSrc(const Document* document, const Range& range) const;
    bool isFromDst(const Document* document, const Range& range) const;

    bool equals(const MetaInfo& other) const override;
    std::shared_ptr<MetaInfo> clone() const override;

private:
    kastr initialRef_;
    std::weak_ptr<MetaInfoRange> src_;
    std::weak_ptr<MetaInfoRange> dst_;
};
