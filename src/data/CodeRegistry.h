#pragma once

#include "data/Subscription.h"
#include "utils/ObserverRegistration.h"
#include "utils/kastr.h"

#include <memory>
#include <string>
#include <vector>

class Code;
class CodeRegistryObserver;
class Project;

/// The codes of every project, per project in insertion order, and the most recent code of
/// any project. Process-wide; mutations on the GUI thread, getters (copies) on any thread.
class CodeRegistry {
public:
    /// A new code under the parent (in the parent's project), appended to the project's list,
    /// made recent and inserted into the parent's children at the index (`Code::addChild`);
    /// with notify, the creation notice and a children notice for the parent.
    static std::shared_ptr<Code> create(const std::shared_ptr<Code>& parent, const kastr& name,
                                        int index = -1, bool notify = true);
    /// A new code without parent in the project (the name in UTF-8), listed and made recent;
    /// read it with `getRecent`.
    static void create(const std::string& nameUtf8, const std::shared_ptr<Project>& project,
                       bool notify = true);
    /// Appends the code to its project's list and makes it recent; no notice and no test for a
    /// second entry (callers test first).
    static void insert(const std::shared_ptr<Code>& code);
    /// For a listed code: out of its parent's children (children notice for the parent), its
    /// children taken out likewise (always the current first one), `beforeDeleteCode`,
    /// removal, `afterDeleteCode`. The code keeps its reference to its former parent. An
    /// unlisted code is left alone.
    static void remove(const std::shared_ptr<Code>& code);

    static std::shared_ptr<Code> getRecent();
    /// Null pointer: the null code; a listed code: its shared pointer; otherwise empty.
    static std::shared_ptr<Code> getCode(const Code* code);
    static std::shared_ptr<Code> getNullCode();
    static bool isRegistered(const Code* code);
    /// The project's listed codes in insertion order.
    static std::vector<std::shared_ptr<Code>> getCodes(const std::shared_ptr<Project>& project);
    /// Removes all codes of the project (with their notices).
    static void clear(const std::shared_ptr<Project>& project);

    static void createNotification(Code* code);
    static void updateNotification(Code* code, int property);

    /// After a code merge: the merged code holds first the `count` children taken over from the
    /// first code, then those of the second. Each child of the second that has the exact name
    /// (case counts) of a child of the first is merged with the first such child by a nested
    /// code merge command (recursively). Defined in the command layer.
    static void mergeAddedCodes(int count, const std::shared_ptr<Code>& merged);

    /// The name itself when no child of the parent has it, else name + "_" + the first free n.
    static kastr testTitle(const kastr& name, const Code* parent);

    /// Registers the observer (true: active projects only); it stays registered while the
    /// returned registration lives (keep it as a member) or until `deregisterObserver`.
    [[nodiscard]] static ObserverRegistration enregisterObserver(CodeRegistryObserver* observer,
                                                                 bool activeOnly);
    [[nodiscard]] static ObserverRegistration enregisterObserver(CodeRegistryObserver* observer,
                                                                 const Subscription& subscription);
    static void deregisterObserver(CodeRegistryObserver* observer);
};
