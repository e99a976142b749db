// The AI dialog view's three editors filled from a real dialog filter: dialogs and their texts
// made with commands, the status messages of answers placed as the AI assistant places them,
// real editors in a frame.
#include "controllers/AIDialogFilterEditorController.h"

#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "mediagui/MediaProjectFixture.h"

#include "analysis/AIDialogFilter.h"
#include "commands/AIDialogCommand.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/MetaInfo.h"
#include "data/Project.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "services/ai/DocMessageUtil.h"
#include "utils/Markers.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

namespace {

using katest::processEvents;

const kastr PAR = PAR_SIGN;

class AIDialogFilterEditorControllerTest : public katest::MediaProjectFixture {
protected:
    void SetUp() override {
        MediaProjectFixture::SetUp();
        frame =
            new wxFrame(nullptr, wxID_ANY, "AI dialog editors", wxPoint(30, 30), wxSize(800, 700));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        source = new Editor(frame, wxID_ANY);
        chat = new Editor(frame, 374);
        prompt = new Editor(frame, 376);
        other = new wxTextCtrl(frame, wxID_ANY);
        for (wxWindow* window : {static_cast<wxWindow*>(source), static_cast<wxWindow*>(chat),
                                 static_cast<wxWindow*>(prompt)})
            sizer->Add(window, 1, wxEXPAND);
        sizer->Add(other, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        ASSERT_TRUE(katest::showAndWait(frame));
        filter = std::make_unique<AIDialogFilter>();
        controller = std::make_unique<AIDialogFilterEditorController>();
        controller->setFilter(filter.get());
        controller->setChatEditor(chat);
        controller->setInitTextEditor(source);
        controller->setPromptEditor(prompt);
        controller->setUpdateCallback([this] { ++callbacks; });
    }
    void TearDown() override {
        controller.reset();
        filter.reset();
        if (frame)
            frame->Destroy();
        frame = nullptr;
        processEvents();
        MediaProjectFixture::TearDown();
    }

    std::shared_ptr<AIDialog> newDialog(const kastr& name) {
        AIDialogCommand::executeNewAIDialog(name, project, -1);
        return AIDialogRegistry::getRecent(project);
    }
    static void insert(const std::shared_ptr<Document>& document, int position, const kastr& text) {
        Command::execute(DocumentCommand::createInsertTextCommand(document, position, text, {}));
    }
    void select(const std::shared_ptr<AIDialog>& dialog) {
        filter->setAIDialogFilterData(AIDialogFilterData{{dialog}});
    }
    /// The documents the editor shows, in order, each once.
    static std::vector<const Document*> shown(Editor* editor) {
        std::vector<const Document*> out;
        for (const DocRange& block : editor->getData())
            if (out.empty() || out.back() != block.getDocument().get())
                out.push_back(block.getDocument().get());
        return out;
    }

    wxFrame* frame = nullptr;
    Editor* source = nullptr;
    Editor* chat = nullptr;
    Editor* prompt = nullptr;
    wxTextCtrl* other = nullptr;
    std::unique_ptr<AIDialogFilter> filter;
    std::unique_ptr<AIDialogFilterEditorController> controller;
    int callbacks = 0;
    katest::EnglishTexts english;
};

} // namespace

// The status messages left in a chat go by the ranges that placed them: a recorded message
// goes with the paragraph breaks placed with it, the same words typed by the user stay, and the
// removal takes no undo step, so undoing the user's last edit restores exactly that edit.
TEST_F(AIDialogFilterEditorControllerTest, RecordedStatusMessagesGoAndTypedWordsStay) {
    const kastr thinking = u"[Thinking...]";
    struct Case {
        const char* name;
        kastr typed;     // the user's text, one undo step
        bool recorded;   // a status message placed after it
        kastr shownChat; // the chat after the filter change
    };
    const Case cases[] = {
        {"a recorded message goes", u"Question", true, u"Question"},
        {"typed words stay", u"Question " + thinking, false, u"Question " + thinking},
        {"typed words stay beside a recorded message", u"I saw " + thinking, true,
         u"I saw " + thinking},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dialog = newDialog(u"D");
        const std::shared_ptr<Document> text = dialog->getDialogText();
        const kastr before = text->getContent();
        insert(text, 0, c.typed);
        if (c.recorded)
            DocMessageUtil::getInstance().placeTemporaryStatusMessage(
                AIStatus::THINKING, text, DocMessagePlacement::SEPARATE_PARAGRAPH);
        const int shownBefore = callbacks;
        select(dialog);
        EXPECT_EQ(text->getContent(), c.shownChat);
        EXPECT_EQ(shown(chat), std::vector<const Document*>{text.get()});
        EXPECT_EQ(callbacks, shownBefore + 1);

        CommandRegistry::undo(project);
        EXPECT_EQ(text->getContent(), before);
        filter->clear();
    }
}

// However many status messages a chat has shown, each placed as the AI assistant places it and
// removed when the view shows the chat, the chat then holds exactly what it held without them.
TEST_F(AIDialogFilterEditorControllerTest, ChatAfterStatusMessagesEqualsTheChatWithoutThem) {
    const auto separate = DocMessagePlacement::SEPARATE_PARAGRAPH;
    const auto inLine = DocMessagePlacement::APPEND_INLINE;
    struct Message {
        AIStatus status;
        DocMessagePlacement placement;
    };
    struct Case {
        const char* name;
        kastr chat;
        std::vector<Message> messages; // each placed and then removed, three rounds
    };
    const Case cases[] = {
        {"a question, a message of its own paragraph",
         u"Question",
         {{AIStatus::THINKING, separate}}},
        {"a question, the statuses of an answer in turn",
         u"Question",
         {{AIStatus::WAITING_FOR_RESPONSE, inLine},
          {AIStatus::PROCESSING_RESPONSE, separate},
          {AIStatus::THINKING, separate}}},
        {"a chat ending in a paragraph break",
         u"Answer" + PAR,
         {{AIStatus::THINKING, separate}, {AIStatus::WAITING_FOR_RESPONSE, inLine}}},
        {"an empty chat", u"", {{AIStatus::PROCESSING_RESPONSE, separate}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dialog = newDialog(u"D");
        const std::shared_ptr<Document> text = dialog->getDialogText();
        if (!c.chat.empty())
            insert(text, 0, c.chat);
        const kastr without = text->getContent();
        for (int round = 1; round <= 3; ++round) {
            for (const Message& message : c.messages) {
                DocMessageUtil::getInstance().placeTemporaryStatusMessage(message.status, text,
                                                                          message.placement);
                ASSERT_NE(text->getContent(), without);
                select(dialog);
                EXPECT_EQ(text->getContent(), without) << "round " << round;
                EXPECT_EQ(shown(chat), std::vector<const Document*>{text.get()});
                filter->clear();
            }
        }
    }
}

// Filling and its edge cases: the source and prompt of a dialog; no dialog leaves the editors
// empty and the prompt on the temporary project without taking the focus; a deleted first
// dialog leaves chat and source empty, the prompt as it was, and calls nobody.
TEST_F(AIDialogFilterEditorControllerTest, FillsTheEditorsAndHandlesMissingDialogs) {
    const auto dialog = newDialog(u"D");
    insert(dialog->getOriginal(), 0, u"The passage");
    insert(dialog->getDialogText(), 0, u"The chat");
    insert(dialog->getUserPrompt(), 0, u"Why?");
    select(dialog);
    EXPECT_EQ(shown(source), std::vector<const Document*>{dialog->getOriginal().get()});
    EXPECT_EQ(shown(chat), std::vector<const Document*>{dialog->getDialogText().get()});
    EXPECT_EQ(shown(prompt), std::vector<const Document*>{dialog->getUserPrompt().get()});
    EXPECT_EQ(prompt->getUsedProject(), project);
    EXPECT_EQ(chat->getEditorStyle(), 0x728);
    EXPECT_EQ(source->getEditorStyle(), 0x72C);
    EXPECT_TRUE(controller->hasPromptContent());
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == prompt; }));

    other->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == other; }));
    filter->clear();
    EXPECT_TRUE(chat->getData().empty());
    EXPECT_TRUE(source->getData().empty());
    EXPECT_TRUE(prompt->getData().empty());
    EXPECT_EQ(prompt->getUsedProject(), Project::getTempProject());
    EXPECT_FALSE(controller->hasPromptContent());
    EXPECT_EQ(callbacks, 2);
    processEvents();
    EXPECT_EQ(wxWindow::FindFocus(), other);

    // A dialog outside the registry whose last owner lets go while the filter holds it.
    select(dialog);
    auto loose = std::make_shared<AIDialog>(u"Loose", project);
    filter->setAIDialogFilterData(AIDialogFilterData{{loose}});
    ASSERT_EQ(shown(chat), std::vector<const Document*>{loose->getDialogText().get()});
    const auto promptShown = shown(prompt);
    const int before = callbacks;
    loose.reset();
    ASSERT_TRUE(filter->getData().getAIDialogs().front().expired());
    filter->notifyFilterAction(FilterAction::FILTER_CHANGED);
    EXPECT_TRUE(chat->getData().empty());
    EXPECT_TRUE(source->getData().empty());
    EXPECT_EQ(shown(prompt), promptShown);
    EXPECT_EQ(callbacks, before);
}

// A dialog without original, chat or prompt shows empty editors and nothing breaks.
TEST_F(AIDialogFilterEditorControllerTest, PromptContentAndReset) {
    const auto dialog = newDialog(u"D");
    insert(dialog->getDialogText(), 0, u"The chat");
    select(dialog);
    EXPECT_FALSE(controller->hasPromptContent());
    insert(dialog->getUserPrompt(), 0, u"x");
    EXPECT_TRUE(controller->hasPromptContent());

    const int before = callbacks;
    controller->reset();
    EXPECT_TRUE(chat->getData().empty());
    EXPECT_TRUE(source->getData().empty());
    EXPECT_EQ(shown(prompt), std::vector<const Document*>{dialog->getUserPrompt().get()});
    EXPECT_EQ(callbacks, before + 1);
}
