/*
 * Clicks a media bar that has no text behind it and checks what the controller makes of the chosen
 * file. SetUp puts a text manager and the bar in one frame, joins them through the controller and
 * swaps the media file chooser for a lambda that counts its calls and returns a preset path. A
 * test steers the outcome by setting that path before it clicks, then reads the result from the
 * document registry.
 */
#include "controllers/TextManagerMediaBarController.h"

#include "commands/CommandRegistry.h"
#include "data/DocumentRegistry.h"
#include "filedialogs/Files.h"
#include "managers/TextManager.h"
#include "mediagui/MediaBar.h"

#include "ControllersFixture.h"

#include <utility>

using katest::processEvents;

namespace {

class TextManagerMediaBarTest : public katest::ControllersFixture {
public:
    void SetUp() override {
        ControllersFixture::SetUp();
        // The click makes its text as an undoable command, so the project's stack has to exist
        // before a test clicks.
        CommandRegistry::createCommandStack(project);
        manager = TextManager::create(frame, 347);
        bar = MediaBar::create(frame);
        frame->GetSizer()->Add(manager, 1, wxEXPAND);
        frame->GetSizer()->Add(bar, 0, wxEXPAND);
        frame->Layout();
        controller.setTextManager(manager);
        controller.addMediaBar(bar);
        // The lambda holds this fixture, so the chooser it replaces is kept and put back in
        // TearDown; left installed, it would outlive the counters it writes to.
        previous = Files::installMediaChooser([this](wxWindow*, const wxString&) {
            ++chosen;
            return choice;
        });
    }
    void TearDown() override {
        Files::installMediaChooser(std::move(previous));
        ControllersFixture::TearDown();
    }
    /// The bar's media button, as a click on it reaches the bar.
    void clickMediaButton() {
        wxCommandEvent click(wxEVT_BUTTON, MediaBar::FILE_ID);
        click.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(click);
        processEvents();
    }
    std::size_t textCount() const { return DocumentRegistry::getAllTexts(project).size(); }

    TextManagerMediaBarController controller;
    TextManager* manager = nullptr;
    MediaBar* bar = nullptr;
    Files::MediaChooser previous;
    // Starts empty, which the first test uses as a cancelled choice.
    wxString choice;
    int chosen = 0;
};

TEST_F(TextManagerMediaBarTest, MediaChosenWithoutATextMakesOneSelectedTextUndoneInOneStep) {
    ASSERT_TRUE(bar->getData().provider.expired());
    const std::size_t before = textCount();

    // Cancelling the choice makes nothing.
    clickMediaButton();
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(textCount(), before);

    choice = wxString::FromUTF8(katest::sine30().string());
    clickMediaButton();
    ASSERT_EQ(textCount(), before + 1);
    const std::shared_ptr<Text> made = DocumentRegistry::getRecentText();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getMediaFile(), Converter::stdPath2kastr(katest::sine30()));
    EXPECT_EQ(made->getName(), u"sine-30s");
    EXPECT_TRUE(manager->isSelected(made.get()));

    // One undo must bring the count back, so making the text and giving it its media file have to
    // form a single step.
    CommandRegistry::undo(project);
    EXPECT_EQ(textCount(), before);
}

TEST_F(TextManagerMediaBarTest, ATextManagerDestroyedFirstIsForgotten) {
    manager->Destroy();
    processEvents();
    choice = wxString::FromUTF8(katest::sine30().string());
    const std::size_t before = textCount();
    clickMediaButton();
    // The bar still asks for a file, but without a text manager the choice makes no text.
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(textCount(), before);
}

} // namespace
