#pragma once

#include "utils/kastr.h"

#include <filesystem>
#include <memory>
#include <string>

class DataItem;
class Document;
class Project;
class Text;

class XmlElement;

/// Base of the readers that turn a project file into a filled `Project` (the program's own
/// format and the exchange format share it). A loader reads one file once and is then
/// destroyed.
///
/// The project is in state `LOADING` from construction on, so the registries send no notices
/// for it while it fills. `loadProject` either succeeds, or fails and leaves nothing behind: on
/// any failure (an unreadable or invalid file, a value that does not convert, an exception of
/// any kind) the project with everything read so far is removed from every registry, and
/// `getProject` is empty afterwards. A loader never makes its project active; callers do that
/// after a successful load. GUI thread.
class ProjectLoader {
public:
    /// Puts the project (when not null) into state `LOADING`.
    explicit ProjectLoader(std::shared_ptr<Project> project);
    virtual ~ProjectLoader();
    ProjectLoader(const ProjectLoader&) = delete;
    ProjectLoader& operator=(const ProjectLoader&) = delete;

    /// Reads the file into the project; false when it could not be read (see the class).
    virtual bool loadProject(const std::filesystem::path& path) = 0;

    /// The project being filled; empty after a failed load.
    std::shared_ptr<Project> getProject() const { return project_; }
    /// The stem of the file name, set by `loadProject`.
    kastr getProjectName() const { return projectName_; }
    /// One line saying why the last load failed; empty after a successful one.
    const std::string& getLastError() const { return lastError_; }

    /// Whether the element's qualified name (prefix, ":", local name) is exactly `name`.
    static bool isTagType(const char* name, const XmlElement* element);

protected:
    virtual void loadCodes() {}
    virtual void loadTexts() {}
    virtual void loadGroups() {}
    virtual void loadComment(const std::shared_ptr<DataItem>&) {}
    virtual void loadMemos(const std::shared_ptr<Text>&) {}
    virtual void loadCodings(const std::shared_ptr<Document>&) {}
    virtual void loadAllMemosMemo() {}

    /// Removes the project and everything read into it from every registry and forgets it.
    void discardProject();

    kastr projectName_;
    std::string lastError_;

private:
    std::shared_ptr<Project> project_;
};
