/*
 * Collects the projects that commands touched and checks their texts later, in one go. The
 * observer callback only marks a project; `runPending` does the work and compares each text's
 * faults with those last reported, so an unchanged fault is not repeated.
 */
#include "commands/SpeakerCheck.h"

#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/SpeakerLayout.h"
#include "data/Text.h"
#include "utils/Converter.h"

#include <wx/log.h>

#include <algorithm>

// The registration is the last member, so it is destroyed first and no event arrives while the
// other members are going away.
SpeakerCheck::SpeakerCheck(Report report)
    : report_(std::move(report)), registration_(CommandRegistry::enregisterObserver(*this, false)) {
}

SpeakerCheck::~SpeakerCheck() = default;

void SpeakerCheck::onCommandEvent(CommandEvent* event) {
    switch (event->getEventType()) {
    case CommandEventType::AFTER_EXECUTE:
    case CommandEventType::UNDONE:
    case CommandEventType::REDONE:
        break;
    default:
        return;
    }
    const Command* command = event->getCommand();
    const std::shared_ptr<Project> project = command ? command->getProject() : nullptr;
    if (!project)
        return;
    const bool known = std::any_of(pending_.begin(), pending_.end(),
                                   [&project](const auto& p) { return p.lock() == project; });
    // Held weakly, so a mark does not keep a closed project alive; `runPending` skips those that
    // are gone.
    if (!known)
        pending_.push_back(project);
}

int SpeakerCheck::runPending() {
    // The list is emptied before the checks, so a project marked while they run waits for the next
    // call.
    const std::vector<std::weak_ptr<Project>> pending = std::move(pending_);
    pending_.clear();
    int reported = 0;
    for (const std::weak_ptr<Project>& weak : pending) {
        const std::shared_ptr<Project> project = weak.lock();
        if (!project)
            continue;
        for (const std::shared_ptr<Text>& text : DocumentRegistry::getAllTexts(project)) {
            const std::string faults = SpeakerLayout::check(*text);
            const auto last = reported_.find(text->getId());
            // A mended text loses its entry, so the same fault coming back is news: faults X, X,
            // none, X in four runs are reported in the first and the fourth.
            if (faults.empty()) {
                if (last != reported_.end())
                    reported_.erase(last);
                continue;
            }
            if (last != reported_.end() && last->second == faults)
                continue;
            reported_[text->getId()] = faults;
            if (report_)
                report_(*text, faults);
            ++reported;
        }
    }
    return reported;
}

SpeakerCheck* SpeakerCheck::debugInstance() {
#ifdef NDEBUG
    return nullptr;
#else
    static SpeakerCheck check([](const Text& text, const std::string& faults) {
        wxLogWarning("The speakers of the text '%s' are out of order after an edit:\n%s",
                     Converter::kastr2wxstr(text.getName()), wxString::FromUTF8(faults));
    });
    return &check;
#endif
}
