/*
 * Checks how the controller fills the editor from its filter, how it keeps a caret and a scroll
 * top for each text, and what it logs for a fill. The fixture swaps the view's filter for a plain
 * one, so a test hands over a record, the filter notifies, and the editor's state is read back. A
 * text's position is saved when another text replaces it, which is why the tests move around in
 * one text, put the other and then return. The original filter is put back before the base fixture
 * is torn down.
 */
#include "views/SingleFilterEditorController.h"

#include "analysis/FilterBase.h"
#include "data/Group.h"
#include "prefs/FeatureController.h"

#include "TextViewTestSupport.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using katest::TextViewFixture;

namespace {

/// A filter whose record is taken as given (groups, expired texts, several texts).
class PlainFilter : public FilterBase<FilterData, FilterState>, public FilterDataInterface {
public:
    void initControllers() override {}
    void createComponents() override {}
    void connectComponents() override {}
    // The record is stored before the notification, so a listener that reads the filter while
    // handling it gets the new one. Nothing is compared, so an equal record notifies as well.
    void setData(FilterData record) override {
        data = std::move(record);
        notifyFilterAction(FilterAction::FILTER_CHANGED);
    }
    void setFilterData(FilterData record) override { setData(std::move(record)); }
    FilterData getFilterData() const override { return data; }
};

/// Diagnostic logging on for the lifetime of the object.
struct DiagnosticLogging {
    DiagnosticLogging() {
        FeatureController::getInstance()->enableFeature(FeatureId::DIAGNOSTIC_LOGGING);
    }
    // Doing this in a destructor turns the shared switch off even when a failed ASSERT leaves the
    // test early.
    ~DiagnosticLogging() {
        FeatureController::getInstance()->disableFeature(FeatureId::DIAGNOSTIC_LOGGING);
    }
};

// Accepts, for example, "[EditorCompare] mode=classic build=1.234ms texts=1 chars=500". The time
// needs exactly three decimals, so a scientific form such as 1.23e+00 is refused.
const std::regex LOG_LINE(
    R"(^\[EditorCompare\] mode=classic build=[0-9]+\.[0-9]{3}ms texts=[01] chars=[0-9]+$)");

/// The "[EditorCompare]" lines of the captured standard error.
std::vector<std::string> logLines(const std::string& captured) {
    std::vector<std::string> lines;
    std::istringstream in(captured);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[EditorCompare]", 0) == 0)
            lines.push_back(line);
    return lines;
}

} // namespace

/// The view's own controller, driven through a plain filter fed directly.
class SingleFilterEditorControllerTest : public TextViewFixture {
public:
    void SetUp() override {
        TextViewFixture::SetUp();
        // The editor page is shown (the editor has its size); the controller reads the plain
        // filter from here on.
        show(text);
        controller = view->getSingleFilterEditorController();
        controller->setFilter(&filter);
        // The texts must be long enough for the scroll tops used below, up to 900; moveAround
        // asserts that the top was really reached.
        a = makeLongText(u"A");
        b = makeLongText(u"B");
    }
    // The plain filter is a member and dies with the fixture, so the controller gets the view's
    // own filter back while the view still exists.
    void TearDown() override {
        if (view)
            controller->setFilter(view->getSingleFilter());
        TextViewFixture::TearDown();
    }
    void put(const std::vector<std::shared_ptr<Text>>& texts) { katest::feed(filter, texts); }
    int scrollTop() const { return editor()->getModel().getScrollPosition(); }
    std::optional<CaretLocation> caret() const { return editor()->getCaretLocation(); }
    /// Scrolls the shown text and puts the caret into it.
    void moveAround(int top, int caretPosition) {
        // A failing ASSERT in here returns from this helper only; the calling test carries on.
        editor()->getModel().scrollTo(top, 1);
        ASSERT_EQ(scrollTop(), top);
        editor()->setCaretPosition(caretPosition,
                                   editor()->getModel().getStartBlock()->getDocument(), false);
        ASSERT_TRUE(caret().has_value());
        ASSERT_EQ(caret()->position, caretPosition);
    }
    void removeCaret() {
        // The caret is held by the blocks, so each one is reset until the editor reports none.
        for (Block* block = editor()->getModel().getStartBlock(); block;
             block = block->getNextBlock())
            block->resetCaret();
        ASSERT_FALSE(caret().has_value());
    }

    PlainFilter filter;
    SingleFilterEditorController* controller = nullptr;
    std::shared_ptr<Text> a;
    std::shared_ptr<Text> b;
};

TEST_F(SingleFilterEditorControllerTest, ComingBackToATextRestoresItsCaretAndTop) {
    put({a});
    EXPECT_EQ(shownDocuments(), std::vector<const Document*>{a.get()});
    // Shown for the first time: at the top, the caret at its start.
    EXPECT_EQ(scrollTop(), 0);
    ASSERT_TRUE(caret().has_value());
    EXPECT_EQ(caret()->document, a);
    EXPECT_EQ(caret()->position, 0);
    EXPECT_EQ(editor()->getEditorStyle(), 0x700);
    // The place in this text, 900 and 1234, differs from the 400 and 77 used for the other, so a
    // mix-up between the two would show.
    moveAround(900, 1234);

    put({b});
    EXPECT_EQ(shownDocuments(), std::vector<const Document*>{b.get()});
    EXPECT_EQ(scrollTop(), 0);
    EXPECT_EQ(caret()->position, 0);
    moveAround(400, 77);

    put({a});
    EXPECT_EQ(scrollTop(), 900);
    EXPECT_EQ(caret()->document, a);
    EXPECT_EQ(caret()->position, 1234);

    put({b});
    EXPECT_EQ(scrollTop(), 400);
    EXPECT_EQ(caret()->position, 77);
}

TEST_F(SingleFilterEditorControllerTest, ANullCaretIsNotSaved) {
    put({a});
    moveAround(600, 500);
    put({b});
    put({a});
    ASSERT_EQ(caret()->position, 500);
    // The earlier round saved top 600 and caret 500. This one moves to 300 and 800 and then drops
    // the caret, so leaving the text replaces only the top and 800 is never stored.
    moveAround(300, 800);
    removeCaret();
    put({b});
    put({a});
    // The earlier caret, the later top.
    EXPECT_EQ(caret()->position, 500);
    EXPECT_EQ(scrollTop(), 300);
}

TEST_F(SingleFilterEditorControllerTest, WhileDisabledTheEditorStaysAndARefreshCatchesUp) {
    put({a});
    controller->setEnabled(false);
    put({b});
    EXPECT_EQ(shownDocuments(), std::vector<const Document*>{a.get()});
    // The refresh works while the controller is still disabled: it takes the record the filter
    // already holds, without a new notification.
    controller->refreshEditorFromFilter();
    EXPECT_EQ(shownDocuments(), std::vector<const Document*>{b.get()});
    controller->setEnabled(true);
}

// What a fill shows and logs for each kind of record.
TEST_F(SingleFilterEditorControllerTest, RecordsOfEveryKindFillAndLogAsTheyShould) {
    auto group = std::make_shared<Group>(u"Group", project);
    std::weak_ptr<Text> gone;
    {
        auto deleted = std::make_shared<Text>(u"Deleted", project);
        gone = deleted;
    }
    struct Case {
        const char* name;
        std::function<FilterData()> record;
        std::vector<const Document*> shown;
        std::string logged; // the line's end; empty: no line
    };
    const Case cases[] = {
        {"no texts", [] { return FilterData(); }, {}, "texts=0 chars=0"},
        {"a deleted first text",
         [&] {
             // The living second text is no substitute for the expired first one: the editor ends
             // up empty and no line is logged.
             FilterData d;
             d.setTexts(std::vector<std::weak_ptr<Text>>{gone, a});
             return d;
         },
         {},
         ""},
        {"a group without texts of its own",
         [&] {
             FilterData d;
             d.setGroups(std::vector<std::weak_ptr<Group>>{group});
             return d;
         },
         {},
         "texts=0 chars=0"},
        {"several texts",
         [&] {
             FilterData d;
             // `b` comes first because each case starts with `a` on show, so seeing `b` proves a
             // new fill. The logged length counts the shown text only.
             d.setTexts(std::vector<std::shared_ptr<Text>>{b, a});
             return d;
         },
         {b.get()},
         "texts=1 chars=" + std::to_string(b->getContentLength())},
    };
    DiagnosticLogging logging;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a filled editor shows that the empty cases really clear it. The fill
        // happens before the capture, so its own log line is not counted.
        put({a});
        testing::internal::CaptureStderr();
        filter.setData(c.record());
        const std::vector<std::string> lines = logLines(testing::internal::GetCapturedStderr());
        EXPECT_EQ(shownDocuments(), c.shown);
        if (c.logged.empty()) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(std::regex_match(lines[0], LOG_LINE)) << lines[0];
        EXPECT_TRUE(lines[0].ends_with(" " + c.logged)) << lines[0];
    }
}

TEST_F(SingleFilterEditorControllerTest, TheLogLineLeavesTheStreamsNumberFormat) {
    DiagnosticLogging logging;
    // These settings would spoil the build time if the log line picked them up. They sit on the
    // shared std::cerr, so the defaults are put back after the capture.
    std::cerr << std::setprecision(2) << std::setfill('*') << std::scientific;
    testing::internal::CaptureStderr();
    put({a});
    // Written after the log line, this shows whether the settings survived it: 3.14159 becomes
    // 3.14e+00, eight characters, and the width of 12 adds four asterisks.
    std::cerr << std::setw(12) << 3.14159 << '\n';
    const std::string captured = testing::internal::GetCapturedStderr();
    std::cerr << std::defaultfloat << std::setprecision(6) << std::setfill(' ');
    const std::vector<std::string> lines = logLines(captured);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], LOG_LINE)) << lines[0];
    EXPECT_NE(captured.find("\n****3.14e+00\n"), std::string::npos) << captured;
}

TEST_F(SingleFilterEditorControllerTest, AfterAResetEveryTextOpensAtTheTop) {
    put({a});
    moveAround(700, 300);
    put({b});
    moveAround(200, 30);
    // At this point `a` has a saved place and `b` is still on show at 200 and 30. Neither may come
    // back, so the place of the shown text must not be saved on the way out either.
    controller->reset();
    EXPECT_EQ(controller->getCurrentText(), nullptr);
    for (const auto& shown : {a, b}) {
        put({shown});
        EXPECT_EQ(scrollTop(), 0);
        EXPECT_EQ(caret()->position, 0);
    }
}

// A text made after another was deleted opens at the top, wherever the deleted one was left.
TEST_F(SingleFilterEditorControllerTest, ADeletedTextsPositionsAreForgotten) {
    put({a});
    moveAround(800, 400);
    put({b});
    // The id is read while the text still exists, as the saved positions are asked for by id
    // afterwards.
    const int deletedId = a->getId();
    // Without a saved caret to begin with, the checks after the deletion would prove nothing.
    ASSERT_TRUE(controller->hasSavedCaret(deletedId));
    DocumentRegistry::remove(a);
    a.reset();
    EXPECT_FALSE(controller->hasSavedCaret(deletedId));
    EXPECT_FALSE(controller->hasSavedScrollPos(deletedId));

    auto made = makeLongText(u"New");
    put({made});
    EXPECT_EQ(scrollTop(), 0);
    EXPECT_EQ(caret()->position, 0);
}
