/*
 * Puts two code rows and a mnemonic row on a real canvas in a shown frame, draws the canvas into
 * an image and compares pixels at places taken from the rows' own scopes. The fixture sets up an
 * active project and the frame, and puts the global mnemonics back afterwards. The order matters:
 * the rows are added to a sizer, the frame is shown, a layout is forced, and only then are
 * rectangles and pixels read.
 */
#include "entityrows/PaintedCode.h"
#include "entityrows/PaintedMnemonic.h"

#include "common/gui_test_app.h"
#include "common/window_pixels.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Mnemonics.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "gui/GuiSizes.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedBoxSizer.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>

namespace {

using katest::pixelOf;

/// Code and mnemonic rows drawn by a real canvas into a memory bitmap.
class EntityKindsDrawingTest : public ::testing::Test {
protected:
    EntityKindsDrawingTest() {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        savedMnemonics = Mnemonics::getInstance().getMnemonics();
        frame = new wxFrame(nullptr, wxID_ANY, "rows", wxPoint(40, 40), wxSize(420, 320));
        canvas = new KaCanvas(frame, wxID_ANY, wxTAB_TRAVERSAL, wxString(), true);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(canvas, 1, wxEXPAND);
        frame->SetSizer(sizer);
    }
    // Destroy() on a top-level window only queues the deletion, so events are processed before the
    // mnemonics, the active project and the project itself are taken away from under the rows.
    ~EntityKindsDrawingTest() override {
        frame->Destroy();
        katest::processEvents();
        Mnemonics::getInstance().setMnemonics(savedMnemonics);
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    // Looks the scope up by row and id; the empty rectangle in the key is just a placeholder. A
    // scope that is not found fails the test but does not stop it, and yields an empty rectangle.
    wxRect sceneRect(Painted* row, ScopeId id) {
        auto found = canvas->getPaintedPanel()->findScope(PaintedScope(row, wxRect(), id));
        EXPECT_TRUE(found.has_value()) << id;
        return found ? found->getRect() : wxRect();
    }
    wxImage render() { return katest::drawToImage(canvas, wxDefaultSize, *wxBLUE); }

    // The mnemonic list's shared styles outlive the rows (the frame goes in the destructor).
    Styles mnemonicStyles;
    std::shared_ptr<Project> project;
    std::vector<Mnemonic> savedMnemonics;
    wxFrame* frame;
    KaCanvas* canvas;
};

TEST_F(EntityKindsDrawingTest, CodeRowsGoneCodesAndMnemonicColumns) {
    auto code = CodeRegistry::create(project->getRootCode(), u"Interviews", -1, false);
    code->setColour(CoreColour(30, 160, 90));
    auto gone = std::make_shared<Code>(u"Gone", project);
    // 300 wide letters cannot fit a frame 420 pixels wide, so the replacement has to be cut.
    const Mnemonic mnemonic(u"mfg", kastr(300, u'W'));
    ASSERT_TRUE(Mnemonics::getInstance().addNewMnemonic(mnemonic));

    PaintedBoxSizer* list = PaintedBoxSizer::create(3, wxVERTICAL);
    auto* codeRow = new PaintedCode(code, true, Theme::ENTITY_DARK);
    auto* goneRow = new PaintedCode(gone, false, Theme::ENTITY_DARK);
    mnemonicStyles.setShared(true)
        .setScaledHeight(MNEMONIC_BASE_HEIGHT)
        .setScaledPaddingLeftRight(8)
        .setScaledSpace(4)
        .setExpand(true);
    mnemonicStyles.setBackgroundColor(*wxWHITE);
    mnemonicStyles.setForegroundColor(*wxBLACK);
    auto* mnemonicRow = new PaintedMnemonic(&mnemonicStyles, mnemonic.getId());
    for (PaintedCode* row : {codeRow, goneRow}) {
        row->getStyles()->setExpand(true);
        row->setWithCount(true);
        row->updateItemCount();
        list->addPainted(row);
    }
    list->addPainted(mnemonicRow);
    // Drops the last strong reference; the row holds a weak one and has to draw itself without its
    // code.
    gone.reset();
    canvas->setSizer(list);
    canvas->setVirtualToClientWidth(true);
    ASSERT_TRUE(katest::showAndWait(frame));
    katest::processEvents();
    canvas->layout(true, LayoutMode::Force);

    const wxImage image = render();
    const wxRect body = sceneRect(codeRow, PaintedEntity::BODY_SCOPE);
    EXPECT_EQ(pixelOf(image, wxPoint(body.x + 2, body.y + 2)), wxColour(71, 71, 71));
    // The colour bar lies left of the body, in the code's colour; a gone code's bar is red.
    const wxPoint bar(body.x - 3, body.y + body.height / 2);
    EXPECT_EQ(pixelOf(image, bar), wxColour(30, 160, 90));
    const wxRect goneBody = sceneRect(goneRow, PaintedEntity::BODY_SCOPE);
    EXPECT_EQ(goneBody.height, 44) << "an empty label keeps the row height";
    EXPECT_EQ(pixelOf(image, wxPoint(goneBody.x - 3, goneBody.y + goneBody.height / 2)), *wxRED);

    // The long replacement is drawn in its column, on one line, and nothing beyond it.
    const wxRect column = sceneRect(mnemonicRow, PaintedMnemonic::REPLACEMENT_SCOPE);
    // Guards the pixel counts below, which would say little about a column of almost no width.
    ASSERT_GT(column.width, 20);
    int inside = 0;
    int beyond = 0;
    // Text pixels: the black text, anti-aliased, on the white column.
    const auto dark = [](const wxColour& c) { return c.Red() + c.Green() + c.Blue() < 300; };
    // GetRight() is the last pixel inside the rectangle: with x 100 and width 50 this scans 100 to
    // 149, and the loop for the pixels beyond starts at 151.
    for (int y = column.y; y < column.GetBottom(); ++y) {
        for (int x = column.x; x <= column.GetRight(); ++x)
            inside += dark(pixelOf(image, wxPoint(x, y))) ? 1 : 0;
        // Pure blue sums to 255 and would count as dark too, so this stretch must be covered by
        // the row's white background for the count to stay at 0.
        for (int x = column.GetRight() + 2; x < image.GetWidth() - 8; ++x)
            beyond += dark(pixelOf(image, wxPoint(x, y))) ? 1 : 0;
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(beyond, 0);
    EXPECT_LE(mnemonicRow->getReplacementSize().x, column.width);
}

} // namespace
