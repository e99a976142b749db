/*
 * Checks the shared behaviour of small edit dialogs through a minimal one with a single field. The
 * fixture shows a main window and creates the dialog hidden; openDialog() shows it and types a
 * text whose loss can be seen later. Escape, clearing the project and moving or resizing the main
 * window must close the dialog and empty its field, while dragging the dialog itself must leave
 * both alone. The counter of clear() calls tells how often a closing emptied the field.
 */
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "dialogs/KaManagerDialog.h"
#include "gui/GuiSizes.h"

#include "common/english_texts.h"
#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

/// The main window is a dialog event provider, as the program's main frame is.
struct ProviderFrame : public wxFrame, public KaDialogEventProvider {
    ProviderFrame() : wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(500, 400)) {}
};

/// An edit dialog with one field.
class NameDialog : public KaManagerDialog {
public:
    explicit NameDialog(wxTopLevelWindow* parent) : KaManagerDialog(parent, wxID_ANY) {
        caption = createCaptionLabel("Name");
        field = new wxTextCtrl(getContentPanel(), wxID_ANY);
        closeButton = createCloseButton();
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(caption, 0, wxEXPAND);
        sizer->Add(field, 0, wxEXPAND);
        sizer->Add(closeButton, 0);
        getContentPanel()->SetSizer(sizer);
        SetSize(300, 120);
    }
    // Goes into the expected default position at the end of the last test.
    int getDefaultPositionOffset() const override { return 30; }
    void clear() override {
        field->Clear();
        // The count shows a second emptying, which the field's text alone could not: an empty
        // field looks the same after one call or two.
        ++clears;
    }
    KaExtendedLabel* caption;
    wxTextCtrl* field;
    wxWindow* closeButton;
    int clears = 0;
};

class ManagerDialogTest : public ::testing::Test {
protected:
    ManagerDialogTest() {
        mainFrame = new ProviderFrame;
        EXPECT_TRUE(katest::showAndWait(mainFrame));
        dialog = new NameDialog(mainFrame);
    }
    ~ManagerDialogTest() override {
        // Windows are given up with Destroy() and not with delete, the dialog before its parent. A
        // top-level window may be deleted later, when events are handled, so they are run here
        // while the texts still exist.
        dialog->Destroy();
        mainFrame->Destroy();
        katest::processEvents();
    }
    void openDialog() {
        dialog->open(wxPoint(100, 300));
        ASSERT_TRUE(katest::showAndWait(dialog));
        // Set on every opening, since the closing before it emptied the field.
        dialog->field->SetValue("typed");
    }

    katest::EnglishTexts texts;
    ProviderFrame* mainFrame;
    NameDialog* dialog;
    wxUIActionSimulator sim;
};

TEST_F(ManagerDialogTest, EscapeClosesAndEmptiesTheFields) {
    openDialog();
    dialog->field->SetFocus();
    ASSERT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == dialog->field; }));
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
    EXPECT_TRUE(dialog->isCancelled());
    EXPECT_EQ(dialog->field->GetValue(), "");
    EXPECT_EQ(dialog->clears, 1);
}

TEST_F(ManagerDialogTest, ClearingTheProjectClosesIt) {
    const std::shared_ptr<Project> project = ProjectRegistry::create();
    // The project is made active before the dialog opens, so that it is the current one when its
    // registries are cleared.
    Project::setActiveProject(project);
    openDialog();
    ProjectRegistry::clearRegistries(project);
    EXPECT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
    EXPECT_TRUE(dialog->isCancelled()) << "closed with its close action";
    EXPECT_EQ(dialog->field->GetValue(), "");
    // Reset before the project is removed, so that no removed project stays active for the tests
    // that follow.
    Project::setActiveProject(nullptr);
    ProjectRegistry::remove(project);
}

TEST_F(ManagerDialogTest, MovingOrResizingTheMainWindowClosesIt) {
    openDialog();
    mainFrame->Move(mainFrame->GetPosition() + wxPoint(40, 0));
    EXPECT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
    openDialog();
    mainFrame->SetSize(mainFrame->GetSize() + wxSize(30, 30));
    EXPECT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
    // One emptying for the move and one for the resize; a closing that cleared twice would show
    // here.
    EXPECT_EQ(dialog->clears, 2);
}

TEST_F(ManagerDialogTest, DraggedByItsCaptionItStaysOpenWithItsInput) {
    EXPECT_TRUE(dialog->isMoveable());
    openDialog();
    const wxPoint before = dialog->GetScreenPosition();
    const wxRect captionRect = dialog->caption->GetScreenRect();
    // Ten pixels in from the left edge and at half the height, so the press lands on the caption
    // and not on the field below it.
    const wxPoint grab(captionRect.x + 10, captionRect.y + captionRect.height / 2);
    sim.MouseMove(grab);
    ASSERT_TRUE(katest::waitFor([grab] { return wxGetMousePosition() == grab; }));
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([this] { return dialog->isBeingDragged(); }));
    sim.MouseMove(grab + wxPoint(80, 50));
    EXPECT_TRUE(
        katest::waitFor([&] { return dialog->GetScreenPosition() == before + wxPoint(80, 50); }));
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([this] { return !dialog->isBeingDragged(); }));
    // A closing set off by the drag could still be waiting, so events are handled before the
    // dialog is expected to be open.
    katest::processEvents();
    EXPECT_TRUE(dialog->IsShown()) << "moving the dialog itself does not close it";
    EXPECT_EQ(dialog->field->GetValue(), "typed");
    EXPECT_EQ(dialog->clears, 0);
}

TEST_F(ManagerDialogTest, CloseButtonAndFrame) {
    EXPECT_EQ(dialog->closeButton->GetId(), 5001);
    EXPECT_EQ(dynamic_cast<KaButton*>(dialog->closeButton)->getLabelText(), "OK");
    // The minimum is scaled to the display's density first. The button may be wider, as its label
    // can need more room.
    EXPECT_GE(dialog->closeButton->GetBestSize().x,
              dialog->FromDIP(BUTTON_CTA_MIN_WIDTH_BASE.getStandard()));
    EXPECT_TRUE(dialog->HasFlag(wxFRAME_FLOAT_ON_PARENT));
    EXPECT_TRUE(dialog->HasFlag(wxBORDER_NONE));
    EXPECT_EQ(dialog->GetName(), "frame");
    EXPECT_EQ(dialog->GetParent(), mainFrame);
    // The expected y of 270 equals 100 + 400 / 2 - 30: the middle of the rectangle's height less
    // the dialog's offset.
    EXPECT_EQ(KaManagerDialog::defaultPosition(wxRect(10, 100, 200, 400), 10,
                                               dialog->getDefaultPositionOffset()),
              wxPoint(10, 270));
}

} // namespace
