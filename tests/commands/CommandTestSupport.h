#pragma once

#include "commands/Command.h"
#include "commands/CommandEvent.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace cmdtest {

/// The "data" the test commands change: a list of values. Undo must give back exactly the
/// list before, redo exactly the list after.
using Data = std::vector<int>;

/// Every test command registers itself here while it lives, so tests can see which commands
/// the stack deleted (and AddressSanitizer sees every use after a deletion).
inline std::set<const Command*>& liveCommands() {
    static std::set<const Command*> live;
    return live;
}

inline bool isAlive(const Command* command) {
    return liveCommands().count(command) > 0;
}

class Tracked : public Command {
public:
    Tracked() { liveCommands().insert(this); }
    ~Tracked() override { liveCommands().erase(this); }
};

class PopValue;

/// Appends a value; `nested` runs inside doStuff after the change (typically executing nested
/// commands); `fail` throws after that.
class PushValue : public Tracked {
public:
    PushValue(Data& data, int value, const std::shared_ptr<Project>& project)
        : data_(data), value_(value) {
        setProject(project);
    }
    std::unique_ptr<Command> doStuff() override;

    std::function<void()> nested;
    bool fail = false;
    int runs = 0;
    std::vector<Command*> inverses;

private:
    Data& data_;
    int value_;
};

/// Removes the last occurrence of a value; the inverse of PushValue.
class PopValue : public Tracked {
public:
    PopValue(Data& data, int value, const std::shared_ptr<Project>& project)
        : data_(data), value_(value) {
        setProject(project);
    }
    std::unique_ptr<Command> doStuff() override {
        for (auto it = data_.rbegin(); it != data_.rend(); ++it) {
            if (*it == value_) {
                data_.erase(std::next(it).base());
                break;
            }
        }
        if (fail)
            throw std::runtime_error("pop failed");
        return std::make_unique<PushValue>(data_, value_, getProject());
    }
    bool fail = false;

private:
    Data& data_;
    int value_;
};

inline std::unique_ptr<Command> PushValue::doStuff() {
    ++runs;
    data_.push_back(value_);
    if (nested)
        nested();
    if (fail)
        throw std::runtime_error("push failed");
    auto inverse = std::make_unique<PopValue>(data_, value_, getProject());
    inverses.push_back(inverse.get());
    return inverse;
}

struct SeenCommandEvent {
    CommandEventType type;
    int context;
    const Command* command;
};

class RecordingCommandObserver : public CommandObserver {
public:
    void onCommandEvent(CommandEvent* event) override {
        events.push_back({event->getEventType(), event->getContext(), event->getCommand()});
        if (onEvent)
            onEvent(*event);
    }
    std::vector<CommandEventType> types() const {
        std::vector<CommandEventType> out;
        for (const auto& e : events)
            out.push_back(e.type);
        return out;
    }
    std::vector<SeenCommandEvent> events;
    std::function<void(CommandEvent&)> onEvent;
};

class RecordingStackObserver : public CommandStackObserver {
public:
    void onCommandStackEvent(CommandStackEvent* event) override {
        types.push_back(event->getEventType());
        stacks.push_back(event->getCommandStack());
    }
    int count(CommandStackEventType type) const {
        return static_cast<int>(std::count(types.begin(), types.end(), type));
    }
    std::vector<CommandStackEventType> types;
    std::vector<std::shared_ptr<CommandStack>> stacks;
};

/// A registered, active project with its stack, and observers that hear everything.
class CommandFixture : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        registrations += CommandRegistry::enregisterObserver(commandEvents, false);
        registrations += CommandRegistry::enregisterObserver(stackEvents, false);
    }
    void TearDown() override {
        CommandRegistry::deregisterObserver(commandEvents);
        CommandRegistry::deregisterObserver(stackEvents);
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    std::shared_ptr<CommandStack> stack() const {
        return CommandRegistry::findCommandStack(project).value_or(nullptr);
    }
    std::unique_ptr<PushValue> push(int value) {
        return std::make_unique<PushValue>(data, value, project);
    }
    /// A command that, when run, executes a nested push of `inner`.
    std::unique_ptr<PushValue> pushNesting(int value, int inner) {
        std::unique_ptr<PushValue> command = push(value);
        command->nested = [this, inner] { Command::execute(push(inner)); };
        return command;
    }

    std::shared_ptr<Project> project;
    Data data;
    RecordingCommandObserver commandEvents;
    RecordingStackObserver stackEvents;
    ObserverRegistrations registrations;
};

} // namespace cmdtest
