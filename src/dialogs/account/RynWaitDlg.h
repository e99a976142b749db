#pragma once

#include "dialogs/KaDialogBase.h"
#include "services/ryn/RynClient.h"

#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class KaButton;
class KaExtendedLabel;

/// The modal wait for one account operation that runs as a task of the service client
/// (`RynClient::startTask`): a line naming what the service is asked and a Cancel. Cancel,
/// Escape and the window's close request stop the task's requests and the dialog closes at the
/// task's end (within a second); a close forced from outside (the program's end) stops the task
/// and returns at once. The events the task raised are queued once the wait has returned,
/// outside its modal loop: the flow that waited goes on first. GUI thread only.
class RynWaitDlg : public wxDialog, public KaDialogBase {
public:
    /// The close code of a task that reached its end.
    static constexpr int ENDED_CODE = 206;

    /// Runs `body` as a task of the client, waiting for it in the dialog over the parent; true
    /// when it ran to its end, false when it was cancelled or could not start (the program's
    /// end). The body runs on the worker: it takes what it needs by value.
    static bool run(wxTopLevelWindow* parent, RynClient& client, const wxString& text,
                    std::function<void(RynTask&)> body);
    /// The same for a body with a result: its value once it ran to its end.
    template <class Result>
    static std::optional<Result> compute(wxTopLevelWindow* parent, RynClient& client,
                                         const wxString& text,
                                         std::function<Result(RynTask&)> work) {
        // Shared with the worker, which may outlive a wait closed from outside.
        auto slot = std::make_shared<std::optional<Result>>();
        if (!run(parent, client, text,
                 [slot, work = std::move(work)](RynTask& task) { *slot = work(task); }))
            return std::nullopt;
        return std::move(*slot);
    }

    /// The same for an operation of the client with the service's wait text, as the account
    /// flows and pages run theirs.
    template <class Result>
    static std::optional<Result> perform(wxTopLevelWindow* parent, RynClient& client,
                                         std::function<Result(RynClient&)> operation) {
        RynClient* service = &client;
        return compute<Result>(
            parent, client, busyText(),
            [service, operation = std::move(operation)](RynTask&) { return operation(*service); });
    }
    /// The same for an operation without a result; whether it ran to its end.
    static bool perform(wxTopLevelWindow* parent, RynClient& client,
                        std::function<void(RynClient&)> operation);
    /// "Waiting for the service…" in the UI language.
    static wxString busyText();

    /// The dialog with its text and no task, for a look at its texts; `run` makes its own.
    static RynWaitDlg* create(wxTopLevelWindow* parent, const wxString& text);

    /// The dialog that waits now, or null (for tests).
    static RynWaitDlg* getOpenWait();

    ~RynWaitDlg() override;

    /// Stops the task; the dialog closes at its end. Nothing once asked.
    void cancelTask();
    bool isCancelling() const { return cancelling; }

    KaExtendedLabel* getTextLabel() const { return textLabel; }
    KaButton* getCancelButton() const { return cancelButton; }

protected:
    void beforeCancel() override;
    void onCharHook(wxKeyEvent& event) override;
    void onClose(wxCloseEvent& event) override;

private:
    explicit RynWaitDlg(wxTopLevelWindow* parent);
    void createComponents(const wxString& text);
    void layoutComponents();
    SlotResult onCancelButton(KaButtonActionSlotData data);

    std::shared_ptr<RynTask> task;
    KaExtendedLabel* textLabel = nullptr;
    KaButton* cancelButton = nullptr;
    bool cancelling = false;
    ScopedConnections connections;
};
