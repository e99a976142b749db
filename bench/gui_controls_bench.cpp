// The text field and the e-mail check with long values: a keystroke into a field that holds
// 10,000 characters (the key press that opens the undo step, the insertion and the text event
// that stores the step and renews the tool tip), and the e-mail check of 10,000-character
// candidates; a keystroke into the registration dialog's password field while its policy check
// waits, beside the same keystroke into a password field of its own; the news dialog with 50
// messages of 2 KB HTML each from its creation to its first paint, beside the toolkit's HTML
// window showing the same page without sanitising. Run under a display:
// xvfb-run -a build/bench/gui_controls_bench
#include "controls/EmailAddress.h"
#include "controls/KaTextCtrl.h"
#include "dialogs/account/PasswordPolicyCheck.h"
#include "dialogs/account/RynMessageDlg.h"
#include "dialogs/account/RynRegisterDlg.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>

#include <functional>
#include <string>
#include <vector>

namespace {

wxString dottedCandidate() {
    wxString text = "a@";
    while (text.length() < 9999)
        text += "b.";
    return text + "1";
}

void BM_EmailCheckDottedNearMiss(benchmark::State& state) {
    const wxString candidate = dottedCandidate();
    for (auto _ : state)
        benchmark::DoNotOptimize(EmailAddress::looksValid(candidate));
    state.SetLabel(wxString::Format("%zu chars", candidate.length()).ToStdString());
}
BENCHMARK(BM_EmailCheckDottedNearMiss)->Unit(benchmark::kMicrosecond);

void BM_EmailCheckWordNoAt(benchmark::State& state) {
    const wxString candidate(wxUniChar('a'), 10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(EmailAddress::looksValid(candidate));
}
BENCHMARK(BM_EmailCheckWordNoAt)->Unit(benchmark::kMicrosecond);

void BM_EmailCheckHyphensAfterAt(benchmark::State& state) {
    const wxString candidate =
        wxString(wxUniChar('.'), 5000) + "@" + wxString(wxUniChar('-'), 4997) + ".c";
    for (auto _ : state)
        benchmark::DoNotOptimize(EmailAddress::looksValid(candidate));
}
BENCHMARK(BM_EmailCheckHyphensAfterAt)->Unit(benchmark::kMicrosecond);

void BM_EmailCheckValidLong(benchmark::State& state) {
    const wxString candidate =
        wxString(wxUniChar('a'), 5000) + "@" + wxString(wxUniChar('b'), 4990) + ".example";
    for (auto _ : state)
        benchmark::DoNotOptimize(EmailAddress::looksValid(candidate));
}
BENCHMARK(BM_EmailCheckValidLong)->Unit(benchmark::kMicrosecond);

/// The key press of an "x" (it opens the field's undo step), then its insertion.
void typeX(KaTextCtrl* field) {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'x';
    key.SetEventObject(field->textCtrl);
    field->textCtrl->GetEventHandler()->ProcessEvent(key);
    field->textCtrl->WriteText("x");
}

/// One typed character at the end of a 10,000-character value: key down (opens the step),
/// insertion (the text event stores the step and renews the tool tip). Every 200 keystrokes
/// the value and the history start again, outside the timing.
void BM_KeystrokeInto10k(benchmark::State& state) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(600, 100));
    auto* field = new KaTextCtrl(frame, wxID_ANY, wxString(wxUniChar('w'), 10000));
    field->SetSize(wxSize(580, 34));
    if (state.range(0) == 0)
        field->SetToolTip("fixed"); // no automatic tool tip: the share of its measuring
    frame->Show();
    wxTheApp->Yield();
    const wxString start(wxUniChar('w'), 10000);
    int typed = 0;
    for (auto _ : state) {
        typeX(field);
        if (++typed == 200) {
            state.PauseTiming();
            field->reset();
            field->changeValue(start);
            field->textCtrl->SetInsertionPointEnd();
            typed = 0;
            state.ResumeTiming();
        }
    }
    state.counters["steps"] = static_cast<double>(field->getHistory().GetCommands().GetCount());
    frame->Destroy();
    wxTheApp->Yield();
}
BENCHMARK(BM_KeystrokeInto10k)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

/// The yardstick: the same insertion into a plain native text control.
void BM_NativeInsertInto10k(benchmark::State& state) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(600, 100));
    auto* text = new wxTextCtrl(frame, wxID_ANY, wxString(wxUniChar('w'), 10000));
    text->SetSize(wxSize(580, 34));
    frame->Show();
    wxTheApp->Yield();
    text->SetInsertionPointEnd();
    const wxString start(wxUniChar('w'), 10000);
    int typed = 0;
    for (auto _ : state) {
        text->WriteText("x");
        if (++typed == 200) {
            state.PauseTiming();
            text->ChangeValue(start);
            text->SetInsertionPointEnd();
            typed = 0;
            state.ResumeTiming();
        }
    }
    frame->Destroy();
    wxTheApp->Yield();
}
BENCHMARK(BM_NativeInsertInto10k)->Unit(benchmark::kMicrosecond);

/// One typed character in a password field, to its repaint: the key press, the insertion with
/// its text event and the field's update. Every 200 keystrokes the field starts again empty,
/// outside the timing.
void typeIntoPasswordField(benchmark::State& state, KaTextCtrl* field,
                           const std::function<void()>& restart) {
    int typed = 0;
    for (auto _ : state) {
        typeX(field);
        field->Refresh();
        field->Update();
        if (++typed == 200) {
            state.PauseTiming();
            restart();
            typed = 0;
            state.ResumeTiming();
        }
    }
}

/// The registration dialog's password field while the policy check waits for the end of the
/// typing: each keystroke also starts the check's delay again, updates the mismatch hint and
/// the register button.
void BM_RegistrationPasswordKeystroke(benchmark::State& state) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(600, 100));
    frame->Show();
    RynRegisterDlg* dialog = RynRegisterDlg::create(frame);
    dialog->Show();
    dialog->getPolicyCheck().opened();
    wxTheApp->Yield();
    KaTextCtrl* field = dialog->getPasswordField();
    typeIntoPasswordField(state, field, [field] { field->reset(); });
    state.counters["pending"] = dialog->getPolicyCheck().isTimerRunning() ? 1 : 0;
    dialog->getPolicyCheck().closed();
    dialog->Destroy();
    frame->Destroy();
    wxTheApp->Yield();
    PasswordPolicyCheck::joinWorkers();
}
BENCHMARK(BM_RegistrationPasswordKeystroke)->Unit(benchmark::kMicrosecond);

/// The yardstick: the same keystroke into a password field on its own.
void BM_PasswordFieldKeystroke(benchmark::State& state) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(600, 100));
    auto* field = new KaTextCtrl(frame, wxID_ANY, wxString(),
                                 wxTE_PASSWORD | wxTE_PROCESS_ENTER | wxBORDER_NONE);
    field->SetSize(wxSize(472, 32));
    frame->Show();
    wxTheApp->Yield();
    typeIntoPasswordField(state, field, [field] { field->reset(); });
    frame->Destroy();
    wxTheApp->Yield();
}
BENCHMARK(BM_PasswordFieldKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

/// 50 messages, each with a body of about 2 KB of the markup the service sends.
std::vector<RynMessage> newsMessages() {
    std::vector<RynMessage> messages(50);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        std::string body;
        while (body.size() < 2000)
            body += "<p>New in this version: <b>faster</b> uploads, <i>clearer</i> quotas and "
                    "<a href=\"https://ka.example/news\">more</a>.<br>Details follow.</p>";
        messages[i].setTitle("Release note " + std::to_string(i));
        messages[i].setDate("05/01/2024");
        messages[i].setMessage(body);
    }
    return messages;
}

/// The news dialog from its creation to its first paint: the page built with each body
/// sanitised, the HTML view laid out, the dialog shown and painted.
void BM_NewsDialogToFirstPaint(benchmark::State& state) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(700, 700));
    frame->Show();
    wxTheApp->Yield();
    const std::vector<RynMessage> messages = newsMessages();
    for (auto _ : state) {
        RynMessageDlg* dialog = RynMessageDlg::create(frame, messages);
        dialog->Show();
        dialog->Update();
        state.PauseTiming();
        dialog->Destroy();
        wxTheApp->Yield();
        state.ResumeTiming();
    }
    frame->Destroy();
    wxTheApp->Yield();
}
BENCHMARK(BM_NewsDialogToFirstPaint)->Unit(benchmark::kMillisecond);

/// The yardstick: the toolkit's HTML window of the same size in a window of its own, showing
/// the same page unsanitised, to its first paint.
void BM_ToolkitHtmlWindowToFirstPaint(benchmark::State& state) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(700, 700));
    frame->Show();
    wxTheApp->Yield();
    std::string raw = "<html><body>";
    for (const RynMessage& message : newsMessages())
        raw += "<div><p><strong>" + message.getDate() + "</strong></p><h3>" + message.getTitle() +
               "</h3><div>" + message.getMessage() + "</div></div>";
    raw += "</body></html>";
    const wxString page = wxString::FromUTF8(raw);
    for (auto _ : state) {
        auto* window = new wxFrame(frame, wxID_ANY, "html", wxPoint(0, 0), wxSize(600, 600));
        auto* view = new wxHtmlWindow(window, wxID_ANY, wxDefaultPosition, wxSize(512, 400));
        view->SetPage(page);
        window->Show();
        window->Update();
        state.PauseTiming();
        window->Destroy();
        wxTheApp->Yield();
        state.ResumeTiming();
    }
    frame->Destroy();
    wxTheApp->Yield();
}
BENCHMARK(BM_ToolkitHtmlWindowToFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace
