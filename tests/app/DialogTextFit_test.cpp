// Every language's texts fit where the dialogs and popups put them: each dialog is built in the
// six languages, filled as a user meets it, and shown without blocking; no label, painted or
// native, and no button or check box may cut its text where the English dialog does not.
// The file dialogs' own option boxes are the toolkit's file chooser's, which sizes them itself;
// the colour picker shows no text,
// the code assignment popup only the names of codes.
#include "app/CrashDialog.h"
#include "commands/AIDialogCommand.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "commands/PersonCommand.h"
#include "data/AIDialogRegistry.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/GroupRegistry.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dialogs/FusionProjectDialogs.h"
#include "dialogs/FusionProjectDifferenceDlg.h"
#include "dialogs/LanguageDlg.h"
#include "dialogs/MessageDlg.h"
#include "dialogs/account/AvvDetailsDlg.h"
#include "dialogs/account/RynAcceptAgbDlg.h"
#include "dialogs/account/RynLoginDlg.h"
#include "dialogs/account/RynMessageDlg.h"
#include "dialogs/account/RynPasswordLossDlg.h"
#include "dialogs/account/RynRegisterDlg.h"
#include "dialogs/account/RynVerificationDlg.h"
#include "dialogs/account/RynWaitDlg.h"
#include "dialogs/upload/RynUploadDlg.h"
#include "editdialogs/AIDialogEditDlg.h"
#include "editdialogs/CodeEditDlg.h"
#include "editdialogs/GroupEditDlg.h"
#include "editdialogs/MnemonicEditDlg.h"
#include "editdialogs/PersonEditDlg.h"
#include "editdialogs/TextEditDlg.h"
#include "editor/AIImpulsePromptDlg.h"
#include "gui/GuiConverter.h"
#include "mediagui/MediaSettingsDlg.h"
#include "preferences/AIPreferencePanel.h"
#include "preferences/AutosavePreferencePanel.h"
#include "preferences/CancellationPreferencePanel.h"
#include "preferences/ChangePasswordPreferencePanel.h"
#include "preferences/HotkeyPreferencePanel.h"
#include "preferences/ImportExportPreferencePanel.h"
#include "preferences/LanguagePreferencePanel.h"
#include "preferences/TranscriptionPreferencePanel.h"
#include "preferences/ViewPreferencePanel.h"
#include "prefs/PreferenceManager.h"
#include "services/ryn/AvvDto.h"
#include "services/ryn/RynClient.h"
#include "utils/CoreColour.h"
#include "utils/PrefIds.h"

#include "common/dialog_watchdog.h"
#include "common/gui_test_app.h"
#include "common/language_texts.h"
#include "common/message_box.h"
#include "common/pointer_input.h"
#include "text_fit.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace katest;

/// The parent of the dialogs: a window that provides the dialogs' events, as the main one does.
struct ParentWindow : public wxFrame, public KaDialogEventProvider {
    ParentWindow() : wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(900, 700)) {}
};

/// Looks at a shown window: its labels go into the list of the dialog being checked.
using Look = std::function<void(wxWindow*)>;

/// One dialog: its name in the report and how it is built, shown, looked at and ended.
struct DialogCase {
    std::string name;
    // A run has to call the look while its window is on screen and then end that window itself;
    // labelsNow reports a case whose look was never called. The window pointer is good only during
    // the look, so nothing may keep it.
    std::function<void(ParentWindow*, const std::shared_ptr<Project>&, const Look&)> run;
};

/// Shows a dialog without blocking, looks at it, closes and ends it.
void lookModeless(KaDialogBase* dialog, const Look& look) {
    // The modal flag goes first, because open would otherwise wait for the user and the look would
    // never be reached. Destroy on a top-level window only marks it for deletion; the events
    // processed after the run in labelsNow carry it out.
    dialog->setModal(false);
    dialog->open();
    look(dialog->getDialogWindow());
    dialog->close();
    dialog->getDialogWindow()->Destroy();
}

/// Answers the message box the blocking call that follows shows, after looking at it.
void lookAtNextBox(const Look& look) {
    // Has to be called before the blocking call, as nothing after that call runs until the box is
    // answered. The look is captured by copy because the handler runs after this function has
    // returned. Cancelling the box is what lets the blocking call come back.
    whenMessageBoxShown([look](MessageDlg* box) {
        look(box);
        box->cancel();
    });
}

/// Shows a preference page in a window of the page's size, looks at it and ends it.
void lookAtPage(ParentWindow* parent, const Look& look,
                const std::function<wxWindow*(wxWindow*)>& makePage) {
    auto* frame = new wxFrame(parent, wxID_ANY, "preferences");
    // The page has to be made as a child of the frame: it is then laid out inside it and deleted
    // with it, so no page is destroyed separately.
    wxWindow* page = makePage(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(page, 1, wxEXPAND);
    // Fitting gives the frame just the size the page asks for. In a roomier frame the expanding
    // page would get spare width, and a text too long for the page's own size could pass
    // unnoticed. Whatever changes the page's size therefore belongs in makePage, which has already
    // run here.
    frame->SetSizerAndFit(sizer);
    frame->Show();
    look(frame);
    frame->Destroy();
}

// The second argument is an expression, not a value: it is pasted into the inner lambda and
// evaluated when the page is built, so the page gets the language set at that moment. It has to
// use the name "frame" for its parent, which is that lambda's parameter. Neither lambda captures
// anything, so beyond it only globals such as mainPrefs can be used.
#define PAGE_CASE(name, make)                                                                      \
    DialogCase {                                                                                   \
        name, [](ParentWindow* parent, const std::shared_ptr<Project>&, const Look& look) {        \
            lookAtPage(parent, look, [](wxWindow* frame) -> wxWindow* { return make; });           \
        }                                                                                          \
    }

// Fills the contract with the same values for each language, so that what differs between two runs
// of the contract dialog is the translated text and not the data.
AvvDto sampleContract() {
    AvvDto avv;
    avv.version = "2";
    avv.valid = true;
    avv.status = AvvStatusCode::VALID;
    avv.firstName = "Anna";
    avv.lastName = "Berg";
    avv.organization = "Institut";
    avv.street1 = "Hauptstr. 1";
    avv.zipCode = "10115";
    avv.city = "Berlin";
    avv.country = "Germany";
    avv.dateContract = "2024-05-03";
    avv.dataNature = "Interviews";
    avv.dataSubjects = "Staff";
    return avv;
}

// The list is built once, at the first call, and reused for each language. Translated texts must
// therefore be fetched inside the run functions, as the message box case does; one fetched while
// the list is built would stay in the first language. Names have to be unique: labelsNow stores
// its results by name, so a second case of the same name would replace the labels of the first. A
// new dialog is covered by adding an entry here.
const std::vector<DialogCase>& dialogCases() {
    static const std::vector<DialogCase> cases = {
        {"code",
         [](ParentWindow* parent, const std::shared_ptr<Project>& project, const Look& look) {
             // The code is created through its command first, so that getRecent below has one to
             // hand to the dialog.
             Command::execute(
                 CodeCommand::createNewCodeCommand(u"Interview code", project->getRootCode(), -1));
             auto* dialog = new CodeEditDlg(GuiConverter::toWxColour(CODE_DEFAULT_CLR), parent);
             dialog->setCode(CodeRegistry::getRecent());
             lookModeless(dialog, look);
         }},
        {"text",
         [](ParentWindow* parent, const std::shared_ptr<Project>& project, const Look& look) {
             Command::execute(DocumentCommand::createNewTextCommand(u"Interview", project));
             auto* dialog = new TextEditDlg(parent);
             dialog->setText(DocumentRegistry::getText(project, u"Interview"));
             lookModeless(dialog, look);
         }},
        {"group",
         [](ParentWindow* parent, const std::shared_ptr<Project>& project, const Look& look) {
             Command::execute(GroupCommand::createNewGroupCommand(u"Group", project, -1));
             auto* dialog = GroupEditDlg::create(parent);
             dialog->setGroup(GroupRegistry::getRecent(project));
             lookModeless(dialog, look);
         }},
        {"person",
         [](ParentWindow* parent, const std::shared_ptr<Project>& project, const Look& look) {
             Command::execute(DocumentCommand::createNewTextCommand(u"Interview", project));
             // A person is created in a text, so the text has to exist before this command; it is
             // found again by its name.
             Command::execute(PersonCommand::createNewPersonCommand(
                 u"Anna", DocumentRegistry::getText(project, u"Interview")));
             auto* dialog = new PersonEditDlg(parent);
             dialog->setPerson(PersonRegistry::getRecent(project));
             lookModeless(dialog, look);
         }},
        {"AI dialog",
         [](ParentWindow* parent, const std::shared_ptr<Project>& project, const Look& look) {
             AIDialogCommand::executeNewAIDialog(u"Dialog", project, -1);
             auto* dialog = AIDialogEditDlg::create(parent);
             dialog->setDialog(AIDialogRegistry::getRecent(project));
             lookModeless(dialog, look);
         }},
        {"mnemonic", [](ParentWindow* parent, const std::shared_ptr<Project>&,
                        const Look& look) { lookModeless(MnemonicEditDlg::create(parent), look); }},
        {"message box",
         [](ParentWindow* parent, const std::shared_ptr<Project>&, const Look& look) {
             // A question with its "Do not show again" box, as a hint shows it.
             auto* box =
                 new MessageDlg(parent, uiText("FUSION_PROJECT_INFO_1"), MessageDlg::YES_NO);
             // The steps of lookModeless are written out here because open takes the name of the
             // hint, which lookModeless does not pass.
             box->setModal(false);
             box->open("TEXT_FIT_HINT");
             look(box);
             box->close();
             box->Destroy();
         }},
        {"crash", [](ParentWindow* parent, const std::shared_ptr<Project>&,
                     const Look& look) { lookModeless(new CrashDialog(parent, true), look); }},
        {"language", [](ParentWindow*, const std::shared_ptr<Project>&,
                        const Look& look) { lookModeless(new LanguageDlg, look); }},
        {"merge explanation",
         [](ParentWindow* parent, const std::shared_ptr<Project>&, const Look& look) {
             // The dialog that follows blocks, so the look is registered beforehand and runs from
             // within that call.
             lookAtNextBox(look);
             FusionProjectDialogs::showExplanationDialog(parent);
         }},
        {"merge identifier",
         [](ParentWindow* parent, const std::shared_ptr<Project>&, const Look& look) {
             lookAtNextBox(look);
             kastr identifier = u"B";
             FusionProjectDialogs::showIdentificatorDialog(parent, identifier);
         }},
        {"merge differences",
         [](ParentWindow* parent, const std::shared_ptr<Project>& project, const Look& look) {
             Command::execute(DocumentCommand::createNewTextCommand(u"Interview", project));
             // One differing text, paired with the name of its counterpart; the other list handed
             // to the dialog stays empty.
             const FusionProjectDifferenceDlg::TextDifferences texts = {
                 {DocumentRegistry::getText(project, u"Interview"), "Interview (B)"}};
             lookModeless(new FusionProjectDifferenceDlg(parent, texts, {}), look);
         }},
        {"login", [](ParentWindow* parent, const std::shared_ptr<Project>&,
                     const Look& look) { lookModeless(RynLoginDlg::create(parent), look); }},
        {"registration",
         [](ParentWindow* parent, const std::shared_ptr<Project>&, const Look& look) {
             lookModeless(RynRegisterDlg::create(parent), look);
         }},
        {"password loss",
         [](ParentWindow* parent, const std::shared_ptr<Project>&, const Look& look) {
             lookModeless(RynPasswordLossDlg::create(parent), look);
         }},
        {"verification",
         [](ParentWindow* parent, const std::shared_ptr<Project>&, const Look& look) {
             lookModeless(RynVerificationDlg::create(parent), look);
         }},
        {"terms",
         [](ParentWindow* parent, const std::shared_ptr<Project>&, const Look& look) {
             lookModeless(RynAcceptAgbDlg::create(parent, "<p>Terms of use</p>", true), look);
         }},
        {"service wait",
         [](ParentWindow* parent, const std::shared_ptr<Project>&, const Look& look) {
             lookModeless(RynWaitDlg::create(parent, RynWaitDlg::busyText()), look);
         }},
        {"contract",
         [](ParentWindow* parent, const std::shared_ptr<Project>&, const Look& look) {
             lookModeless(AvvDetailsDlg::create(parent, sampleContract()), look);
         }},
        {"service messages",
         [](ParentWindow* parent, const std::shared_ptr<Project>&, const Look& look) {
             RynMessage message;
             message.setTitle("Maintenance");
             message.setMessage("The service pauses on Sunday.");
             message.setIsoDateTime("2026-12-01T10:00:00Z");
             message.setDate("01.12.2026");
             lookModeless(RynMessageDlg::create(parent, {message}), look);
         }},
        {"upload", [](ParentWindow* parent, const std::shared_ptr<Project>&,
                      const Look& look) { lookModeless(RynUploadDlg::create(parent), look); }},
        {"media settings",
         [](ParentWindow* parent, const std::shared_ptr<Project>&, const Look& look) {
             lookModeless(MediaSettingsDlg::create(parent), look);
         }},
        {"AI prompt",
         [](ParentWindow* parent, const std::shared_ptr<Project>& project, const Look& look) {
             Command::execute(DocumentCommand::createNewTextCommand(u"Interview", project));
             AIImpulsePromptDlg* dialog = AIImpulsePromptDlg::create(
                 parent, DocumentRegistry::getText(project, u"Interview"), Range(0, 0));
             lookModeless(dialog, look);
         }},
        {"transcription preferences",
         [](ParentWindow* parent, const std::shared_ptr<Project>&, const Look& look) {
             // The page with a pedal of four buttons connected.
             lookAtPage(parent, look, [](wxWindow* frame) {
                 // The pedal's label and rows are set before the page is returned, so the frame is
                 // fitted to the page with them in place.
                 TranscriptionPreferencePanel* page =
                     TranscriptionPreferencePanel::create(frame, mainPrefs);
                 page->setFSInfoLabel("Foot switch");
                 page->setKeys(TranscriptionPreferencePanel::BUTTON_ROWS);
                 return page;
             });
         }},
        PAGE_CASE("AI preferences", AIPreferencePanel::create(frame, mainPrefs)),
        PAGE_CASE("autosave preferences", AutosavePreferencePanel::create(frame, mainPrefs)),
        PAGE_CASE("cancellation preferences", CancellationPreferencePanel::create(frame)),
        PAGE_CASE("password preferences", ChangePasswordPreferencePanel::create(frame)),
        PAGE_CASE("hotkey preferences", HotkeyPreferencePanel::create(frame, mainPrefs)),
        PAGE_CASE("import and export preferences",
                  ImportExportPreferencePanel::create(frame, mainPrefs)),
        PAGE_CASE("language preferences", LanguagePreferencePanel::create(frame, mainPrefs)),
        PAGE_CASE("view preferences", ViewPreferencePanel::create(frame, mainPrefs)),
    };
    return cases;
}

// Keeps one parent window for a whole test and puts back the project that was active before it, so
// that tests running later in the same process find the state they had.
class DialogTextFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = Project::getActiveProject();
        parent = new ParentWindow;
        parent->Show();
        // A failed assertion here skips the test body but not TearDown, which is why the parent is
        // assigned before anything can fail.
        ASSERT_TRUE(showAndWait(parent));
    }
    void TearDown() override {
        // The destruction is deferred, so events are processed here to have the window gone before
        // the next test creates its own.
        parent->Destroy();
        processEvents();
        Project::setActiveProject(previous);
    }

    /// The labels of every dialog built in the language that is set now, by dialog.
    std::map<std::string, std::vector<ShownLabel>> labelsNow() {
        std::map<std::string, std::vector<ShownLabel>> out;
        // Gathered anew in each call, since the texts that lead to the keys change with the
        // language. Cuts can then be compared between languages by key, although the texts differ.
        const auto keys = keysByText();
        for (const DialogCase& dialog : dialogCases()) {
            SCOPED_TRACE(dialog.name);
            // Each dialog over a project of its own, so that what one adds does not reach the
            // next one.
            auto project = ProjectRegistry::create();
            // Dialogs that ask for the active project get this one, the same that their run
            // function fills.
            Project::setActiveProject(project);
            DialogWatchdog watchdog;
            // The entry is created before the dialog runs, so a dialog that shows nothing still
            // appears in the result, with an empty list. The reference stays valid because a
            // std::map does not move its elements.
            std::vector<ShownLabel>& list = out[dialog.name];
            bool looked = false;
            dialog.run(parent, project, [&](wxWindow* window) {
                looked = true;
                EXPECT_TRUE(showAndWait(window));
                EXPECT_TRUE(waitUntilDrawn(window));
                // A wrapped label takes its height from its width in the layout pass after a
                // size: a cut that the settled layout still shows stays after the wait.
                waitFor(
                    [&] {
                        // Each attempt starts from an empty list, so only the last one counts. If
                        // a label is cut in the first attempt and whole in the second, the result
                        // holds it once, as whole; without the clearing the early cut would stay
                        // in the list.
                        list.clear();
                        collectLabels(window, keys, list, NativeLabels::ALL);
                        // Ends the wait as soon as nothing is cut; a dialog with a lasting cut
                        // uses the full 500 milliseconds. The outcome of the wait is not checked,
                        // because a cut is no failure yet: the tests decide that against the
                        // English dialog.
                        return !anyCut(list);
                    },
                    std::chrono::milliseconds(500));
            });
            // Deletes the windows the run has marked for destruction while the project they show
            // still exists.
            processEvents();
            EXPECT_TRUE(looked) << "the dialog was not shown";
            // The earlier project becomes active again before this one is removed, so the active
            // project is never one that the registry has dropped.
            Project::setActiveProject(previous);
            ProjectRegistry::remove(project);
        }
        return out;
    }

    std::shared_ptr<Project> previous;
    ParentWindow* parent = nullptr;
};

TEST_F(DialogTextFitTest, EveryLanguagesTextsFitTheDialogsWhereTheEnglishOnesDo) {
    std::map<std::string, std::set<std::string>> englishCuts;
    {
        // The block ends the English texts before another language is set, while the cuts
        // collected in it outlive it.
        LanguageTexts english("en");
        const auto labels = labelsNow();
        // A dialog without collected labels has no cuts either and would pass in each language, so
        // an empty list counts as a failure of the check itself.
        for (const auto& [name, list] : labels)
            EXPECT_FALSE(list.empty()) << "the check sees the labels of the " << name << " dialog";
        // English cuts are the measure, not failures. If English cuts one label of a dialog and
        // French cuts that one and a second, only the second is reported.
        englishCuts = cutLabels(labels);
    }
    for (const char* language : FIT_LANGUAGES) {
        // English would only be compared with itself. The conversion to std::string makes this a
        // comparison of characters; two char pointers would be compared by address.
        if (std::string(language) == "en")
            continue;
        LanguageTexts texts(language);
        const std::vector<std::string> cut = newCuts(language, cutLabels(labelsNow()), englishCuts);
        // An expectation rather than an assertion, so that one language with cuts does not keep
        // the remaining ones from being checked.
        EXPECT_TRUE(cut.empty()) << "texts cut where the English ones are not:" << joined(cut);
    }
}

TEST_F(DialogTextFitTest, AGermanDialogLabelMadeFortyCharactersLongerIsNamed) {
    // Checks the check: a text known to be too long has to be reported, otherwise the test above
    // could pass without seeing anything.
    std::map<std::string, std::set<std::string>> englishCuts;
    {
        LanguageTexts english("en");
        englishCuts = cutLabels(labelsNow());
    }
    LanguageTexts germanTexts("de");
    // German has to be without new cuts before the text is lengthened, so that the cut found below
    // can only come from the added characters.
    EXPECT_TRUE(newCuts("de", cutLabels(labelsNow()), englishCuts).empty());
    // The login dialog has a fixed width: its title 40 characters longer cannot fit.
    const std::string key = "RYN_ACCOUNT";
    // The collecting is passed as a function, because the dialogs have to be built again once the
    // longer text is in place; labels collected beforehand would show the old one.
    const std::vector<std::string> cut = cutsWithLongerGermanText(
        key, [&] { return labelsNow(); }, englishCuts);
    // A report entry consists of the text's key, the language and the case name from dialogCases,
    // here "RYN_ACCOUNT (de, login)". Renaming the login case means changing this string too.
    // Other entries are allowed, as the same text may be cut in further dialogs.
    EXPECT_NE(std::find(cut.begin(), cut.end(), key + " (de, login)"), cut.end())
        << key << " lengthened is not reported; reported:" << joined(cut);
}

} // namespace
