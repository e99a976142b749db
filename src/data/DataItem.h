#pragma once

#include <memory>
#include <string>

class HashCode;
class Project;

/// Base of every identifiable model object. Each object takes a fresh id from a process-wide
/// counter (starting at 1, never reused, also not by copies) and knows its project weakly.
/// Objects are held in shared pointers; `weak_from_this` gives their weak references.
///
/// Ids are unique for the run only and are never stored in files.
class DataItem : public std::enable_shared_from_this<DataItem> {
public:
    DataItem();
    explicit DataItem(const std::shared_ptr<Project>& project);
    /// A copy is a new object: it takes a new id and the same project.
    DataItem(const DataItem& other);
    DataItem& operator=(const DataItem& other);
    virtual ~DataItem();

    int getId() const { return id_; }

    virtual int hashCode() const;
    virtual std::string toString() const;
    virtual std::shared_ptr<Project> getProject() const { return project_.lock(); }
    virtual void setProject(const std::shared_ptr<Project>& project) { project_ = project; }

    /// The live item with the id, or null. GUI thread: the item may die right after the call
    /// on another thread's release.
    static DataItem* findById(int id);

private:
    void enregister();

    int id_;
    std::weak_ptr<Project> project_;
};

/// Adds a data item to a hash combination through the item's own `hashCode` (0 for null).
HashCode& addToHash(HashCode& hash, const DataItem* item);
