/*
 * Keeps one process-wide store of codes, listed per project, and tells observers when a code is
 * created, changed or removed. Changes of the lists take the store's mutex exclusively, while
 * lookups take it shared and return copies or shared pointers. The notices are sent with the mutex
 * released, so a hook can call back into the registry. A code is filed under the project it has at
 * insertion and looked up under the one it has at that moment, so the two must agree for it to be
 * found.
 */
#include "data/CodeRegistry.h"

#include "data/Code.h"
#include "data/CodeRegistryObserver.h"
#include "data/ObserverList.h"
#include "data/Project.h"
#include "data/ProjectKeyedRegistries.h"
#include "data/UniqueTitle.h"
#include "utils/Converter.h"

#include <algorithm>
#include <map>
#include <shared_mutex>

namespace {

/// The codes of every project, the code used last and the observers, behind one lock.
struct CodeStore {
    std::shared_mutex mutex;
    std::map<const Project*, std::vector<std::shared_ptr<Code>>> codes;
    std::weak_ptr<Code> recent;
    ObserverList<CodeRegistryObserver> observers;
};

// The store is created on first use and never destroyed, so it can still be reached while other
// static objects are torn down. The function handed to ProjectKeyedRegistries answers whether a
// project still has listed codes. It calls codeStore itself and must therefore not run before this
// initialisation has finished.
CodeStore& codeStore() {
    static CodeStore* s = [] {
        ProjectKeyedRegistries::add("code", [](const Project* project) {
            std::shared_lock lock(codeStore().mutex);
            auto it = codeStore().codes.find(project);
            return it != codeStore().codes.end() && !it->second.empty();
        });
        return new CodeStore;
    }();
    return *s;
}

} // namespace

std::shared_ptr<Code> CodeRegistry::create(const std::shared_ptr<Code>& parent, const kastr& name,
                                           int index, bool notify) {
    std::shared_ptr<Project> project = parent ? parent->getProject() : nullptr;
    auto code = std::make_shared<Code>(name, project);
    insert(code);
    if (parent) {
        // Both directions of the link are set before any notice goes out, so an observer of the
        // creation already finds the code in its place in the tree.
        code->setParent(parent);
        parent->addChild(code, index);
    }
    if (notify) {
        createNotification(code.get());
        if (parent)
            updateNotification(parent.get(), Code::CHILDREN);
    }
    return code;
}

void CodeRegistry::create(const std::string& nameUtf8, const std::shared_ptr<Project>& project,
                          bool notify) {
    auto code = std::make_shared<Code>(Converter::str2kastr(nameUtf8), project);
    insert(code);
    if (notify)
        createNotification(code.get());
}

void CodeRegistry::insert(const std::shared_ptr<Code>& code) {
    if (!code)
        return;
    std::unique_lock lock(codeStore().mutex);
    // The index operator starts the project's list with its first code. The recent code is held
    // weakly and is not kept alive by being remembered.
    codeStore().codes[code->getProject().get()].push_back(code);
    codeStore().recent = code;
}

void CodeRegistry::remove(const std::shared_ptr<Code>& code) {
    if (!isRegistered(code.get()))
        return;
    if (auto parent = code->getParent()) {
        // A removed parent has let its children go, yet they still point to it. Such a child is
        // not found in the parent's list, the result is −1, and no children notice is sent.
        if (parent->eraseChild(code.get()) >= 0)
            updateNotification(parent.get(), Code::CHILDREN);
    }
    // Children are only detached here and stay registered. Each one goes singly with its own
    // notice, three children giving three, so observers see a list that matches the notice. The
    // first child is fetched anew each turn because the rest move up.
    while (code->hasChildren()) {
        code->eraseChild(code->getChild(0).get());
        updateNotification(code.get(), Code::CHILDREN);
    }
    // Held for the rest of the removal, so that both notices and the lookup use the same project
    // even if a hook lets go of it.
    std::shared_ptr<Project> project = code->getProject();
    codeStore().observers.notify(project.get(),
                                 [&](CodeRegistryObserver& o) { o.beforeDeleteCode(code.get()); });
    {
        std::unique_lock lock(codeStore().mutex);
        // Searched only now, under the lock: the hooks above ran without it and may have changed
        // the list or removed its entry.
        auto it = codeStore().codes.find(project.get());
        if (it != codeStore().codes.end()) {
            auto& list = it->second;
            // A code is registered once; the project's last code (as `clear` removes them)
            // goes without a walk over the list.
            if (!list.empty() && list.back() == code)
                list.pop_back();
            else
                list.erase(std::remove(list.begin(), list.end(), code), list.end());
            // An emptied list takes its key along, so no entry stays behind for a project that may
            // soon be gone. The reference to the list is invalid after this.
            if (list.empty())
                codeStore().codes.erase(it);
        }
    }
    const void* former = code.get();
    codeStore().observers.notify(project.get(),
                                 [&](CodeRegistryObserver& o) { o.afterDeleteCode(former); });
}

std::shared_ptr<Code> CodeRegistry::getRecent() {
    std::shared_lock lock(codeStore().mutex);
    // Empty before the first insertion and once nobody owns the code any more.
    return codeStore().recent.lock();
}

std::shared_ptr<Code> CodeRegistry::getCode(const Code* code) {
    if (!code)
        return getNullCode();
    std::shared_lock lock(codeStore().mutex);
    // Reads the project from the code, so the pointer must lead to a living object, registered or
    // not.
    auto it = codeStore().codes.find(code->getProject().get());
    if (it == codeStore().codes.end())
        return nullptr;
    // From the newest: the codes a load or an undo has just added, and the last of the list
    // that `clear` removes first, are found at once.
    for (auto c = it->second.rbegin(); c != it->second.rend(); ++c)
        if (c->get() == code)
            return *c;
    return nullptr;
}

std::shared_ptr<Code> CodeRegistry::getNullCode() {
    static const std::shared_ptr<Code> nullCode = std::make_shared<NullCode>();
    return nullCode;
}

bool CodeRegistry::isRegistered(const Code* code) {
    // The null test has to come first, because getCode answers a null pointer with the null code,
    // which would then pass as registered.
    return code && getCode(code) != nullptr;
}

std::vector<std::shared_ptr<Code>> CodeRegistry::getCodes(const std::shared_ptr<Project>& project) {
    std::shared_lock lock(codeStore().mutex);
    auto it = codeStore().codes.find(project.get());
    // The copy is made before the lock is released, so the caller can go through it while the
    // registry changes.
    return it == codeStore().codes.end() ? std::vector<std::shared_ptr<Code>>{} : it->second;
}

void CodeRegistry::clear(const std::shared_ptr<Project>& project) {
    // Works on a copy, as remove shortens the real list. Going from the newest lets both the
    // search and the removal hit the end of the list at once. A code that a hook has already
    // removed is passed over by the test in remove.
    auto codes = getCodes(project);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        remove(*it);
}

void CodeRegistry::createNotification(Code* code) {
    if (!code)
        return;
    auto project = code->getProject();
    codeStore().observers.notify(project.get(),
                                 [&](CodeRegistryObserver& o) { o.afterCreateCode(code); });
}

void CodeRegistry::updateNotification(Code* code, int property) {
    if (!code)
        return;
    auto project = code->getProject();
    codeStore().observers.notify(project.get(), [&](CodeRegistryObserver& o) {
        o.afterUpdateCode(code, static_cast<Code::Property>(property));
    });
}

kastr CodeRegistry::testTitle(const kastr& name, const Code* parent) {
    if (!parent)
        return name;
    // Goes through the virtual getName, so a child with a name made up from the UI texts is
    // compared by the name it shows.
    return uniqueTitle(name, parent->getChildren(), [](const auto& c) { return c->getName(); });
}

ObserverRegistration CodeRegistry::enregisterObserver(CodeRegistryObserver* observer,
                                                      bool activeOnly) {
    return codeStore().observers.add(observer, Subscription(activeOnly));
}

ObserverRegistration CodeRegistry::enregisterObserver(CodeRegistryObserver* observer,
                                                      const Subscription& subscription) {
    return codeStore().observers.add(observer, subscription);
}

void CodeRegistry::deregisterObserver(CodeRegistryObserver* observer) {
    codeStore().observers.remove(observer);
}
