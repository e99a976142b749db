/*
 * Runs a summary filter panel against a small project and checks what it selects, shows and
 * announces. The fixture puts a new panel into the frame and attaches a recorder to it; helpers
 * pass lists of texts, groups, codes or dialogs to the panel's setters. A test then performs a
 * step and compares the selected object, the buttons, the data and the recorded messages, whose
 * order counts because they are compared as one string. Most tests are tables whose cases run in
 * sequence on one panel, so a case can depend on the selection left by the one before.
 */
#include "FilterPanelTestSupport.h"

#include "common/window_pixels.h"

#include "analysis/FilterManagerControllers.h"
#include "controls/KaButton.h"
#include "entityrows/PaintedEntity.h"
#include "filters/SummaryFilter.h"
#include "gui/GuiColours.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedSizer.h"

#include <functional>

using namespace filtertest;

namespace {

// Expected when a helper changes the selection. The cases put one more FILTER_CHANGED in front, so
// a single change of selection announces the filter twice, first and last.
const std::string SELECTION = "TEXT_SELECTION_CHANGED GROUP_SELECTION_CHANGED "
                              "CODE_SELECTION_CHANGED AIDIALOG_SELECTION_CHANGED FILTER_CHANGED";
// Expected when the data are set as a whole or the selection is cleared from within. Unlike
// SELECTION it has no AIDIALOG_SELECTION_CHANGED, even when the cleared object was a dialog.
const std::string SET_DATA =
    "TEXT_SELECTION_CHANGED GROUP_SELECTION_CHANGED CODE_SELECTION_CHANGED FILTER_CHANGED";

class SummaryFilterTest : public FilterPanelFixture {
protected:
    // The recorder is attached last, so whatever creating and placing the panel sends is not
    // recorded.
    void SetUp() override {
        FilterPanelFixture::SetUp();
        panel = SummaryFilter::create(frame);
        place(panel);
        recorder.attach(*panel);
    }

    // The weak list is held in a local because begin() and end() must come from the same
    // container; two calls of weakList would give iterators into two different temporaries.
    void selectTexts(const std::vector<std::shared_ptr<Text>>& list) {
        const auto weak = weakList(list);
        panel->setTextFilterData(TextFilterData(weak.begin(), weak.end()));
    }
    void selectGroups(const std::vector<std::shared_ptr<Group>>& list) {
        const auto weak = weakList(list);
        panel->setGroupFilterData(GroupFilterData(weak.begin(), weak.end()));
    }
    void selectCodes(const std::vector<std::shared_ptr<Code>>& list) {
        const auto weak = weakList(list);
        panel->setCodeFilterData(CodeFilterData(weak.begin(), weak.end()));
    }
    void selectDialogs(const std::vector<std::shared_ptr<AIDialog>>& list) {
        const auto weak = weakList(list);
        panel->setAIDialogFilterData(AIDialogFilterData(weak.begin(), weak.end()));
    }
    /// The business id of the one row, -1 without one.
    int rowId() const {
        // Items without an element are passed over; the first one that has an element decides.
        for (const PaintedSizerItem& item : *panel->getCanvas()->getSizer())
            if (const LayoutSupport* element = item.getElement())
                return element->getBusinessId();
        return -1;
    }

    // Not owned here: the panel is a window and is never deleted by the fixture. After a test
    // calls Destroy on it, the pointer dangles and must not be used.
    SummaryFilter* panel = nullptr;
    // take() returns the messages since the last take() and empties the record, so a call whose
    // result is ignored discards what the preparation caused.
    HubRecorder recorder;
};

} // namespace

TEST_F(SummaryFilterTest, AFreshPanel) {
    const SummaryFilterData fresh = panel->getData();
    EXPECT_TRUE(fresh.includeCodings);
    EXPECT_FALSE(fresh.includeMemos);
    EXPECT_FALSE(fresh.includeComments);
    // The data count as empty although includeCodings is set: the default choice alone is no
    // filter.
    EXPECT_TRUE(fresh.empty());
    EXPECT_EQ(panel->GetId(), SummaryFilter::PANEL_ID);
    for (KaButton* button :
         {panel->getCodingsButton(), panel->getMemosButton(), panel->getCommentsButton()})
        EXPECT_TRUE(button->IsShown());
    EXPECT_EQ(panel->getCodingsButton()->getLabelText(), "Coded passages");
    EXPECT_EQ(panel->getMemosButton()->getLabelText(), "Memos");
    EXPECT_EQ(panel->getCommentsButton()->getLabelText(), "Comments");
    EXPECT_FALSE(panel->getCanvas()->IsShown());
    EXPECT_FALSE(panel->getCodingsButton()->isSelected()) << "not set before the first setData";
    // Data and buttons start out of step: includeCodings was already true above while its button
    // was unselected. clear() sets the data and thereby brings the buttons into line.
    panel->clear();
    EXPECT_TRUE(panel->getCodingsButton()->isSelected()) << "from the first setData on";
    EXPECT_FALSE(panel->getMemosButton()->isSelected());
    EXPECT_FALSE(panel->getCommentsButton()->isSelected());
}

TEST_F(SummaryFilterTest, Selection) {
    const auto t1 = newText(u"T1");
    const auto t2 = newText(u"T2");
    const auto g = newGroup(u"G");
    recorder.take();
    struct Case {
        const char* name;
        std::function<void()> step;
        // Only compared for identity; the shared pointers at the top of the test keep the objects
        // alive.
        const Memoable* selected;
        std::string announced;
    };
    // The order matters. The third case goes from the group back to T1 and ignores T2, so the
    // fourth really does select the object already held and must announce nothing. The fifth
    // empties the selection, which the sixth then finds empty and still announces, because setData
    // sends its messages without comparing.
    const Case cases[] = {
        {"a text", [&] { selectTexts({t1}); }, t1.get(), "FILTER_CHANGED " + SELECTION},
        {"then a group", [&] { selectGroups({g}); }, g.get(), "FILTER_CHANGED " + SELECTION},
        {"further entries of the list ignored",
         [&] {
             selectTexts({t1, t2});
         },
         t1.get(), "FILTER_CHANGED " + SELECTION},
        {"the same object again", [&] { selectTexts({t1}); }, t1.get(), ""},
        {"the held one missing", [&] { selectTexts({}); }, nullptr, "FILTER_CHANGED " + SELECTION},
        {"setData that changes nothing", [&] { panel->setData(SummaryFilterData()); }, nullptr,
         SET_DATA},
    };
    for (const Case& c : cases) {
        c.step();
        EXPECT_EQ(panel->getSelectedObject().get(), c.selected) << c.name;
        EXPECT_EQ(recorder.take(), c.announced) << c.name;
        // The canvas holds the row of the selected object and is hidden without one.
        EXPECT_EQ(panel->getCanvas()->IsShown(), c.selected != nullptr) << c.name;
    }
    // The same objects leave the buttons alone.
    selectTexts({t1});
    // Serves as a mark: if selecting T1 again set the buttons from the data, this state could be
    // overwritten.
    panel->getCodingsButton()->setSelected(false);
    selectTexts({t1});
    EXPECT_FALSE(panel->getCodingsButton()->isSelected());
    // An expired first added entry leaves the selection.
    std::weak_ptr<Text> gone;
    {
        // The end of the block drops the only shared pointer the test holds, so the weak one has
        // expired by the time it goes into a list.
        auto loose = std::make_shared<Text>(u"loose", project);
        gone = loose;
    }
    recorder.take();
    // T1 is held already, so the expired entry is the only one added. There is no object to switch
    // to, and the panel keeps T1 silently.
    panel->setTextFilterData(TextFilterData{t1, gone});
    EXPECT_EQ(panel->getSelectedObject(), t1);
    EXPECT_EQ(recorder.take(), "");
}

TEST_F(SummaryFilterTest, Kinds) {
    const auto t = newText(u"T");
    const auto g = newGroup(u"G");
    const auto d = newDialog(u"D");
    const auto leaf = newCode(u"Leaf");
    const auto parent = newCode(u"Parent");
    // Gives the parent its subcode; the case for the parent expects another comments label than a
    // leaf, which has no comments button.
    newCode(u"Child", parent);
    const auto memo = project->getMemoCode();
    const auto aiMemo = project->getAIMemoCode();
    // The cases pass both codes on and the end of the test dereferences one, so going on without
    // them would crash.
    ASSERT_TRUE(memo && aiMemo);
    struct Case {
        const char* name;
        std::function<void()> select;
        bool comments;
        // Null where the comments button is hidden; its label is then not checked.
        const char* commentsLabel;
        bool codings;
        bool memosSelected;
    };
    // The ordinary code stands between the two pseudo-codes on purpose: the first hides the
    // codings button and selects memos, the leaf must undo both, and the second must bring them
    // about again. The AI code comes last because the checks after the loop need its row.
    const Case cases[] = {
        {"none", [&] { panel->clear(); }, true, "Comments", true, false},
        {"text", [&] { selectTexts({t}); }, false, nullptr, true, false},
        {"AI dialog", [&] { selectDialogs({d}); }, false, nullptr, true, false},
        {"group", [&] { selectGroups({g}); }, true, "Comments of the group", true, false},
        {"code with subcodes", [&] { selectCodes({parent}); }, true, "Comments of the subcodes",
         true, false},
        {"code without subcodes", [&] { selectCodes({leaf}); }, false, nullptr, true, false},
        {"memo pseudo-code", [&] { selectCodes({memo}); }, false, nullptr, false, true},
        {"an ordinary code next", [&] { selectCodes({leaf}); }, false, nullptr, true, false},
        {"AI impulse pseudo-code", [&] { selectCodes({aiMemo}); }, false, nullptr, false, true},
    };
    for (const Case& c : cases) {
        c.select();
        EXPECT_EQ(panel->getCommentsButton()->IsShown(), c.comments) << c.name;
        if (c.commentsLabel) {
            EXPECT_EQ(panel->getCommentsButton()->getLabelText(), c.commentsLabel) << c.name;
        }
        EXPECT_EQ(panel->getCodingsButton()->IsShown(), c.codings) << c.name;
        EXPECT_TRUE(panel->getMemosButton()->IsShown()) << c.name;
        EXPECT_EQ(panel->getMemosButton()->isSelected(), c.memosSelected) << c.name;
        EXPECT_EQ(panel->getData().includeMemos, c.memosSelected) << c.name;
    }
    // The AI impulse pseudo-code's row is painted in the AI colour.
    ASSERT_EQ(rowId(), aiMemo->getId());
    // Gives the canvas its place and size before its pixels are looked at.
    frame->Layout();
    EXPECT_TRUE(katest::waitForScreen(panel->getCanvas(), [](const wxImage& image) {
        // Asks for more than 20 matching pixels, so that a few stray ones do not pass for text.
        return katest::countNear(image, wxRect(image.GetSize()), AI_WORD_CLR, 30) > 20;
    })) << "text in AI_WORD_CLR on the row";
}

TEST_F(SummaryFilterTest, Toggles) {
    const auto t = newText(u"T");
    // Without this the codings button would still be unselected while its flag is true, as on a
    // fresh panel.
    panel->clear();
    recorder.take();
    struct Case {
        const char* name;
        // Button and flag are functions so that each use reads the panel's present state; a stored
        // flag would not show the effect of a click.
        std::function<KaButton*()> button;
        std::function<bool()> flag;
    };
    const Case cases[] = {
        {"codings", [&] { return panel->getCodingsButton(); },
         [&] { return panel->getData().includeCodings; }},
        {"memos", [&] { return panel->getMemosButton(); },
         [&] { return panel->getData().includeMemos; }},
        {"comments", [&] { return panel->getCommentsButton(); },
         [&] { return panel->getData().includeComments; }},
    };
    // The pass without a selection has to come first. Both passes expect the flag to flip, but
    // only with a text selected is the toggle announced.
    for (bool selected : {false, true}) {
        if (selected)
            selectTexts({t});
        // A selected text hides the comments button, so it is shown by hand, and the layout gives
        // it a place where it can be clicked.
        panel->getCommentsButton()->Show();
        frame->Layout();
        recorder.take();
        for (const Case& c : cases) {
            // Compared with its earlier value because the defaults differ: codings start true,
            // memos and comments false.
            const bool before = c.flag();
            click(c.button());
            EXPECT_NE(c.flag(), before) << c.name;
            EXPECT_EQ(recorder.take(), selected ? "FILTER_CHANGED" : "") << c.name;
            // The second click restores the flag, so the next case and the next pass start from
            // the defaults again.
            click(c.button());
            recorder.take();
        }
    }
    // The memo toggle is the user's choice that clear restores; codings and comments stay.
    click(panel->getMemosButton());
    // The comments button is still visible from the loop. After the three clicks memos and
    // comments are true and codings false, each the opposite of its default, so a clear() that
    // reset any of them would be noticed.
    click(panel->getCommentsButton());
    click(panel->getCodingsButton());
    ASSERT_TRUE(panel->getData().includeMemos);
    panel->clear();
    const SummaryFilterData cleared = panel->getData();
    EXPECT_TRUE(cleared.includeMemos);
    EXPECT_TRUE(cleared.includeComments);
    EXPECT_FALSE(cleared.includeCodings);
    EXPECT_TRUE(panel->getMemosButton()->isSelected());
    EXPECT_TRUE(panel->getCommentsButton()->isSelected());
    EXPECT_FALSE(panel->getCodingsButton()->isSelected());
}

TEST_F(SummaryFilterTest, TheProject) {
    const auto t = newText(u"T");
    const auto g = newGroup(u"G");
    const auto other = newGroup(u"Other");
    const auto d = newDialog(u"D");
    const auto c = newCode(u"C");
    const auto unrelated = newCode(u"Unrelated");
    // A second project, so that a dialog can be removed whose project is not the panel's.
    auto foreignProject = ProjectRegistry::create();
    const auto foreign = AIDialogRegistry::create(u"F", foreignProject, -1, true);
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> step;
        std::string announced;
        // The increase in the panel's update counter during the step, not its absolute value.
        int canvasUpdates;
        const Memoable* selectedAfter;
        const char* commentsLabel; // null: not checked
    };
    // Filled by the step of the first case and deleted by that of the third. The lambdas capture
    // it by reference, so it has to be declared before the table.
    std::shared_ptr<Code> sub;
    // An empty before keeps the selection of the preceding case: the code C stays selected through
    // the first four cases until it is deleted. Moving or removing a case therefore changes what
    // later ones start from.
    const Case cases[] = {
        {"a subcode created under the selected code", [&] { selectCodes({c}); },
         [&] { sub = newCode(u"Sub", c); }, "FILTER_CHANGED FILTER_CHANGED", 2, c.get(),
         "Comments of the subcodes"},
        {"any code changed while a code is selected", [] {},
         [&] { Command::execute(CodeCommand::createRenameCodeCommand(unrelated, u"U2")); },
         "FILTER_CHANGED", 1, c.get(), nullptr},
        {"a subcode of the selected code deleted", [] {}, [&] { deleteCode(sub); },
         "FILTER_CHANGED FILTER_CHANGED FILTER_CHANGED", 2, c.get(), nullptr},
        // The parent's change of children comes first: a code is still selected then.
        {"the selected code deleted", [] {}, [&] { deleteCode(c); },
         "FILTER_CHANGED FILTER_CHANGED " + SET_DATA, 2, nullptr, nullptr},
        {"the selected text retitled", [&] { selectTexts({t}); },
         [&] { Command::execute(DocumentCommand::createSetTitleCommand(t, u"T2")); }, "", 1,
         t.get(), nullptr},
        {"the selected text deleted", [] {}, [&] { deleteText(t); }, "FILTER_CHANGED " + SET_DATA,
         1, nullptr, nullptr},
        {"the selected group renamed", [&] { selectGroups({g}); },
         [&] { Command::execute(GroupCommand::createRenameGroupCommand(g, u"G2")); }, "", 1,
         g.get(), nullptr},
        {"members of another group changed", [] {},
         [&] {
             // The filter is announced because a group's members changed, but the selected group's
             // row stays as it is, hence no canvas update.
             Command::execute(GroupCommand::createInsertToGroupCommand(other, newText(u"Member")));
         },
         "FILTER_CHANGED", 0, g.get(), nullptr},
        {"the selected group deleted", [] {}, [&] { deleteGroup(g); }, "FILTER_CHANGED " + SET_DATA,
         1, nullptr, nullptr},
        {"the selected dialog modified", [&] { selectDialogs({d}); },
         [&] { Command::execute(AIDialogCommand::createRenameAIDialogCommand(d, u"D2")); }, "", 1,
         d.get(), nullptr},
        {"a dialog of another project deleted", [] {}, [&] { AIDialogRegistry::remove(foreign); },
         "", 0, d.get(), nullptr},
        {"the selected dialog deleted", [] {}, [&] { deleteDialog(d); },
         "FILTER_CHANGED " + SET_DATA, 1, nullptr, nullptr},
    };
    // This c hides the code of the same name; the lambdas in the table were written outside the
    // loop and still mean the code.
    for (const Case& c : cases) {
        c.before();
        recorder.take();
        // Read after the preparation, so that updates caused by selecting are not counted as the
        // step's.
        const int updates = panel->getCanvasUpdateCount();
        c.step();
        // Lets queued events run before the messages and updates are compared.
        katest::processEvents();
        EXPECT_EQ(recorder.take(), c.announced) << c.name;
        EXPECT_EQ(panel->getCanvasUpdateCount() - updates, c.canvasUpdates) << c.name;
        EXPECT_EQ(panel->getSelectedObject().get(), c.selectedAfter) << c.name;
        if (c.commentsLabel) {
            EXPECT_EQ(panel->getCommentsButton()->getLabelText(), c.commentsLabel) << c.name;
        }
    }
    // The project was created through the registry, so it is taken out there for the tests that
    // follow.
    ProjectRegistry::remove(foreignProject);
}

TEST_F(SummaryFilterTest, TheCloseIconClears) {
    const auto t = newText(u"T");
    selectTexts({t});
    // The row must be laid out before its scopes have usable rectangles.
    frame->Layout();
    katest::processEvents();
    recorder.take();
    const auto body = katest::scopeOf(panel->getCanvas(), t->getId(), PaintedEntity::BODY_SCOPE);
    ASSERT_TRUE(body.has_value());
    // The label's end of the row (the row is as wide as its label and icon).
    PaintedScope label = *body;
    // Changes only the copy: 16 pixels from the row's left edge at full height, so the click stays
    // at the start of the label.
    label.setRect(wxRect(body->getRect().GetPosition(), wxSize(16, body->getRect().height)));
    katest::clickScope(panel->getCanvas(), label);
    EXPECT_EQ(panel->getSelectedObject(), t) << "a click beside the icon does nothing";
    EXPECT_EQ(recorder.take(), "");
    const auto close = katest::scopeOf(panel->getCanvas(), t->getId(), PaintedEntity::CLOSE_SCOPE);
    ASSERT_TRUE(close.has_value());
    katest::clickScope(panel->getCanvas(), *close);
    EXPECT_EQ(panel->getSelectedObject(), nullptr);
    // The same messages as when the selected object is deleted: the icon clears the panel through
    // setData too.
    EXPECT_EQ(recorder.take(), "FILTER_CHANGED " + SET_DATA);
}

TEST_F(SummaryFilterTest, NothingOfADestroyedPanelIsCalled) {
    const auto t = newText(u"T");
    const auto c = newCode(u"C");
    const auto d = newDialog(u"D");
    selectCodes({c});
    // Makes the panel an active filter first; otherwise the count of 0 after its destruction would
    // prove nothing.
    panel->setActive(true);
    panel->Destroy();
    katest::processEvents();
    EXPECT_EQ(CodeFilterManagerController::getInstance().activeFilterCount(), 0u);
    // From here on each kind of object the panel can select is changed or deleted, beginning with
    // a subcode of the code it held, which makes a living panel announce and repaint. A listener
    // left behind would be called on freed memory.
    newCode(u"Sub", c);
    Command::execute(DocumentCommand::createSetTitleCommand(t, u"T2"));
    deleteText(t);
    newGroup(u"G");
    Command::execute(AIDialogCommand::createRenameAIDialogCommand(d, u"D2"));
    deleteDialog(d);
    deleteCode(c);
    // SUCCEED checks nothing itself; a late call shows as a crash or as a sanitizer report.
    SUCCEED() << "clean under AddressSanitizer";
}

TEST_F(SummaryFilterTest, Screenshot) {
    const auto c = newCode(u"Work and family");
    newCode(u"Care", c);
    newCode(u"Careers", c);
    selectCodes({c});
    sim.MouseMove(wxPoint(1500, 1100));
    frame->Layout();
    wxImage shown;
    EXPECT_TRUE(katest::waitForScreen(panel, [&](const wxImage& image) {
        // Copied before the condition is tested, so the picture saved below is the last one
        // examined, even if the wait fails.
        shown = image;
        return panel->getCanvas()->IsShownOnScreen();
    }));
    const auto file = katest::artifactDir() / "summary_filter_code_with_subcodes.png";
    // Saving as PNG needs wxWidgets' PNG image handler to be registered.
    EXPECT_TRUE(shown.SaveFile(file.string(), wxBITMAP_TYPE_PNG));
}
