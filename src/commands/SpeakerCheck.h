#pragma once

#include "commands/CommandEvent.h"
#include "utils/ObserverRegistration.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Project;
class Text;

/// Checks the speakers of the texts of every project that commands changed
/// (`SpeakerLayout::check`): every executed, undone and redone command marks its project, and
/// `runPending` checks the texts of the marked projects. Call it once a user's step is over
/// (the program does at idle time in debug builds; tests after each step), since the commands
/// of one step may pass through states that the step's last command mends. A text's faults are
/// reported once, and again only when they change. GUI thread only.
class SpeakerCheck : public CommandObserver {
public:
    /// Receives the text and its faults (one sentence per line).
    using Report = std::function<void(const Text&, const std::string&)>;

    /// Observes the commands of every project while it lives.
    explicit SpeakerCheck(Report report);
    ~SpeakerCheck() override;
    SpeakerCheck(const SpeakerCheck&) = delete;
    SpeakerCheck& operator=(const SpeakerCheck&) = delete;

    void onCommandEvent(CommandEvent* event) override;

    /// Checks the texts of the projects marked since the last run; returns the number of texts
    /// whose faults were reported now.
    int runPending();

    /// The check of debug builds, which logs its findings as warnings, created on first use;
    /// null in release builds, where nothing is checked.
    static SpeakerCheck* debugInstance();

private:
    Report report_;
    std::vector<std::weak_ptr<Project>> pending_;
    std::map<int, std::string> reported_; ///< by text id: the faults reported last
    ObserverRegistration registration_;
};
