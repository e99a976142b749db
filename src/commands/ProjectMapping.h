#pragma once

#include <map>
#include <memory>
#include <vector>

class AIDialog;
class Code;
class Document;
class Group;
class Memo;
class MetaInfo;
class Text;

/// Which object of a target project stands for each object of a source project while one
/// project is copied or merged into another (a snapshot, a project merge). Every step of the
/// run records the pairs it creates or finds; later steps read them to re-attach what they copy.
///
/// Keys are ordered by owner, so a text or memo is found in the document map through a pointer
/// of its own type. Each source has at most one target; adding a pair again replaces the
/// target. The maps hold their objects alive as long as the mapping lives. Pairs are never
/// removed. Shared by pointer among the commands of one run; GUI thread.
class ProjectMapping {
public:
    template <class T>
    using Map =
        std::map<std::shared_ptr<T>, std::shared_ptr<T>, std::owner_less<std::shared_ptr<T>>>;
    using MetaInfoMap = Map<MetaInfo>;
    using CodeMap = Map<Code>;
    using DocumentMap = Map<Document>;
    using GroupMap = Map<Group>;
    using AIDialogMap = Map<AIDialog>;
    using TextMap = Map<Text>;

    void addMapping(const std::shared_ptr<MetaInfo>& source,
                    const std::shared_ptr<MetaInfo>& target);
    void addMapping(const std::shared_ptr<Code>& source, const std::shared_ptr<Code>& target);
    void addMapping(const std::shared_ptr<Document>& source,
                    const std::shared_ptr<Document>& target);
    void addMapping(const std::shared_ptr<Group>& source, const std::shared_ptr<Group>& target);
    void addMapping(const std::shared_ptr<AIDialog>& source,
                    const std::shared_ptr<AIDialog>& target);

    // Each lookup gives an empty pointer for a source without a pair; none throws.
    std::shared_ptr<Code> getMapping(const std::shared_ptr<Code>& source) const;
    std::shared_ptr<AIDialog> getMapping(const std::shared_ptr<AIDialog>& source) const;
    std::shared_ptr<Document> getMapping(const std::shared_ptr<Document>& source) const;
    std::shared_ptr<Group> getMapping(const std::shared_ptr<Group>& source) const;
    std::shared_ptr<MetaInfo> getMapping(const std::shared_ptr<MetaInfo>& source) const;
    /// Through the document map; empty when the target is no text.
    std::shared_ptr<Text> getMapping(const std::shared_ptr<Text>& source) const;
    /// One entry per input entry, in input order (empty pointers included).
    std::vector<std::shared_ptr<Code>>
    getMapping(const std::vector<std::shared_ptr<Code>>& sources) const;
    std::vector<std::shared_ptr<Text>>
    getMapping(const std::vector<std::shared_ptr<Text>>& sources) const;
    std::vector<std::shared_ptr<Group>>
    getMapping(const std::vector<std::shared_ptr<Group>>& sources) const;
    /// Through the document map; an entry whose target is no memo is empty.
    std::vector<std::shared_ptr<Memo>>
    getMapping(const std::vector<std::shared_ptr<Memo>>& sources) const;

    MetaInfoMap& getMetaInfoMapping() { return metaInfos_; }
    CodeMap& getCodeMapping() { return codes_; }
    void setCodeMapping(const CodeMap& codes) { codes_ = codes; }
    /// A new map of the document pairs whose source is exactly a text (not a memo, prompt text
    /// or AI dialog document) and whose target is a text.
    TextMap getTextMapping() const;

    bool hasCodes() const { return !codes_.empty(); }
    bool hasMetaInfos() const { return !metaInfos_.empty(); }
    bool hasDocuments() const { return !documents_.empty(); }

private:
    MetaInfoMap metaInfos_;
    CodeMap codes_;
    DocumentMap documents_;
    GroupMap groups_;
    AIDialogMap dialogs_;
};
