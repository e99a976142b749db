/*
 * Checks the helpers of GuiUtils and GuiConverter against fixed values, measured texts and real
 * windows. The colour tests need no window, while the text tests measure with a memory DC and
 * derive their width limits from the same font the helper cuts with. The file check runs with a
 * recording UserMessages installed in place of the current one, so its error texts can be compared
 * without a dialog. The window tests share a fixture with a shown frame, a panel and three
 * buttons; focus and key input arrive through the event loop, so they mostly wait for a state
 * before checking it.
 */
#include "gui/GuiConverter.h"
#include "gui/GuiUtils.h"
#include "uihooks/UserMessages.h"

#include "common/gui_test_app.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <climits>
#include <filesystem>
#include <memory>

namespace {

// A single character, so dropping one character from a text cut at its front leaves exactly the
// kept suffix.
const wxString GUI_UTILS_ELLIPSIS(wxUniChar(0x2026));

// Contrast after the web's accessibility guidelines, and the quieter colour of a secondary
// text: as far toward its background as it still reads at the ratio, never below it.
TEST(GuiUtilsColourTest, ContrastAndTheSubduedColourOfASecondaryText) {
    // Black and white give the largest ratio, (1 + 0.05) / (0 + 0.05) = 21, in either order; two
    // equal colours give 1.
    EXPECT_NEAR(GuiUtils::contrastRatio(*wxBLACK, *wxWHITE), 21.0, 0.01);
    EXPECT_NEAR(GuiUtils::contrastRatio(*wxWHITE, *wxBLACK), 21.0, 0.01);
    EXPECT_NEAR(GuiUtils::contrastRatio(wxColour(119, 119, 119), *wxWHITE), 4.48, 0.01);
    EXPECT_NEAR(GuiUtils::contrastRatio(wxColour(94, 94, 94), wxColour(94, 94, 94)), 1.0, 1e-9);

    const struct {
        const char* what;
        wxColour foreground;
        wxColour background;
    } cases[] = {
        {"white on a mid grey row", *wxWHITE, wxColour(94, 94, 94)},
        {"white on a selected dark row", *wxWHITE, wxColour(36, 36, 36)},
        {"dark text on white", wxColour(36, 36, 36), *wxWHITE},
        {"black on white", *wxBLACK, *wxWHITE},
        {"light blue on dark grey", wxColour(175, 225, 255), wxColour(71, 71, 71)},
        {"yellow on navy", wxColour(255, 255, 0), wxColour(0, 0, 90)},
        {"red on green, too close already", wxColour(255, 0, 0), wxColour(0, 90, 0)},
    };
    for (const auto& c : cases) {
        const double before = GuiUtils::contrastRatio(c.foreground, c.background);
        const wxColour subdued = GuiUtils::subduedOn(c.foreground, c.background, 4.5);
        const double after = GuiUtils::contrastRatio(subdued, c.background);
        // At or below the wanted ratio there is no room to go quieter, so the colour must come
        // back unchanged. Red on the dark green, at about 2.1, takes this branch.
        if (before <= 4.5) {
            EXPECT_EQ(subdued, c.foreground) << c.what;
            continue;
        }
        EXPECT_GE(after, 4.5) << c.what << ": " << subdued.GetAsString().utf8_string();
        // Quieter, and not by a token amount: close to the ratio.
        EXPECT_LT(after, 4.7) << c.what << ": " << subdued.GetAsString().utf8_string();
        // The result is an opaque mix, not the foreground made transparent.
        EXPECT_EQ(subdued.Alpha(), 255) << c.what;
    }
    // A text that already reads badly is left as it is, not made worse.
    const wxColour grey(131, 136, 139);
    EXPECT_EQ(GuiUtils::subduedOn(grey, wxColour(94, 94, 94), 4.5), grey);
}

TEST(GuiUtilsColourTest, LuminanceHoverAndClampedDarkerLighter) {
    // The scale is 0 to 255 and the weights apply to the plain channel values: 255 * 0.2126 =
    // 54.213 for red, 255 * 0.7152 = 182.376 for green.
    EXPECT_NEAR(GuiUtils::calcRealtiveLuminance(255, 0, 0), 54.213, 1e-9);
    EXPECT_NEAR(GuiUtils::calcRealtiveLuminance(0, 255, 0), 182.376, 1e-9);

    // The hover colour depends on `dark`. A dark colour goes 60% of the way to white, so 10
    // becomes 10 + 0.6 * 245 = 157; a light one keeps 80% of each channel, so 250 becomes 200.
    // Darker and lighter add or subtract the step per channel and clamp to 0 and 255.
    const struct {
        wxColour colour;
        bool dark;
        wxColour hover;
        wxColour darker20;
        wxColour lighter20;
    } cases[] = {
        {wxColour(255, 0, 0), true, wxColour(255, 153, 153), wxColour(235, 0, 0),
         wxColour(255, 20, 20)},
        {wxColour(0, 255, 0), false, wxColour(0, 204, 0), wxColour(0, 235, 0),
         wxColour(20, 255, 20)},
        {wxColour(0, 0, 0), true, wxColour(153, 153, 153), wxColour(0, 0, 0), wxColour(20, 20, 20)},
        {wxColour(255, 255, 255), false, wxColour(204, 204, 204), wxColour(235, 235, 235),
         wxColour(255, 255, 255)},
        // Darker by 20 clamps at 0 instead of wrapping round to 246.
        {wxColour(10, 10, 10), true, wxColour(157, 157, 157), wxColour(0, 0, 0),
         wxColour(30, 30, 30)},
        {wxColour(250, 240, 5), false, wxColour(200, 192, 4), wxColour(230, 220, 0),
         wxColour(255, 255, 25)},
    };
    for (const auto& c : cases) {
        const std::string name = c.colour.GetAsString(wxC2S_CSS_SYNTAX).utf8_string();
        EXPECT_EQ(GuiUtils::isDarkClr(c.colour), c.dark) << name;
        EXPECT_EQ(GuiUtils::getHoverClr(c.colour), c.hover) << name;
        EXPECT_EQ(GuiUtils::makeDarker(c.colour, 20), c.darker20) << name;
        EXPECT_EQ(GuiUtils::makeLighter(c.colour, 20), c.lighter20) << name;
        // A step of 0 leaves the channels alone, so this isolates the alpha: the 10 passed in is
        // not kept.
        EXPECT_EQ(
            GuiUtils::makeDarker(wxColour(c.colour.Red(), c.colour.Green(), c.colour.Blue(), 10), 0)
                .Alpha(),
            255);
    }
    // The boundary is exclusive: luminance exactly 128 is light.
    EXPECT_FALSE(GuiUtils::isDarkClr(128, 128, 128));
    // One step less in red gives 128 - 0.2126 = 127.79, just below the boundary.
    EXPECT_TRUE(GuiUtils::isDarkClr(127, 128, 128));
    // Red takes the highest byte: 18, 52 and 86 are 0x12, 0x34 and 0x56.
    EXPECT_EQ(GuiUtils::wxColourToInt(wxColour(18, 52, 86)), 0x123456);
}

TEST(GuiConverterTest, CoreColoursAndHex) {
    EXPECT_EQ(GuiConverter::toWxColour(CODE_DEFAULT_CLR), wxColour(4, 75, 155));
    // A default CoreColour becomes an invalid wxColour, not black, so "no colour" survives the
    // conversion.
    EXPECT_FALSE(GuiConverter::toWxColour(CoreColour()).IsOk());
    EXPECT_EQ(GuiConverter::toCoreColour(wxColour(1, 2, 3)), CoreColour(1, 2, 3));
    EXPECT_EQ(GuiConverter::wxClrToHex(wxColour(255, 0, 128)), "FF0080");
    // Each channel takes two digits, with a leading zero where needed, and the alpha of 7 is left
    // out.
    EXPECT_EQ(GuiConverter::wxClrToHex(wxColour(0, 10, 11, 7)), "000A0B");
}

TEST(GuiUtilsTextTest, CutStringToLength) {
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    // The font is set before anything is measured, because the widths below must come from the
    // font used for cutting.
    dc.SetFont(wxFont(wxFontInfo(10).FaceName("DejaVu Sans")));
    const int E = dc.GetTextExtent(GUI_UTILS_ELLIPSIS).x;
    wxSize size;

    EXPECT_EQ(GuiUtils::cutStringToLength(dc, "fits", 500, &size), "fits");
    EXPECT_EQ(size, wxSize(dc.GetTextExtent("fits").x, dc.GetCharHeight()));
    // A single character is returned whole even where it does not fit, without an ellipsis.
    EXPECT_EQ(GuiUtils::cutStringToLength(dc, "W", 1, &size), "W");
    EXPECT_EQ(GuiUtils::cutStringToLength(dc, "", 10, &size), "");
    // An empty text has no width but still reports the height of a line.
    EXPECT_EQ(size, wxSize(0, dc.GetCharHeight()));

    const wxString text = "interview transcript";
    // Exactly the room for "interview" and the ellipsis, so the cut must fall after the ninth
    // character.
    const int W = dc.GetTextExtent("interview").x + E;
    const wxString end = GuiUtils::cutStringToLength(dc, text, W, &size);
    EXPECT_EQ(end, "interview" + GUI_UTILS_ELLIPSIS);
    EXPECT_LE(size.x, W);
    // The last argument moves the cut to the front: the end of the text stays and the ellipsis
    // leads.
    const wxString start = GuiUtils::cutStringToLength(dc, text, W, &size, true);
    ASSERT_TRUE(start.StartsWith(GUI_UTILS_ELLIPSIS));
    const wxString suffix = start.Mid(1);
    EXPECT_TRUE(text.EndsWith(suffix));
    EXPECT_LE(size.x, W);
    // The longest suffix that fits: one more character would not.
    EXPECT_GT(dc.GetTextExtent(text.Right(suffix.length() + 1)).x + E, W);
    // Too narrow for anything: one character stays.
    EXPECT_EQ(GuiUtils::cutStringToLength(dc, text, 2, &size), "i" + GUI_UTILS_ELLIPSIS);
    EXPECT_EQ(GuiUtils::cutStringToLength(dc, text, 2, &size, true), GUI_UTILS_ELLIPSIS + "t");
}

TEST(GuiUtilsTextTest, SnippedCodeLabel) {
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    const wxFont font(wxFontInfo(10).FaceName("DejaVu Sans"));
    const wxString sep = wxString(" ") + wxUniChar(0x2014) + " ";
    wxSize size;
    EXPECT_EQ(GuiUtils::getSnippedCodeLabel(&dc, "Top", {}, font, 500, &size), "Top");
    // A width of -1 means no limit. The path comes first, in the order given, and the name last.
    EXPECT_EQ(GuiUtils::getSnippedCodeLabel(&dc, "Leaf", {"Root", "Branch"}, font, -1, &size),
              "Root" + sep + "Branch" + sep + "Leaf");
    EXPECT_EQ(size, dc.GetTextExtent("Root" + sep + "Branch" + sep + "Leaf"));

    const int leaf = dc.GetTextExtent("Leaf").x;
    // The 40 pixels beyond the name are too few for the whole path, so the path is shortened while
    // the name stays complete.
    const wxString label =
        GuiUtils::getSnippedCodeLabel(&dc, "Leaf", {"Root", "Branch"}, font, leaf + 40, &size);
    EXPECT_TRUE(label.EndsWith("Leaf")) << label;
    EXPECT_TRUE(label.Contains(GUI_UTILS_ELLIPSIS)) << label;
    EXPECT_LE(size.x, leaf + 40);
    // A name that itself does not fit is cut, without any path.
    EXPECT_EQ(GuiUtils::getSnippedCodeLabel(&dc, "Leafleafleaf", {"Root"}, font, leaf, &size)
                  .Find("Root"),
              wxNOT_FOUND);
}

TEST(GuiUtilsTest, NumpadDistanceAndFileCheck) {
    // The digits build a decimal number from left to right: 0, then 6, then 65.
    EXPECT_EQ(GuiUtils::createKeyCodeOfNumpadCombination({WXK_NUMPAD0, WXK_NUMPAD6, WXK_NUMPAD5}),
              65);
    EXPECT_EQ(GuiUtils::createKeyCodeOfNumpadCombination({}), 0);
    // A key that is not a numpad digit is passed over and does not end the number: 1, 'A', 2 gives
    // 12.
    EXPECT_EQ(GuiUtils::createKeyCodeOfNumpadCombination({WXK_NUMPAD1, 'A', WXK_NUMPAD2}), 12);
    // Twelve nines are far above the range of int; the result stops at INT_MAX instead of
    // overflowing.
    EXPECT_EQ(GuiUtils::createKeyCodeOfNumpadCombination(std::vector<int>(12, WXK_NUMPAD9)),
              INT_MAX);
    EXPECT_EQ(GuiUtils::getDistance(wxPoint(0, 0), wxPoint(3, 4)), 5);
    // The distance is a whole number: the square root of 2, about 1.41, comes back as 1.
    EXPECT_EQ(GuiUtils::getDistance(wxPoint(0, 0), wxPoint(1, 1)), 1);

    katest::TempDir dir;
    // Stands in for the message box: it records the text and answers OK at once, so the test does
    // not block on a dialog.
    struct FakeMessages : UserMessages {
        std::vector<wxString> texts;
        int ask(const UserMessage& message) override {
            EXPECT_EQ(message.buttons, MessageButtons::OK);
            // The file's name is marked as the user's text; the box shows it as typed.
            texts.push_back(plainMessageText(message.text));
            return wxID_OK;
        }
        std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
            return std::nullopt;
        }
    } fake;
    // `install` returns the object it replaces, which is kept here so that the end of the test can
    // put it back.
    UserMessages* previous = UserMessages::install(&fake);
    const std::vector<wxString>& messages = fake.texts;
    const auto readable = dir / "notes.txt";
    katest::writeFile(readable, "x");
    EXPECT_TRUE(GuiUtils::checkFileExistenceWithGuiErrorNotification(nullptr, readable.string()));
    EXPECT_FALSE(GuiUtils::checkFileExistenceWithGuiErrorNotification(
        nullptr, (dir / "missing.kat").string()));
    // One message after two checks shows that the readable file produced none.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The file missing.kat was not found at the specified location.");
    if (::geteuid() != 0) { // root reads everything
        // The file still exists but can't be read, which leads to the second message and not to
        // "not found".
        std::filesystem::permissions(readable, std::filesystem::perms::none);
        EXPECT_FALSE(
            GuiUtils::checkFileExistenceWithGuiErrorNotification(nullptr, readable.string()));
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1], "The file notes.txt can't be opened. Please check that you have "
                               "access to the file.");
    }
    UserMessages::install(previous);
}

class GuiUtilsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "focus", wxPoint(50, 50), wxSize(300, 200));
        panel = new wxPanel(frame);
        for (int i = 0; i < 3; ++i)
            buttons.push_back(new wxButton(panel, wxID_ANY, wxString::Format("b%d", i),
                                           wxPoint(10 + 90 * i, 10)));
        // The focus tests need a window that is really on screen; if it does not appear, the
        // assertion fails the test before its body runs.
        ASSERT_TRUE(katest::showAndWait(frame));
    }
    void TearDown() override {
        // Destroying the frame takes the panel and the buttons with it, so the raw pointers need
        // no delete.
        frame->Destroy();
        katest::processEvents();
    }
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    std::vector<wxWindow*> buttons;
};

TEST_F(GuiUtilsWindowTest, NavigateFocusWrapsAround) {
    buttons[0]->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == buttons[0]; }));
    GuiUtils::navigateFocus(buttons, true);
    EXPECT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == buttons[1]; }));
    // Moving on from the last button tests the wrap to the first one.
    buttons[2]->SetFocus();
    katest::waitFor([&] { return wxWindow::FindFocus() == buttons[2]; });
    GuiUtils::navigateFocus(buttons, true);
    EXPECT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == buttons[0]; }));
    GuiUtils::navigateFocus(buttons, false); // backward from the first goes to the last
    EXPECT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == buttons[2]; }));
    // An empty list has nowhere to go, so the focus has to stay on the third button.
    GuiUtils::navigateFocus({}, true);
    EXPECT_EQ(wxWindow::FindFocus(), buttons[2]);
}

TEST_F(GuiUtilsWindowTest, HierarchyHelpers) {
    // The possible ancestor comes first. The frame is the button's grandparent, so the whole chain
    // counts; a window also counts as its own child, a sibling or null does not.
    EXPECT_TRUE(GuiUtils::isChildOf(frame, buttons[1]));
    EXPECT_TRUE(GuiUtils::isChildOf(buttons[1], buttons[1]));
    EXPECT_FALSE(GuiUtils::isChildOf(buttons[0], buttons[1]));
    EXPECT_FALSE(GuiUtils::isChildOf(nullptr, buttons[1]));
    EXPECT_TRUE(GuiUtils::isHierarchicalVisible(buttons[0]));

    EXPECT_EQ(GuiUtils::getNearestWindow<wxFrame>(buttons[0]), frame);
    EXPECT_EQ(GuiUtils::getNearestWindow<wxPanel>(buttons[0], true), panel);
    // Only the panel is hidden. The button keeps its own shown state but is no longer visible
    // through its parents.
    panel->Hide();
    EXPECT_FALSE(GuiUtils::isHierarchicalVisible(buttons[0]));
    // With `true`, the hidden panel on the way ends the search, although the frame above it is
    // still shown. Without it, the search passes the panel and finds the frame.
    EXPECT_EQ(GuiUtils::getNearestWindow<wxFrame>(buttons[0], true), nullptr);
    EXPECT_EQ(GuiUtils::getNearestWindow<wxPanel>(panel, true), nullptr); // hidden itself
    EXPECT_EQ(GuiUtils::getNearestWindow<wxFrame>(buttons[0], false), frame);

    struct Sink : wxEvtHandler {
        int count = 0;
        void onSize(wxSizeEvent& e) {
            ++count;
            e.Skip();
        }
    } sink;
    // Called once on the panel, this must also connect the windows below it.
    GuiUtils::connectRecursive(&sink, panel, wxID_ANY, wxEVT_SIZE, &Sink::onSize);
    wxSizeEvent event(wxSize(1, 1));
    // A size event does not travel up to the parent, so the count of 1 comes from the button's own
    // connection; the panel's event then adds the second.
    buttons[2]->ProcessWindowEvent(event);
    EXPECT_EQ(sink.count, 1);
    panel->ProcessWindowEvent(event);
    EXPECT_EQ(sink.count, 2);

    const wxPoint centre = GuiUtils::getDisplayCentre(true);
    // With a size, the result is the top left corner that centres it: half of 100 by 50 is taken
    // off the centre.
    EXPECT_EQ(GuiUtils::getDisplayCentre(wxSize(100, 50), true),
              wxPoint(centre.x - 50, centre.y - 25));
}

TEST_F(GuiUtilsWindowTest, EmulatedKeyReachesTheFocusedWindow) {
    wxString typed;
    buttons[1]->Bind(wxEVT_CHAR,
                     [&typed](wxKeyEvent& e) { typed += wxUniChar(e.GetUnicodeKey()); });
    buttons[1]->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == buttons[1]; }));
    // Both characters lie outside ASCII, the second in Unicode's private use range, so the full
    // code must survive the way through the key event.
    GuiUtils::emulateKey(L'\u00e4');
    GuiUtils::emulateKey(0xF475);
    // The keys may arrive later, so the test waits for both before it compares their order.
    EXPECT_TRUE(katest::waitFor([&] { return typed.length() == 2; }));
    EXPECT_EQ(typed, wxString(L"\u00e4\uF475"));
}

} // namespace
