// The bookings page turning to the next page of 50 bookings against the in-process fake online
// service, from the press to the repainted table (BM_BookingsPageTurn), against the bookings
// request alone through the service client (BM_BookingsRequest) in the same run; and a new page
// showing all 2,000 bookings of the account on one page, painted and destroyed again
// (BM_BookingsAllOnOnePage). One keystroke typed into the time stamp notation field of the
// transcription page, from the key event to the repainted field, error line and preview
// (BM_TimestampFormatKeystroke: the live check lays the page out on every keystroke; 95th
// percentile within one frame, 16 ms), beside the same keystroke in a bare text field on a
// panel of the same size (BM_BareTextFieldKeystroke, for comparison). The preference dialog,
// logged out with the English texts: building it with its fourteen pages (BM_PreferenceDlgBuild,
// which every start pays), its first opening to the first paint (BM_PreferenceDlgFirstOpening),
// a later one (BM_PreferenceDlgLaterOpening) and a page switch by a click on the navigation, view
// to hotkeys and back (BM_PreferenceDlgPageSwitch, 95th percentile); beside them, for comparison,
// a plain toolkit dialog with a book of fourteen scrolled pages of stock widgets of the same
// kinds (BM_PlainDialogBuild, BM_PlainDialogFirstShowing, BM_PlainDialogPageSwitch). Run under
// xvfb-run; the figures depend on the machine's load.
#include "GuiBenchSupport.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "preferences/BookingsPreferencePanel.h"
#include "preferences/PreferenceDlg.h"
#include "preferences/TranscriptionPreferencePanel.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "services/Credentials.h"
#include "services/ryn/RynClient.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include "FakeService.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

constexpr int PAGE_SIZE = 50;
constexpr int BOOKINGS = 2000;
const char* const kEmail = "bench@fake-service.test";
const char* const kPassword = "Bench-Passw0rd!1";

using guibench::dispatchPending;

/// A fake with one account of 2,000 bookings, a logged-in client and the page shown in a frame.
struct Fixture {
    Fixture()
        : folder(std::filesystem::temp_directory_path() /
                 ("ka-preferences-bench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder);
        registerUiTextTables();
        Inits::setMainPrefs(Converter::stdPath2wxstr(folder) + "/");
        Inits::setLanguage();
        mainPrefs->ChangePref(PREFID_BOOKING_PAGE_SIZE, PAGE_SIZE);
        kafake::Options options;
        options.workFolder = folder;
        fake = std::make_unique<kafake::FakeService>(options);
        kafake::Account account;
        account.email = kEmail;
        account.password = kPassword;
        for (int i = 0; i < BOOKINGS; ++i) {
            kafake::Booking booking;
            booking.type = "CHARGE";
            char date[32];
            std::snprintf(date, sizeof date, "2024-%02d-%02dT%02d:%02d:00", 1 + i % 12, 1 + i % 28,
                          i % 24, i % 60);
            booking.bookingDate = date;
            booking.text = "Booking number " + std::to_string(i + 1);
            booking.createdBy = "Erika Muster";
            booking.amount = i % 3 == 0 ? -(i % 90) : 30 + i % 200;
            account.bookings.push_back(booking);
        }
        fake->addAccount(account);
        provider.setClientCredentials(
            Credentials(kafake::kApplicationEmail, SecretValue(kafake::kApplicationPassword)));
        client = std::make_unique<RynClient>(&provider);
        client->addServer(fake->url(kafake::kHttp));
        client->setJobPath(folder / "jobs");
        client->login(Credentials(kEmail, SecretValue(kPassword)));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!client->isLoggedIn() && std::chrono::steady_clock::now() < deadline)
            dispatchPending();
        frame = new wxFrame(nullptr, wxID_ANY, "bookings", wxPoint(40, 40), wxSize(760, 900));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        page = BookingsPreferencePanel::create(frame, client.get());
        frame->GetSizer()->Add(page, 1, wxEXPAND);
        frame->Show();
        frame->Layout();
        dispatchPending();
        page->requestAndApplyClientData();
        dispatchPending();
    }
    /// One page turn: the press, the fetch and the new rows, and the paint.
    void turn(bool forward) {
        KaButton* button = forward ? page->getNextButton() : page->getPrevButton();
        button->notifyKaButtonAction(KaButtonAction::PRESSED);
        frame->Update();
        dispatchPending();
    }

    std::filesystem::path folder;
    std::unique_ptr<kafake::FakeService> fake;
    AppCredentialsProvider provider;
    std::unique_ptr<RynClient> client;
    wxFrame* frame = nullptr;
    BookingsPreferencePanel* page = nullptr;
};

/// Made once and never destroyed: its windows go with the toolkit, which the shared main ends
/// before static objects would be destroyed; the fake's folder is removed at exit.
Fixture& fixture() {
    static Fixture* instance = [] {
        auto* made = new Fixture;
        static const std::filesystem::path folder = made->folder;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return made;
    }();
    return *instance;
}

void BM_BookingsPageTurn(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.client->isLoggedIn() || f.page->getRowCount() != PAGE_SIZE) {
        state.SkipWithError("the bookings page did not load");
        return;
    }
    bool forward = true;
    for (auto _ : state) {
        f.turn(forward);
        forward = !forward;
    }
    if (f.page->getRowCount() != PAGE_SIZE)
        state.SkipWithError("a turn lost the page");
}
BENCHMARK(BM_BookingsPageTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BookingsRequest(benchmark::State& state) {
    Fixture& f = fixture();
    BookingsQuery query;
    query.pageSize = PAGE_SIZE;
    query.sortField = "bookingDate";
    query.sortOrder = "DESC";
    int page = 1;
    for (auto _ : state) {
        query.page = page;
        page = page == 1 ? 2 : 1;
        const auto answer = f.client->getAccountOperations().getBookings(query);
        if (!answer || answer->bookings.size() != PAGE_SIZE) {
            state.SkipWithError("no page of bookings");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_BookingsRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BookingsAllOnOnePage(benchmark::State& state) {
    Fixture& f = fixture();
    mainPrefs->ChangePref(PREFID_BOOKING_PAGE_SIZE, BOOKINGS);
    for (auto _ : state) {
        auto* page = BookingsPreferencePanel::create(f.frame, f.client.get());
        f.frame->GetSizer()->Add(page, 1, wxEXPAND);
        f.frame->Layout();
        const bool shown = page->requestAndApplyClientData() && page->getRowCount() == BOOKINGS;
        f.frame->Update();
        dispatchPending();
        f.frame->GetSizer()->Detach(page);
        page->Destroy();
        if (!shown) {
            state.SkipWithError("the bookings did not show on one page");
            break;
        }
    }
    mainPrefs->ChangePref(PREFID_BOOKING_PAGE_SIZE, PAGE_SIZE);
    f.frame->Layout();
}
BENCHMARK(BM_BookingsAllOnOnePage)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Types a key into the field and takes the time until the toolkit handled it and the window
/// repainted: an 'x' (outside every placeholder: the notation turns invalid) and a Backspace
/// (valid again) in turn, so the text stays as long and both messages are drawn.
void typeAndMeasure(benchmark::State& state, wxWindow* window, KaTextCtrl* field,
                    const std::function<bool()>& repainted) {
    wxUIActionSimulator sim;
    const wxPoint centre = window->GetScreenRect().GetPosition() + wxPoint(20, 20);
    sim.MouseMove(centre);
    guibench::waitUntil([&centre] { return wxGetMousePosition() == centre; });
    field->setFocus(false);
    if (!guibench::waitUntil([field] { return wxWindow::FindFocus() == field->textCtrl; })) {
        state.SkipWithError("the field did not take the focus");
        return;
    }
    field->textCtrl->SetInsertionPointEnd();
    // The clock starts when the key event reaches the field, not when the simulator sends it.
    guibench::Clock::time_point start;
    bool arrived = false;
    auto onKey = [&start, &arrived](wxKeyEvent& event) {
        if (!arrived)
            start = guibench::Clock::now();
        arrived = true;
        event.Skip();
    };
    field->textCtrl->Bind(wxEVT_KEY_DOWN, onKey);
    std::vector<double> times;
    bool add = true;
    for (auto _ : state) {
        const wxString before = field->GetValue();
        arrived = false;
        sim.Char(add ? 'x' : WXK_BACK);
        if (!guibench::waitUntil([field, &before] { return field->GetValue() != before; })) {
            state.SkipWithError("the keystroke did not arrive");
            break;
        }
        window->Update();
        if (!repainted()) {
            state.SkipWithError("the page did not show the check's result");
            break;
        }
        if (!arrived) {
            state.SkipWithError("no key event seen");
            break;
        }
        times.push_back(guibench::millis(guibench::Clock::now() - start));
        add = !add;
    }
    field->textCtrl->Unbind(wxEVT_KEY_DOWN, onKey);
    guibench::report(state, "keystroke", times, {95});
}

void BM_TimestampFormatKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    mainPrefs->ChangePref(PREFID_TIMESTAMP_FORMAT, "#HH:MM:SS#");
    f.page->Hide();
    auto* page = TranscriptionPreferencePanel::create(f.frame);
    f.frame->GetSizer()->Add(page, 1, wxEXPAND);
    f.frame->Layout();
    f.frame->Update();
    dispatchPending();
    KaTextCtrl* field = page->getTimestampFormatField();
    typeAndMeasure(state, f.frame, field, [page, field] {
        // The error line shows a message exactly when the preview is empty.
        const bool invalid = page->getTimestampFormatErrorLabel()->getLabelText() != " ";
        return invalid == page->getTimestampFormatPreviewLabel()->getLabelText().empty() &&
               invalid == field->GetValue().EndsWith("x");
    });
    f.frame->GetSizer()->Detach(page);
    page->Destroy();
    dispatchPending();
    f.page->Show();
    f.frame->Layout();
}
BENCHMARK(BM_TimestampFormatKeystroke)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200);

void BM_BareTextFieldKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    f.page->Hide();
    auto* panel = new wxPanel(f.frame);
    panel->SetBackgroundColour(*wxWHITE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* field = new KaTextCtrl(panel, wxID_ANY, "#HH:MM:SS#", wxBORDER_NONE | wxTE_PROCESS_ENTER);
    column->Add(field, 0, wxEXPAND | wxALL, 20);
    panel->SetSizer(column);
    f.frame->GetSizer()->Add(panel, 1, wxEXPAND);
    f.frame->Layout();
    f.frame->Update();
    dispatchPending();
    typeAndMeasure(state, f.frame, field, [] { return true; });
    f.frame->GetSizer()->Detach(panel);
    panel->Destroy();
    dispatchPending();
    f.page->Show();
    f.frame->Layout();
}
BENCHMARK(BM_BareTextFieldKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

/// A logged-out client of its own (the dialog's account pages use it) and a frame as the
/// dialog's parent.
struct DialogFixture {
    DialogFixture() {
        fixture();
        client = std::make_unique<RynClient>(&provider);
        frame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(1200, 900));
        frame->Show();
        dispatchPending();
    }
    std::unique_ptr<RynClient> client;
    AppCredentialsProvider provider;
    wxFrame* frame = nullptr;
};

DialogFixture& dialogFixture() {
    static DialogFixture* instance = new DialogFixture;
    return *instance;
}

/// Shows the dialog and waits for its first paint (the book's page drawn).
bool openAndPaint(KaDialogBase* dialog, wxWindow* window, wxWindow* painted) {
    bool seen = false;
    auto onPaint = [&seen](wxPaintEvent& event) {
        seen = true;
        event.Skip();
    };
    painted->Bind(wxEVT_PAINT, onPaint);
    if (dialog)
        dialog->open();
    else
        window->Show();
    window->Update();
    const bool ok = guibench::waitUntil([&seen] { return seen; });
    painted->Unbind(wxEVT_PAINT, onPaint);
    return ok;
}

void BM_PreferenceDlgBuild(benchmark::State& state) {
    DialogFixture& f = dialogFixture();
    for (auto _ : state) {
        auto* dialog = new PreferenceDlg(f.frame, f.client.get());
        state.PauseTiming();
        delete dialog;
        dispatchPending();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreferenceDlgBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_PreferenceDlgFirstOpening(benchmark::State& state) {
    DialogFixture& f = dialogFixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto* dialog = new PreferenceDlg(f.frame, f.client.get());
        dispatchPending();
        state.ResumeTiming();
        const bool painted = openAndPaint(dialog, dialog, dialog->getPage(PreferencePage::VIEW));
        state.PauseTiming();
        dialog->close();
        delete dialog;
        dispatchPending();
        state.ResumeTiming();
        if (!painted) {
            state.SkipWithError("the dialog did not paint");
            break;
        }
    }
}
BENCHMARK(BM_PreferenceDlgFirstOpening)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

void BM_PreferenceDlgLaterOpening(benchmark::State& state) {
    DialogFixture& f = dialogFixture();
    auto* dialog = new PreferenceDlg(f.frame, f.client.get());
    openAndPaint(dialog, dialog, dialog->getPage(PreferencePage::VIEW));
    dialog->close();
    dispatchPending();
    for (auto _ : state) {
        const bool painted = openAndPaint(dialog, dialog, dialog->getPage(PreferencePage::VIEW));
        state.PauseTiming();
        dialog->close();
        dispatchPending();
        state.ResumeTiming();
        if (!painted) {
            state.SkipWithError("the dialog did not paint");
            break;
        }
    }
    delete dialog;
    dispatchPending();
}
BENCHMARK(BM_PreferenceDlgLaterOpening)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

/// The press of a navigation entry as the button sends it to its row, then the painted page.
void clickEntry(PreferenceDlg* dialog, PreferencePage page) {
    KaButton* entry = dialog->getEntry(page);
    wxCommandEvent event(wxEVT_BUTTON, entry->GetId());
    event.SetEventObject(entry);
    entry->GetParent()->ProcessWindowEvent(event);
    dialog->Update();
    dispatchPending();
}

void BM_PreferenceDlgPageSwitch(benchmark::State& state) {
    DialogFixture& f = dialogFixture();
    auto* dialog = new PreferenceDlg(f.frame, f.client.get());
    openAndPaint(dialog, dialog, dialog->getPage(PreferencePage::VIEW));
    std::vector<double> times;
    bool toHotkeys = true;
    for (auto _ : state) {
        const auto start = guibench::Clock::now();
        clickEntry(dialog, toHotkeys ? PreferencePage::HOTKEYS : PreferencePage::VIEW);
        times.push_back(guibench::millis(guibench::Clock::now() - start));
        if (dialog->getCurrentPage() !=
            (toHotkeys ? PreferencePage::HOTKEYS : PreferencePage::VIEW)) {
            state.SkipWithError("the click did not switch the page");
            break;
        }
        toHotkeys = !toHotkeys;
    }
    guibench::report(state, "switch", times, {95});
    dialog->close();
    delete dialog;
    dispatchPending();
}
BENCHMARK(BM_PreferenceDlgPageSwitch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

/// The comparison: a toolkit dialog with a book of fourteen scrolled pages, each with 20 rows of
/// stock widgets (labels, check boxes, choices, sliders and buttons).
wxDialog* buildPlainDialog(wxWindow* parent, wxSimplebook*& book) {
    auto* dialog = new wxDialog(parent, wxID_ANY, "Preferences", wxDefaultPosition,
                                wxSize(950, 608), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* nav = new wxBoxSizer(wxVERTICAL);
    book = new wxSimplebook(dialog, wxID_ANY);
    for (int page = 0; page < 14; ++page) {
        nav->Add(new wxButton(dialog, wxID_ANY, wxString::Format("Page %d", page)), 0, wxEXPAND);
        auto* scrolled = new wxScrolledWindow(book, wxID_ANY);
        auto* column = new wxBoxSizer(wxVERTICAL);
        for (int i = 0; i < 20; ++i) {
            auto* line = new wxBoxSizer(wxHORIZONTAL);
            line->Add(new wxStaticText(scrolled, wxID_ANY, "A setting of the page"), 1);
            switch (i % 4) {
            case 0:
                line->Add(new wxCheckBox(scrolled, wxID_ANY, "On"));
                break;
            case 1: {
                wxString choices[] = {"One", "Two", "Three"};
                line->Add(
                    new wxChoice(scrolled, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, choices));
                break;
            }
            case 2:
                line->Add(new wxSlider(scrolled, wxID_ANY, 5, 0, 10));
                break;
            default:
                line->Add(new wxButton(scrolled, wxID_ANY, "Change"));
            }
            column->Add(line, 0, wxEXPAND | wxALL, 4);
        }
        scrolled->SetSizer(column);
        scrolled->SetScrollRate(0, 10);
        book->AddPage(scrolled, wxString());
    }
    row->Add(nav, 0, wxEXPAND);
    row->Add(book, 1, wxEXPAND);
    dialog->SetSizer(row);
    dialog->Layout();
    return dialog;
}

void BM_PlainDialogBuild(benchmark::State& state) {
    DialogFixture& f = dialogFixture();
    for (auto _ : state) {
        wxSimplebook* book = nullptr;
        wxDialog* dialog = buildPlainDialog(f.frame, book);
        state.PauseTiming();
        delete dialog;
        dispatchPending();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainDialogBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_PlainDialogFirstShowing(benchmark::State& state) {
    DialogFixture& f = dialogFixture();
    for (auto _ : state) {
        state.PauseTiming();
        wxSimplebook* book = nullptr;
        wxDialog* dialog = buildPlainDialog(f.frame, book);
        dispatchPending();
        state.ResumeTiming();
        const bool painted = openAndPaint(nullptr, dialog, book->GetPage(0));
        state.PauseTiming();
        delete dialog;
        dispatchPending();
        state.ResumeTiming();
        if (!painted) {
            state.SkipWithError("the dialog did not paint");
            break;
        }
    }
}
BENCHMARK(BM_PlainDialogFirstShowing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_PlainDialogPageSwitch(benchmark::State& state) {
    DialogFixture& f = dialogFixture();
    wxSimplebook* book = nullptr;
    wxDialog* dialog = buildPlainDialog(f.frame, book);
    openAndPaint(nullptr, dialog, book->GetPage(0));
    std::vector<double> times;
    int page = 3;
    for (auto _ : state) {
        const auto start = guibench::Clock::now();
        book->SetSelection(page);
        dialog->Update();
        dispatchPending();
        times.push_back(guibench::millis(guibench::Clock::now() - start));
        page = page == 3 ? 0 : 3;
    }
    guibench::report(state, "switch", times, {95});
    delete dialog;
    dispatchPending();
}
BENCHMARK(BM_PlainDialogPageSwitch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

} // namespace
