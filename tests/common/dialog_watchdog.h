#pragma once

#include "controls/KaExtendedLabel.h"
#include "dialogs/KaDialogBase.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace katest {

/// Watches every blocking opening while it lives: a modal or pseudo-modal dialog of the program
/// and any toolkit modal dialog (a file chooser, a message box). An opening still open after
/// the limit fails the running test with a report naming it and is closed, together with the
/// openings made inside it (they hold its return), so that a fault ends the test instead of
/// hanging the run. Each opening has the whole limit from its own start, however long the ones
/// before it took on a busy machine, and the watchdog goes on watching after it has fired: a
/// second opening that nobody answers is ended as the first was. GUI thread only.
class DialogWatchdog : public wxTimer {
public:
    /// The close code of an opening the watchdog ends.
    static constexpr int CLOSE_CODE = -99;

    explicit DialogWatchdog(std::chrono::milliseconds limit = std::chrono::seconds(30))
        : limit(limit), hook(*this) {
        hook.Register();
        look();
    }
    ~DialogWatchdog() override {
        Stop();
        hook.Unregister();
    }
    DialogWatchdog(const DialogWatchdog&) = delete;
    DialogWatchdog& operator=(const DialogWatchdog&) = delete;

    /// One look at the openings. Armed anew first: an opening the closing starts runs a loop of
    /// its own, and the next look must be able to come inside it.
    void Notify() override { look(); }

    /// Whether some opening had to be ended.
    bool fired = false;

private:
    using Clock = std::chrono::steady_clock;
    /// How often the openings are looked at: a small part of the limit.
    static constexpr int LOOK_MS = 200;

    /// One blocking opening, from its start (told by the toolkit's modal loop, or first seen
    /// open) to its end.
    struct Opening {
        wxWeakRef<wxWindow> window;
        Clock::time_point since;
    };

    /// The toolkit tells every modal loop as it starts and ends, each opening of a dialog again
    /// (a dialog closed and opened between two looks is two openings).
    class ModalHook : public wxModalDialogHook {
    public:
        explicit ModalHook(DialogWatchdog& owner) : owner(owner) {}

    protected:
        int Enter(wxDialog* dialog) override {
            // The openings this one runs inside come first, also those not looked at yet.
            owner.forget(dialog);
            owner.notice(Clock::now());
            owner.openings.push_back({dialog, Clock::now()});
            return wxID_NONE;
        }
        void Exit(wxDialog* dialog) override { owner.forget(dialog); }

    private:
        DialogWatchdog& owner;
    };

    void forget(const wxWindow* window) {
        std::erase_if(openings, [window](const Opening& o) { return o.window.get() == window; });
    }

    static KaDialogBase* dialogOf(const wxWindow* window) {
        for (KaDialogBase* dialog : KaDialogBase::getOpenDialogs())
            if (dialog->getDialogWindow() == window)
                return dialog;
        return nullptr;
    }

    static bool blocking(const wxWindow* window) {
        if (const KaDialogBase* dialog = dialogOf(window))
            return dialog->isModal() || dialog->isPseudoModal();
        const auto* modal = dynamic_cast<const wxDialog*>(window);
        return modal && modal->IsModal();
    }

    /// The opening's class, title and first texts, for the report.
    static std::string describe(wxWindow* window) {
        KaDialogBase* dialog = dialogOf(window);
        const char* raw = dialog ? typeid(*dialog).name() : typeid(*window).name();
        int status = 0;
        const std::unique_ptr<char, decltype(&std::free)> name(
            abi::__cxa_demangle(raw, nullptr, nullptr, &status), &std::free);
        std::string out = status == 0 && name ? name.get() : raw;
        if (const auto* top = dynamic_cast<const wxTopLevelWindow*>(window);
            top && !top->GetTitle().empty())
            out += " \"" + top->GetTitle().utf8_string() + "\"";
        std::vector<std::string> texts;
        collectTexts(window, texts);
        for (const std::string& text : texts)
            out += " \"" + text + "\"";
        return out;
    }

    static void collectTexts(const wxWindow* window, std::vector<std::string>& texts) {
        for (const wxWindow* child : window->GetChildren()) {
            if (texts.size() >= 3)
                return;
            if (child->IsTopLevel())
                continue;
            const auto* label = dynamic_cast<const KaExtendedLabel*>(child);
            const wxString text = label ? label->getLabelText() : child->GetLabel();
            if (!text.empty())
                texts.push_back(text.Left(80).utf8_string());
            collectTexts(child, texts);
        }
    }

    static void end(wxWindow* window) {
        if (KaDialogBase* dialog = dialogOf(window))
            dialog->close(CLOSE_CODE);
        else if (auto* modal = dynamic_cast<wxDialog*>(window); modal && modal->IsModal())
            modal->EndModal(CLOSE_CODE);
    }

    /// Forgets the openings that have ended and adds those open now that it does not know yet.
    void notice(Clock::time_point now) {
        std::erase_if(openings, [](const Opening& o) { return !o.window || !blocking(o.window); });
        const auto known = [this](const wxWindow* window) {
            return std::ranges::any_of(
                openings, [window](const Opening& o) { return o.window.get() == window; });
        };
        for (KaDialogBase* dialog : KaDialogBase::getOpenDialogs())
            if (wxWindow* window = dialog->getDialogWindow(); !known(window) && blocking(window))
                openings.push_back({window, now});
        for (wxWindow* window : wxTopLevelWindows)
            if (!known(window) && !dialogOf(window) && blocking(window))
                openings.push_back({window, now});
    }

    void look() {
        StartOnce(LOOK_MS);
        const Clock::time_point now = Clock::now();
        notice(now);
        const auto overdue = std::ranges::find_if(
            openings, [&](const Opening& o) { return now - o.since >= limit; });
        if (overdue == openings.end())
            return;
        // The openings made after it run inside it: they end first, innermost first.
        std::vector<wxWeakRef<wxWindow>> ending;
        for (auto it = openings.rbegin(); it != openings.rend(); ++it) {
            ending.push_back(it->window);
            if (it->window.get() == overdue->window.get())
                break;
        }
        std::string report = "watchdog: a blocking open did not return within " +
                             std::to_string(limit.count()) + " ms: " + describe(overdue->window);
        if (ending.size() > 1) {
            report += "; ended with it, opened inside it:";
            for (auto it = ending.begin(); it + 1 != ending.end(); ++it)
                report += " " + describe(it->get()) + ";";
        }
        openings.erase(overdue, openings.end());
        fired = true;
        ADD_FAILURE() << report;
        for (const wxWeakRef<wxWindow>& window : ending)
            if (window)
                end(window.get());
    }

    std::chrono::milliseconds limit;
    /// The blocking openings open now, in the order they started.
    std::vector<Opening> openings;
    ModalHook hook;
};

} // namespace katest
