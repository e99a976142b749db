#pragma once

#include "data/DataItem.h"
#include "data/LifeCycle.h"
#include "data/Memoable.h"

#include <memory>

class Document;

/// A speaker of a document: a name, the document (held weakly) and the project.
class Person : public DataItem, public Memoable, public LifeCycle {
public:
    Person(const kastr& name, const std::shared_ptr<Document>& document,
           const std::shared_ptr<Project>& project);

    kastr getName() const override { return name_; }
    /// Replaces the name and stamps the modification time; sends nothing.
    void setName(const kastr& name);
    std::weak_ptr<Document> getParent() const { return parent_; }
    void setParent(const std::weak_ptr<Document>& parent) { parent_ = parent; }
    /// The document, null when it no longer exists.
    std::shared_ptr<Document> getLockedParent() const { return parent_.lock(); }

    std::string toString() const override;

private:
    kastr name_;
    std::weak_ptr<Document> parent_;
};
