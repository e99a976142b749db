// Opening a long text lays out what the window shows first and the rest while the program is
// idle: once that has ended the window shows what a whole layout shows, and the caret, a
// click, a search hit, a far scroll and typing work while it still runs.
#include "editor/Editor.h"

#include "EditorFixture.h"
#include "common/window_pixels.h"
#include "data/SearchMode.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "gui/ScrollBar.h"
#include "utils/Converter.h"

#include <wx/sizer.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using katest::drawToImage;

/// Paragraphs of different lengths, each starting with its own mark "P<n>.".
kastr longTranscript(int paragraphs) {
    kastr out;
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0)
            out += u'\u2029';
        out += u"P" + Converter::str2kastr(std::to_string(i)) + u".";
        const int words = 3 + (i * 37) % 90;
        for (int w = 0; w < words; ++w)
            out += w % 5 == 4 ? u" paragraph" : u" word";
    }
    return out;
}

int differingPixels(const wxImage& a, const wxImage& b) {
    if (a.GetSize() != b.GetSize())
        return a.GetWidth() * a.GetHeight() + 1;
    int differing = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                a.GetBlue(x, y) != b.GetBlue(x, y))
                ++differing;
    return differing;
}

class EditorOpeningTest : public katest::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        opened = makeEditor(0x430);
        whole = makeEditor(0x430);
        // The two are compared pixel for pixel, so each has the same size of its own rather
        // than a share of the frame's: a window manager gives the frame another size than asked
        // (an odd height splits unevenly) and may resize it after it is shown.
        for (Editor* editor : {opened, whole}) {
            wxSizerItem* item = frame->GetSizer()->GetItem(editor);
            item->SetProportion(0);
            item->SetFlag(item->GetFlag() & ~wxEXPAND);
            editor->SetMinSize(wxSize(780, 270));
        }
        ASSERT_TRUE(show());
        ASSERT_EQ(opened->GetClientSize(), whole->GetClientSize());
        text = makeText(u"T", longTranscript(1500));
    }
    void open() {
        opened->setData({DocRange(text, Range(0, 0))});
        opened->getModel().renderVisibleFirst();
        ASSERT_TRUE(opened->getModel().hasEstimatedBlocks());
        ASSERT_FALSE(opened->isDirty());
    }
    /// The other editor laid out whole, its view's top at the same text.
    void fillWholeAt(const ScrollPos& anchor) {
        fill(whole, text);
        whole->getModel().scrollToCaret(anchor, 1);
    }
    int markAt(int paragraph) const {
        const kastr mark = u"P" + Converter::str2kastr(std::to_string(paragraph)) + u".";
        return static_cast<int>(text->getContent().find(mark));
    }
    /// The idle layout to its end, the window painting a small part after each slice as a
    /// caret blink or a hover would (a picture that kept the wrong place shows there).
    bool idleUntilLaidOut() {
        return katest::waitFor([&] {
            const wxRect part(0, opened->GetClientSize().y / 2, 200, 20);
            opened->Refresh(false, &part);
            opened->Update();
            return !opened->getModel().hasEstimatedBlocks();
        });
    }
    /// The region the scroll bar does not cover.
    wxRect textPart(Editor* editor) const {
        const wxSize size = editor->GetClientSize();
        ScrollBar* bar = editor->getScrollBar();
        return wxRect(0, 0, size.x - (bar && bar->IsShown() ? bar->GetSize().x : 0), size.y);
    }
    /// What the display shows of the opened editor is what a whole paint of it shows.
    bool showsItsWholePaint() {
        const wxRect compared = textPart(opened);
        const wxImage painted = drawToImage(opened, opened->GetClientSize()).GetSubImage(compared);
        return katest::waitForScreen(opened, [&](const wxImage& shown) {
            return shown.GetSize() == opened->GetClientSize() &&
                   differingPixels(shown.GetSubImage(compared), painted) == 0;
        });
    }

    Editor* opened = nullptr;
    Editor* whole = nullptr;
    std::shared_ptr<Text> text;
};

} // namespace

TEST_F(EditorOpeningTest, OnceTheIdleLayoutHasEndedTheWindowShowsAWholeLayout) {
    struct Case {
        const char* name;
        std::function<void()> scroll;
    };
    const std::vector<Case> cases = {
        {"at the top", [] {}},
        {"a paragraph far down at the top",
         [&] { opened->getModel().scrollToCaret(markAt(900), text.get(), 0, 1); }},
        {"the scroll bar dragged near the end",
         [&] {
             EditorModel& model = opened->getModel();
             opened->getScrollBar()->setScrollPosition(model.getContentSize().height * 9 / 10,
                                                       ScrollBar::SCROLL_PLAIN);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        c.scroll();
        opened->Refresh(false);
        opened->Update();
        const ScrollPos anchor = opened->getModel().getScrollPos();
        ASSERT_TRUE(idleUntilLaidOut());
        EXPECT_TRUE(showsItsWholePaint()) << "the picture kept through the idle layout";
        // The view's text stayed where it was; the layout and the pixels are a whole layout's.
        const ScrollPos after = opened->getModel().getScrollPos();
        EXPECT_EQ(after.pos, anchor.pos);
        EXPECT_EQ(after.offset, anchor.offset);
        fillWholeAt(anchor);
        EXPECT_EQ(opened->getModel().getContentSize().height,
                  whole->getModel().getContentSize().height);
        EXPECT_EQ(opened->getModel().getScrollPosition(), whole->getModel().getScrollPosition());
        const wxSize size = opened->GetClientSize();
        EXPECT_EQ(differingPixels(drawToImage(opened, size), drawToImage(whole, size)), 0);
    }
}

TEST_F(EditorOpeningTest, CaretClickSearchAndFarScrollWorkWhileTheIdleLayoutRuns) {
    struct Case {
        const char* name;
        std::function<void()> use;
    };
    const std::vector<Case> cases = {
        {"the caret placed far down and scrolled to",
         [&] { opened->getModel().setCaretPositionAndScroll(markAt(1200) + 9, text.get(), 2); }},
        {"a search hit far down",
         [&] {
             opened->getModel().setSearchString(u"P1333.", SEARCH_DEFAULT);
             ASSERT_TRUE(opened->getModel().gotoNextSearchResult(false));
         }},
        {"a scroll far down, then a click in the view",
         [&] {
             opened->getModel().scrollTo(opened->getModel().getContentSize().height * 2 / 3, 1);
             const wxPoint point(300, opened->GetClientSize().y / 2);
             for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
                 wxMouseEvent event(type);
                 event.SetPosition(point);
                 event.SetEventObject(opened);
                 if (type == wxEVT_LEFT_DOWN)
                     event.SetLeftDown(true);
                 opened->ProcessWindowEvent(event);
             }
             opened->endClick();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        c.use();
        ASSERT_TRUE(opened->getModel().hasEstimatedBlocks()) << "the idle layout has not ended";
        EditorModel& model = opened->getModel();
        Block* holder = model.getBlockWithCaret();
        ASSERT_NE(holder, nullptr);
        const int caret = holder->getCaretPos();
        // Shown in the view, and the view shows what a whole layout shows from the same text
        // at its top.
        const CoreRect rect = holder->getCaretRectOn(caret);
        const int y = model.getBlockTop(holder) + rect.y - model.getScrollPosition();
        EXPECT_GE(y, 0);
        EXPECT_LE(y + rect.height, opened->GetClientSize().y);
        const wxSize size = opened->GetClientSize();
        // The other editor draws no caret: neither does this one for the comparison.
        if (model.getSelections().empty())
            opened->activate(false);
        const wxImage shown = drawToImage(opened, size);
        fillWholeAt(model.getScrollPos());
        whole->setCaretPosition(caret, text, false);
        whole->getModel().setSearchString(model.getSearchString(), SEARCH_DEFAULT);
        if (!model.getSelections().empty()) {
            ASSERT_TRUE(whole->getModel().gotoNextSearchResult(false));
        }
        whole->getModel().scrollToCaret(model.getScrollPos(), 1);
        EXPECT_EQ(differingPixels(shown, drawToImage(whole, size)), 0);
        model.clearSelections();
        model.setSearchString(kastr(), SEARCH_DEFAULT);
        whole->getModel().clearSelections();
        whole->getModel().setSearchString(kastr(), SEARCH_DEFAULT);
    }
}

TEST_F(EditorOpeningTest, TypingWhileTheIdleLayoutRunsEndsInTheEditedTextsLayout) {
    open();
    EditorModel& model = opened->getModel();
    model.scrollToCaret(markAt(700), text.get(), 0, 1);
    opened->setCaretPosition(markAt(700) + 4, text, false);
    opened->activate(true);
    for (const wxChar c : wxString("typed words ")) {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = static_cast<int>(c);
        event.m_uniChar = c;
        event.SetEventObject(opened);
        opened->ProcessWindowEvent(event);
    }
    opened->writeBuffer();
    ASSERT_TRUE(model.hasEstimatedBlocks()) << "the idle layout has not ended";
    EXPECT_NE(text->getContent().find(u"typed words"), kastr::npos);
    const ScrollPos anchor = model.getScrollPos();
    ASSERT_TRUE(idleUntilLaidOut());
    EXPECT_TRUE(showsItsWholePaint());
    fillWholeAt(anchor);
    EXPECT_EQ(model.getContentSize().height, whole->getModel().getContentSize().height);
    const wxSize size = opened->GetClientSize();
    whole->setCaretPosition(model.getBlockWithCaret()->getCaretPos(), text, false);
    // The other editor draws no caret: neither does this one for the comparison.
    opened->activate(false);
    EXPECT_EQ(differingPixels(drawToImage(opened, size), drawToImage(whole, size)), 0);
}
