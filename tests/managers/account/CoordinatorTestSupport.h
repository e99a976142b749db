#pragma once

// Driving the account coordinator's flows through their real dialogs: a script of steps, each
// run on the next dialog that shows (checked every 10 ms), with real keys and clicks.

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/MessageDlg.h"
#include "dialogs/account/RynWaitDlg.h"

#include "common/dialog_watchdog.h"
#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace coordtest {

/// One expected dialog and what the user does in it; the action ends by closing it.
struct Step {
    std::string name;
    std::function<bool(KaDialogBase*)> matches;
    std::function<void(KaDialogBase*)> act;
};

/// A step for a dialog of type T.
template <class T> Step on(std::string name, std::function<void(T*)> act) {
    return Step{std::move(name), [](KaDialogBase* d) { return dynamic_cast<T*>(d) != nullptr; },
                [act = std::move(act)](KaDialogBase* d) { act(dynamic_cast<T*>(d)); }};
}

/// The texts of a message box's labels, one string joined by line feeds.
inline std::string textsOf(MessageDlg* box) {
    std::string out;
    for (KaExtendedLabel* label : box->getTextLabels()) {
        if (!out.empty())
            out += "\n";
        out += label->getLabelText().utf8_string();
    }
    return out;
}

/// Runs its steps on the dialogs as they show, in order. A dialog that shows when no step
/// expects it (or another step is next) is recorded and closed, so that the flow cannot hang;
/// the wait for an account operation is left to close by itself unless the next step is for it.
class DialogScript : public wxTimer {
public:
    DialogScript() { Start(10); }
    ~DialogScript() override { Stop(); }

    /// The steps of the next flow (the record of the last one is kept).
    void expect(std::vector<Step> nextSteps) {
        steps = std::move(nextSteps);
        next = 0;
        done.clear();
    }

    void Notify() override {
        if (busy)
            return;
        KaDialogBase* shown = nextShown();
        if (shown == nullptr)
            return;
        if (next >= steps.size()) {
            unexpected.push_back(std::string("after the last step: ") + typeid(*shown).name());
            shown->close(-97);
            return;
        }
        Step& step = steps[next];
        if (!step.matches(shown)) {
            unexpected.push_back(step.name + ": got " + typeid(*shown).name());
            shown->close(-97);
            return;
        }
        ++next;
        done.push_back(step.name);
        busy = true;
        acted = shown->getDialogWindow();
        step.act(shown);
        busy = false;
    }

    bool finished() const { return next == steps.size() && !busy; }

    /// A dialog that stays open beside the flows (the preference dialog they start from): the
    /// script never acts on it. Not owned.
    void keepOpen(wxWindow* window) { keptOpen.emplace_back(window); }

    std::vector<std::string> done;
    std::vector<std::string> unexpected;

private:
    /// A shown dialog other than the one acted on last; a message box first (it opens over a
    /// dialog that stays shown).
    KaDialogBase* nextShown() const {
        KaDialogBase* found = nullptr;
        for (KaDialogBase* dialog : KaDialogBase::getOpenDialogs()) {
            wxWindow* window = dialog->getDialogWindow();
            if (window == nullptr || !window->IsShown() || window == acted.get() ||
                isKeptOpen(window))
                continue;
            // The wait for the service closes by itself: a step only when one expects it.
            if (dynamic_cast<RynWaitDlg*>(dialog) != nullptr &&
                (next >= steps.size() || !steps[next].matches(dialog)))
                continue;
            if (found == nullptr || dynamic_cast<MessageDlg*>(dialog) != nullptr)
                found = dialog;
        }
        return found;
    }

    bool isKeptOpen(const wxWindow* window) const {
        for (const wxWeakRef<wxWindow>& kept : keptOpen)
            if (kept.get() == window)
                return true;
        return false;
    }

    std::vector<Step> steps;
    std::size_t next = 0;
    bool busy = false;
    wxWeakRef<wxWindow> acted;
    std::vector<wxWeakRef<wxWindow>> keptOpen;
};

/// The lines joined by line feeds, for failure messages.
inline std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

/// Starts a flow with the steps expected; true when every step ran and the condition holds
/// afterwards (within 20 s). A modal loop that does not return fails through the watchdog.
inline bool runFlow(DialogScript& script, std::vector<Step> steps,
                    const std::function<void()>& start, const std::function<bool()>& until = {}) {
    const std::size_t count = steps.size();
    script.expect(std::move(steps));
    katest::DialogWatchdog watchdog;
    start();
    const bool reached = katest::waitFor([&] { return script.finished() && (!until || until()); },
                                         std::chrono::seconds(20));
    katest::processEvents();
    EXPECT_FALSE(watchdog.fired);
    EXPECT_EQ(script.done.size(), count) << joined(script.done);
    EXPECT_TRUE(script.unexpected.empty()) << joined(script.unexpected);
    return reached;
}

} // namespace coordtest
