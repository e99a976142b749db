/*
 * Checks the entity rows without a display: labels, counts, levels, type masks, tool tips, clones
 * and colour bars for each kind of row. The fixture installs a fixed-width measurer and an active
 * project with one text; the tests build entities, wrap them in rows and compare what the rows
 * report before and after the entities change or go. Most rows hold weak references, so releasing
 * the entity leaves a row that must still answer and lay out, whereas a document range row keeps
 * its document alive. Counts are stored in the row and have to be refreshed with
 * updateItemCount().
 */
#include "entityrows/PaintedAIDialog.h"
#include "entityrows/PaintedAIMetaInfo.h"
#include "entityrows/PaintedCode.h"
#include "entityrows/PaintedComment.h"
#include "entityrows/PaintedDocRange.h"
#include "entityrows/PaintedGroup.h"
#include "entityrows/PaintedPerson.h"
#include "entityrows/PaintedRynFile.h"
#include "entityrows/PaintedText.h"
#include "gui/StyleSets.h"

#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "gui/GuiConverter.h"
#include "gui/GuiSizes.h"
#include "gui/TextMeasurer.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

/// Exposes the protected tag rule of the person row.
class PersonProbe : public PaintedPerson {
public:
    using PaintedPerson::PaintedPerson;
    using PaintedPerson::shouldDrawTag;
};

/// Exposes the bar colour of the code row.
class CodeProbe : public PaintedCode {
public:
    using PaintedCode::PaintedCode;
    using PaintedCode::useProvideColorBarColor;
};

/// The smallest concrete row on the blank entity row; it keeps the default hooks.
class BlankRow : public PaintedEntity {
public:
    // Uses the base class's default constructor, which is the state the blank row test examines;
    // the other rows here are built with a theme or with styles.
    BlankRow() = default;
    BlankRow(const BlankRow& other) = default;
    // Returns a new row that the caller owns, so the tests put clones into a unique_ptr straight
    // away.
    BlankRow* clone() const override { return new BlankRow(*this); }
    wxString getLabel() const override { return {}; }
    std::shared_ptr<Memoable> getMemoableShPtr() const override { return nullptr; }
};

/// Exposes the bar colour of the comment item.
class CommentProbe : public PaintedComment {
public:
    using PaintedComment::PaintedComment;
    using PaintedComment::useProvideColorBarColor;
};

/// A registered project with one text, laid out with the fixed-width measurer (7 x 14): no
/// font is created, so the rows lay out without a display.
class EntityKindsTest : public ::testing::Test {
protected:
    // The text tables and the language come first because the rows and the expected values both
    // read uiText().
    void SetUp() override {
        registerUiTextTables();
        Inits::setLanguage();
        // Without this check a table that failed to load could go unnoticed: expected and actual
        // text would both be empty and compare equal.
        ASSERT_FALSE(uiText("AI_IMPULSES_EMPHASIZED").empty());
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        text = std::make_shared<Text>(u"Interview", project);
        // Room for 200 one-character codings per test, since codings() moves one position on with
        // each coding it makes.
        const kastr content(200, u'x');
        text->setContent(content, Document::computeParaStarts(content));
    }
    // The project stops being the active one before it is removed from the registry.
    void TearDown() override {
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    std::shared_ptr<Code> code(const std::shared_ptr<Code>& parent, const kastr& name) {
        return CodeRegistry::create(parent, name, -1, false);
    }
    // Adds n codings of one character each. The position runs on across calls and codes, so no two
    // of them share a range: 2, 3 and 4 codings take the positions 0-1, 2-4 and 5-8.
    void codings(const std::shared_ptr<Code>& c, int n) {
        for (int i = 0; i < n; ++i)
            PassageRegistry::insert(PassageRegistry::create(text, Range(next++, 1), c), false);
    }
    // The layout is forced, so a row that was laid out before goes through it again, for instance
    // after a rename.
    LayoutResult lay(PaintedEntity& row, int width = 300) {
        return row.layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, width, -1),
                          Boundaries(), LayoutMode::Force);
    }
    // Switches the count on and refreshes it before reading. Later changes to the entity need
    // another updateItemCount(), because getItemCount() returns the stored number.
    static unsigned counted(PaintedEntity& row) {
        row.setWithCount(true);
        row.updateItemCount();
        return row.getItemCount();
    }

    // Declared ahead of the object that installs it: members are destroyed in reverse order, so
    // the installer goes while the measurer it points to still exists.
    FixedWidthTextMeasurer measurer{7, 14};
    ScopedTextMeasurer installed{&measurer};
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    // Start of the next coding made by codings(). It starts at 0 for each test, as every test gets
    // a fixture of its own.
    int next = 0;
};

TEST_F(EntityKindsTest, CodeLevelsAndCountsFollowTheTree) {
    auto top = code(project->getRootCode(), u"Top");
    auto child = code(top, u"Child");
    auto grandchild = code(child, u"Grandchild");
    top->setColour(CoreColour(10, 20, 30));
    codings(top, 2);
    codings(child, 3);
    codings(grandchild, 4);

    // One code with its expected depth below the root code and its expected count when the row is
    // collapsed and when it is expanded.
    struct Case {
        std::shared_ptr<Code> code;
        unsigned level;
        unsigned collapsed;
        unsigned expanded;
    };
    // A collapsed row counts its whole subtree, an expanded one just its own codings, since the
    // children then have rows of their own. For the top code that is 2 + 3 + 4 = 9 against 2, for
    // the child 3 + 4 = 7 against 3.
    const Case cases[] = {
        {top, 0, 9, 2},
        {child, 1, 7, 3},
        {grandchild, 2, 4, 4}, // no children: its own codings either way
    };
    for (const Case& c : cases) {
        PaintedCode row(c.code, false, Theme::ENTITY_DARK);
        row.updateLevel();
        EXPECT_EQ(row.getLevel(), c.level) << row.getLabel();
        // Rows start collapsed, so the first count is the one for the subtree.
        EXPECT_TRUE(row.isCollapsed());
        EXPECT_EQ(counted(row), c.collapsed) << row.getLabel();
        row.setCollapsed(false);
        row.updateItemCount();
        EXPECT_EQ(row.getItemCount(), c.expanded) << row.getLabel();
        EXPECT_TRUE(row.isWithColorBar());
        EXPECT_EQ(row.getLabel(), Converter::kastr2wxstr(c.code->getName()));
        EXPECT_EQ(row.getMemoableShPtr(), std::shared_ptr<Memoable>(c.code));
    }

    CodeProbe coloured(top, false, Theme::ENTITY_DARK);
    EXPECT_EQ(coloured.useProvideColorBarColor(), wxColour(10, 20, 30));
    // Made without the registry, so the local pointer is the last owner and reset() really ends
    // the code. The bar then falls back to red.
    auto loose = std::make_shared<Code>(u"Loose", project);
    CodeProbe goneRow(loose, false, Theme::ENTITY_DARK);
    loose.reset();
    EXPECT_EQ(goneRow.useProvideColorBarColor(), *wxRED);

    // One more coding shows after the next update only.
    PaintedCode row(child, false, Theme::ENTITY_DARK);
    EXPECT_EQ(counted(row), 7u);
    // The grandchild goes from 4 to 5 codings, but the stored 7 stays until the update makes it 3
    // + 5 = 8.
    codings(grandchild, 1);
    EXPECT_EQ(row.getItemCount(), 7u);
    row.updateItemCount();
    EXPECT_EQ(row.getItemCount(), 8u);
    EXPECT_EQ(row.getCountText(), "8");
    // A coding moved to another code and a coding removed show at the next update too.
    auto moved = PassageRegistry::getCodings(grandchild.get()).front();
    // The coding leaves the grandchild (5 to 4) for the top code (2 to 3), which lies outside this
    // row's subtree: 3 + 4 = 7.
    moved->setCode(top);
    row.updateItemCount();
    EXPECT_EQ(row.getItemCount(), 7u);
    // Takes one of the child's own codings away, which leaves 2 + 4 = 6.
    PassageRegistry::remove(PassageRegistry::getCodings(child.get()).front());
    row.updateItemCount();
    EXPECT_EQ(row.getItemCount(), 6u);
    // The top row sees the moved coding as its own: 3 + 2 + 4 = 9, the same sum as at the start
    // although the parts have changed.
    PaintedCode topRow(top, false, Theme::ENTITY_DARK);
    EXPECT_EQ(counted(topRow), 9u);
}

TEST_F(EntityKindsTest, CodeLabelsToolTipsAndClone) {
    auto top = code(project->getRootCode(), u"Top");
    auto child = code(top, u"Child");
    PaintedCode row(child, true, Theme::ENTITY_DARK);
    EXPECT_EQ(row.getLabel(), "Child");
    row.setLabelWithPath(true);
    // The path is compared with the code's own getPath(); the two checks after it make sure that
    // it runs from the top code down to the child.
    EXPECT_EQ(row.getLabel(), Converter::kastr2wxstr(child->getPath()));
    EXPECT_TRUE(row.getLabel().StartsWith("Top")) << row.getLabel();
    EXPECT_TRUE(row.getLabel().EndsWith("Child")) << row.getLabel();

    // The tool tip depends on the scope under the mouse: the close button and the colour bar
    // explain their action, the body shows the code's path.
    EXPECT_EQ(*row.provideToolTip(PaintedEntity::CLOSE_SCOPE, wxPoint()),
              uiText("REMOVE_FROM_FILTER"));
    EXPECT_EQ(*row.provideToolTip(PaintedEntity::COLOR_BAR_SCOPE, wxPoint()), uiText("SET_COLOR"));
    EXPECT_EQ(*row.provideToolTip(PaintedEntity::BODY_SCOPE, wxPoint()),
              Converter::kastr2wxstr(child->getPath()));
    // A long path is cut to the limit.
    auto deep = code(child, kastr(500, u'd'));
    PaintedCode deepRow(deep, false, Theme::ENTITY_DARK);
    const wxString tip = *deepRow.provideToolTip(PaintedEntity::BODY_SCOPE, wxPoint());
    EXPECT_LE(tip.length(), 360u);
    EXPECT_EQ(tip, Converter::kastr2wxstr(deep->getSnippedPath(360)));
    // The limit is read when the tip is asked for, so a change applies to a row that already
    // exists.
    deepRow.setToolTipMaxChars(40);
    EXPECT_LE(deepRow.provideToolTip(PaintedEntity::BODY_SCOPE, wxPoint())->length(), 40u);

    // 12 differs from the default, so the copy can show it only if clone() carries the setting
    // over.
    row.setToolTipMaxChars(12);
    std::unique_ptr<PaintedCode> copy(row.clone());
    EXPECT_TRUE(copy->isLabelWithPath());
    EXPECT_EQ(copy->getToolTipMaxChars(), 12);
    EXPECT_EQ(copy->getCode().lock(), child);
    EXPECT_TRUE(copy->isWithClose());
    EXPECT_TRUE(copy->isWithColorBar());
    // The mask joins the bits that the entity rows have in common with the bit of the kind itself:
    // 0x107 + 0x400 = 0x507. getExactType() returns the kind's bit alone.
    EXPECT_EQ(copy->getTypeMask(), 0x507u);
    EXPECT_EQ(copy->getExactType(), 0x400u);

    // Re-targeting changes what the row shows.
    copy->setLabelWithPath(false);
    // The copy has a reference of its own, and its label follows the new code once the path
    // display is off.
    copy->setCode(top);
    EXPECT_EQ(copy->getLabel(), "Top");
}

// The rows for the two memo codes count memos attached to comments rather than codings: the memo
// code takes the ordinary memos, the AI memo code the impulses on AI comments.
TEST_F(EntityKindsTest, MemoCodesCountMemosOnComments) {
    auto plain = PassageRegistry::create(text, Range(0, 5));
    auto ai = PassageRegistry::createAIComment(text, Range(10, 5));
    PassageRegistry::insert(plain, false);
    PassageRegistry::insert(ai, false);
    // Attaches the given numbers of ordinary memos and of impulses to a comment; repeated calls
    // add to what is there.
    auto add = [](const std::shared_ptr<Comment>& comment, int memos, int impulses) {
        for (int i = 0; i < memos; ++i)
            comment->addMemo(DocumentRegistry::createMemo(comment));
        for (int i = 0; i < impulses; ++i)
            comment->addMemo(DocumentRegistry::createImpuls(comment));
    };
    add(plain, 2, 1); // an impulse on a plain comment counts for neither memo code
    // With these the ordinary memos come to 2 + 1 = 3 and the impulses on the AI comment to 3.
    // Equal totals arise from different parts.
    add(ai, 1, 3);
    // Codings with the memo codes do not count.
    codings(project->getMemoCode(), 5);

    PaintedCode memos(project->getMemoCode(), false, Theme::ENTITY_DARK);
    EXPECT_EQ(counted(memos), 3u);
    // For a memo code the count is the same collapsed or expanded.
    memos.setCollapsed(false);
    memos.updateItemCount();
    EXPECT_EQ(memos.getItemCount(), 3u);

    PaintedAIMemoCode impulses(project->getAIMemoCode(), false, Theme::ENTITY_DARK);
    EXPECT_EQ(counted(impulses), 3u);
    EXPECT_EQ(impulses.getLabel(), uiText("AI_IMPULSES_EMPHASIZED"));
    EXPECT_TRUE(impulses.getLabel().Contains("<em>")) << impulses.getLabel();
    EXPECT_EQ(impulses.getTypeMask(), 0x507u);
    std::unique_ptr<PaintedCode> copy(impulses.clone());
    EXPECT_EQ(copy->getLabel(), uiText("AI_IMPULSES_EMPHASIZED"));
    // An AI memo code row over an ordinary code keeps its label but counts the code's codings.
    auto other = code(project->getRootCode(), u"Other");
    // The label comes from the class of the row, the way of counting from the code it refers to,
    // so this row reports the 2 codings.
    codings(other, 2);
    PaintedAIMemoCode misplaced(other, false, Theme::ENTITY_DARK);
    EXPECT_EQ(misplaced.getLabel(), uiText("AI_IMPULSES_EMPHASIZED"));
    EXPECT_EQ(counted(misplaced), 2u);

    // A further impulse on the AI comment raises the count from 3 to 4, again after an update.
    add(ai, 0, 1);
    impulses.updateItemCount();
    EXPECT_EQ(impulses.getItemCount(), 4u);
}

TEST_F(EntityKindsTest, NamesAreLaidOutAsTypedMarksAndAll) {
    // A name that looks like the program's emphasis mark-up is a name: every character of it is
    // shown (7 px each with the fixed-width measurer); only the program's own text of the AI
    // memos reads its marks.
    const kastr typed = u"<em>x</em>";
    auto namedCode = code(project->getRootCode(), typed);
    auto namedText = std::make_shared<Text>(typed, project);
    auto namedPerson = std::make_shared<Person>(typed, text, project);
    auto namedGroup = std::make_shared<Group>(typed, project);
    auto namedDialog = std::make_shared<AIDialog>(typed, project);
    std::vector<std::unique_ptr<PaintedEntity>> rows;
    rows.emplace_back(new PaintedCode(namedCode, false, Theme::ENTITY_DARK));
    rows.emplace_back(new PaintedText(namedText, false, Theme::ENTITY_DARK));
    rows.emplace_back(new PaintedPerson(namedPerson, false, Theme::ENTITY_DARK));
    rows.emplace_back(new PaintedGroup(namedGroup, false, Theme::ENTITY_DARK));
    rows.emplace_back(new PaintedAIDialog(namedDialog, false, Theme::ENTITY_DARK));
    for (const auto& row : rows) {
        SCOPED_TRACE(row->getLabel().ToStdString());
        // The label text itself would look right either way. What separates the cases is the
        // emphasis flag and the width measured by the layout.
        EXPECT_EQ(row->getLabel(), Converter::kastr2wxstr(typed));
        EXPECT_FALSE(row->labelHoldsEmphasis());
        lay(*row);
        const InnerScope* label = row->findScope(PaintedEntity::LABEL_SCOPE);
        ASSERT_NE(label, nullptr);
        // "<em>x</em>" has 10 characters and takes 70 px; read as mark-up, just the "x" would be
        // left with 7 px.
        EXPECT_EQ(label->getRect().width, 7 * int(typed.size()));
    }
    PaintedAIMemoCode impulses(project->getAIMemoCode(), false, Theme::ENTITY_DARK);
    ASSERT_TRUE(impulses.labelHoldsEmphasis());
    // Here the marks are read and not shown, so the expected width is that of the text with both
    // tags taken out.
    wxString plain = impulses.getLabel();
    plain.Replace("<em>", "");
    plain.Replace("</em>", "");
    lay(impulses);
    EXPECT_EQ(impulses.findScope(PaintedEntity::LABEL_SCOPE)->getRect().width,
              7 * int(plain.length()));
}

TEST_F(EntityKindsTest, OtherKindsLabelsCountsAndTypes) {
    auto group = std::make_shared<Group>(u"Cases", project);
    auto coded = code(project->getRootCode(), u"Coded");
    codings(coded, 6);
    // The group gets two members, and one of them has 6 codings. A count of 2 shows that the
    // codings are not added in.
    group->add(text);
    group->add(coded);
    auto person = std::make_shared<Person>(u"Anna", text, project);
    auto dialog = std::make_shared<AIDialog>(u"Chat", project);

    PaintedGroup groupRow(group, true, Theme::ENTITY_DARK);
    PaintedPerson personRow(person, false, Theme::ENTITY_DARK);
    PaintedText textRow(text, false, Theme::ENTITY_DARK);
    PaintedAIDialog dialogRow(dialog, false, Theme::ENTITY_DARK);

    EXPECT_EQ(groupRow.getLabel(), "Cases");
    EXPECT_EQ(counted(groupRow), 2u) << "members, not their codings";
    EXPECT_EQ(personRow.getLabel(), "Anna");
    // A person row stands at level 1 without a call to updateLevel(); the other kinds in this test
    // stand at 0.
    EXPECT_EQ(personRow.getLevel(), 1u);
    EXPECT_EQ(counted(personRow), 0u);
    EXPECT_EQ(textRow.getLabel(), "Interview");
    EXPECT_EQ(dialogRow.getLabel(), "Chat");

    // The expected mask is 0x107 plus the kind's own bit, for instance 0x107 + 0x2000 = 0x2107 for
    // the group. A new kind of row needs a bit that none of these uses.
    const struct {
        PaintedEntity* row;
        std::uint64_t mask;
        std::uint64_t own;
        std::shared_ptr<Memoable> entity;
    } cases[] = {
        {&groupRow, 0x2107, 0x2000, group},
        {&personRow, 0x4107, 0x4000, person},
        {&textRow, 0x8107, 0x8000, text},
        {&dialogRow, 0x307, 0x200, dialog},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.row->getTypeMask(), c.mask) << c.row->getLabel();
        EXPECT_EQ(c.row->getExactType(), c.own) << c.row->getLabel();
        EXPECT_EQ(c.row->getMemoableShPtr(), c.entity) << c.row->getLabel();
        EXPECT_EQ(c.row->getLevel(), c.row == &personRow ? 1u : 0u);
        // clone() is called through the base type here, so this also shows that the copy keeps the
        // kind of its source: label, entity and mask must match.
        std::unique_ptr<PaintedEntity> copy(static_cast<PaintedEntity*>(c.row->clone()));
        EXPECT_EQ(copy->getLabel(), c.row->getLabel());
        EXPECT_EQ(copy->getMemoableShPtr(), c.entity);
        EXPECT_EQ(copy->getTypeMask(), c.mask);
        // The person row is the telling case: the source is at level 1 and its copy at 0, so a
        // level needed on a clone has to be set again.
        EXPECT_EQ(copy->getLevel(), 0u) << "a clone starts at level 0";
        EXPECT_FALSE(c.row->isWithColorBar());
    }
    EXPECT_TRUE(groupRow.isWithClose());
}

// A row converts its entity's name once, but a rename shows on the next look, whatever was
// shown before: another name, the empty name, a name beyond ASCII and the basic plane, a
// name differing in its last unit only, and the first name again. Each step is laid out, so
// the label is asked for by the layout as well.
TEST_F(EntityKindsTest, RenamedEntitiesShowTheirNewName) {
    auto renamed = code(project->getRootCode(), u"Alpha");
    PaintedCode codeRow(renamed, false, Theme::ENTITY_DARK);
    PaintedText textRow(text, false, Theme::ENTITY_DARK);
    // The order is part of the test. The third and fourth names have the same length and differ in
    // the last unit, so comparing lengths or beginnings would miss the change; the emoji takes two
    // UTF-16 units; the last name returns to the first one.
    const kastr names[] = {
        u"Beta",
        u"",
        u"Stra\u00DFe \U0001F600 \u0915\u093F",
        u"Stra\u00DFe \U0001F600 \u0915\u093E",
        u"A much longer name that no short string holds in place",
        u"Alpha",
    };
    // The label as the layout asked for it.
    const auto laidOutLabel = [this](PaintedEntity& row) {
        lay(row);
        return row.getLabel();
    };
    // Gives both rows a converted label to start from, so that every name in the loop replaces an
    // earlier one.
    EXPECT_EQ(laidOutLabel(codeRow), "Alpha");
    EXPECT_EQ(laidOutLabel(textRow), "Interview");
    for (const kastr& name : names) {
        SCOPED_TRACE(Converter::kastr2str(name));
        // The rows are not told about the change; they have to notice it when the label is next
        // asked for.
        renamed->setName(name);
        text->setTitle(name);
        const wxString expected = Converter::kastr2wxstr(name);
        EXPECT_EQ(laidOutLabel(codeRow), expected);
        EXPECT_EQ(laidOutLabel(textRow), expected);
        // A copy made now shows the same, and follows the next rename on its own.
        std::unique_ptr<PaintedCode> copy(codeRow.clone());
        EXPECT_EQ(copy->getLabel(), expected);
        // Renames once more after the copy has shown its label. Both the copy and its source must
        // drop what they showed, for instance "Beta", and give "Beta!".
        renamed->setName(name + u"!");
        EXPECT_EQ(copy->getLabel(), expected + "!");
        EXPECT_EQ(codeRow.getLabel(), expected + "!");
    }
    // A row re-targeted to another code shows that code's name.
    auto other = code(project->getRootCode(), u"Gamma");
    // The row last showed "Alpha!", and the change of code must replace that label just as a
    // rename does.
    codeRow.setCode(other);
    EXPECT_EQ(laidOutLabel(codeRow), "Gamma");
}

TEST_F(EntityKindsTest, PersonTagOnlyWhilePersonsMayBeAssigned) {
    // The mode belongs to a global object that other tests use too, so the present one is kept and
    // set again at the end.
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    const GlobalMode before = modes->getMode();
    modes->enabledMode(ANALYSIS);
    modes->enabledMode(TRANSCRIPTION);
    auto locked = std::make_shared<Text>(u"Imported", project);
    // A text that users may not edit, to tell the rule about editing apart from the one about the
    // kind of document.
    locked->setUserEditingAllowed(false);
    auto memo = std::make_shared<Memo>(std::weak_ptr<Memoable>(), project);
    // The six cases pair both modes with an editable text, a locked text and a memo. The tag
    // appears in one of them: transcription mode with an editable text.
    const struct {
        GlobalMode mode;
        std::shared_ptr<Document> document;
        bool tag;
    } cases[] = {
        {TRANSCRIPTION, text, true}, {TRANSCRIPTION, locked, false}, {TRANSCRIPTION, memo, false},
        {ANALYSIS, text, false},     {ANALYSIS, locked, false},      {ANALYSIS, memo, false},
    };
    for (const auto& c : cases) {
        auto person = std::make_shared<Person>(u"Ben", c.document, project);
        PersonProbe row(person, false, Theme::ENTITY_DARK);
        // The mode is set after the row was built, so the answer must come from the mode at the
        // time of the call.
        modes->setMode(c.mode);
        EXPECT_EQ(row.shouldDrawTag(), c.tag)
            << "mode " << c.mode << ", document " << c.document->getDocType();
        // Releases the person while the row lives on. This is checked in each case, also in the
        // one where the tag was shown a moment before.
        person.reset();
        EXPECT_FALSE(row.shouldDrawTag()) << "a gone person has no tag";
    }
    // NO_MODE means that there was no mode to go back to, so it is not handed to setMode().
    if (before != NO_MODE)
        modes->setMode(before);
}

TEST_F(EntityKindsTest, GoneEntitiesShowEmptyRowsThatStillLayOut) {
    // Turns a shared pointer into a weak one of the same element type, for the row constructors.
    // The parameter is a copy that ends with the call, so it does not keep the entity alive.
    auto gone = [&](auto entity) {
        std::weak_ptr<typename decltype(entity)::element_type> weak = entity;
        return weak;
    };
    auto codeEntity = std::make_shared<Code>(u"Gone", project);
    auto groupEntity = std::make_shared<Group>(u"Gone", project);
    auto personEntity = std::make_shared<Person>(u"Gone", text, project);
    auto textEntity = std::make_shared<Text>(u"Gone", project);
    auto dialogEntity = std::make_shared<AIDialog>(u"Gone", project);
    // The group has a member while it lives, so the count of 0 below comes from the group being
    // gone and not from an empty group.
    groupEntity->add(text);
    std::vector<std::unique_ptr<PaintedEntity>> rows;
    rows.emplace_back(new PaintedCode(gone(codeEntity), true, Theme::ENTITY_DARK));
    rows.emplace_back(new PaintedAIMemoCode(gone(codeEntity), true, Theme::ENTITY_DARK));
    rows.emplace_back(new PaintedGroup(gone(groupEntity), true, Theme::ENTITY_DARK));
    rows.emplace_back(new PaintedPerson(gone(personEntity), true, Theme::ENTITY_DARK));
    rows.emplace_back(new PaintedText(gone(textEntity), true, Theme::ENTITY_DARK));
    rows.emplace_back(new PaintedAIDialog(gone(dialogEntity), true, Theme::ENTITY_DARK));
    // Released after the rows are built: each row was given an entity that existed and loses it
    // afterwards.
    codeEntity.reset();
    groupEntity.reset();
    personEntity.reset();
    textEntity.reset();
    dialogEntity.reset();

    for (const auto& row : rows) {
        // The AI memo row takes its label from the program's texts and not from the code, so it
        // keeps that label when the code is gone.
        const bool aiMemo = dynamic_cast<PaintedAIMemoCode*>(row.get()) != nullptr;
        EXPECT_EQ(row->getLabel(), aiMemo ? uiText("AI_IMPULSES_EMPHASIZED") : wxString());
        EXPECT_EQ(row->getMemoableShPtr(), nullptr);
        EXPECT_EQ(counted(*row), 0u);
        row->updateLevel();
        // The level of a person row does not depend on the person, so it remains 1; the other rows
        // end at 0.
        EXPECT_EQ(row->getLevel(), dynamic_cast<PaintedPerson*>(row.get()) ? 1u : 0u);
        EXPECT_EQ(lay(*row).getInnerBoundaries().height, 44) << "an empty label keeps the height";
        // The AI memo row is derived from the code row and comes through here too. Without a code
        // there is no path, hence no body tool tip, and asking for the path as label changes
        // nothing.
        if (auto* code = dynamic_cast<PaintedCode*>(row.get())) {
            EXPECT_FALSE(code->provideToolTip(PaintedEntity::BODY_SCOPE, wxPoint()).has_value());
            code->setLabelWithPath(true);
            EXPECT_EQ(code->getLabel(), aiMemo ? uiText("AI_IMPULSES_EMPHASIZED") : wxString());
        }
    }
}

TEST_F(EntityKindsTest, CommentItemsNameTheMemosOwner) {
    auto top = code(project->getRootCode(), u"Top");
    auto child = code(top, u"Child");
    child->setColour(CoreColour(200, 100, 50));
    const wxColour childColour(200, 100, 50);
    // Four memos with different owners: an ordinary memo and an impulse on the same code, a memo
    // on a text, and one on the project's memo code.
    auto codeMemo = DocumentRegistry::createMemo(child);
    auto codeImpulse = DocumentRegistry::createImpuls(child);
    auto textMemo = DocumentRegistry::createMemo(text);
    auto allMemos = DocumentRegistry::createMemo(project->getMemoCode());
    const wxString path = Converter::kastr2wxstr(child->getPath());
    const wxString prefix = uiText("IMPULS_TO") + " ";
    // The long and the short label could not be told apart if the path were the same as the bare
    // name.
    ASSERT_NE(path, "Child");

    // The label names the owner of the memo: a code by its path, or by its name with the short
    // label, a text by its title. Impulses get a prefix in front. The bar belongs to memos on
    // codes and has the code's colour.
    const struct {
        std::shared_ptr<Memo> memo;
        bool shortLabel;
        wxString label;
        bool bar;
        wxColour colour;
    } cases[] = {
        {codeMemo, false, path, true, childColour},
        {codeMemo, true, "Child", true, childColour},
        {codeImpulse, false, prefix + path, true, childColour},
        {codeImpulse, true, prefix + "Child", true, childColour},
        {textMemo, false, "Interview", false, *wxRED},
        // A code of a kind derived from code: named, not given its path, but coloured.
        {allMemos, false, Converter::kastr2wxstr(project->getMemoCode()->getName()), true,
         GuiConverter::toWxColour(project->getMemoCode()->getColour())},
    };
    for (const auto& c : cases) {
        // The close button is given to the impulse items alone, so the check below sees both
        // values of the flag.
        CommentProbe item(c.memo, c.memo == codeImpulse, Theme::ENTITY_DARK);
        item.setShortLabel(c.shortLabel);
        EXPECT_EQ(item.getLabel(), c.label);
        EXPECT_EQ(item.isWithColorBar(), c.bar) << c.label;
        EXPECT_EQ(item.useProvideColorBarColor(), c.colour) << c.label;
        EXPECT_EQ(item.isWithClose(), c.memo == codeImpulse) << c.label;
        // The entity behind the item is the owner of the memo, not the memo itself.
        EXPECT_EQ(item.getMemoableShPtr(), c.memo->getOwner().lock()) << c.label;
        EXPECT_EQ(item.getTypeMask(), 0x8000000107u);
        std::unique_ptr<PaintedComment> copy(item.clone());
        EXPECT_EQ(copy->getLabel(), c.label);
        EXPECT_EQ(copy->getComment().lock(), c.memo);
    }

    // The owner gone, then the memo gone: an empty label and the red bar.
    auto loose = std::make_shared<Code>(u"Loose", project);
    loose->setColour(CoreColour(1, 2, 3));
    auto orphan = DocumentRegistry::createMemo(loose);
    CommentProbe item(orphan, false, Theme::ENTITY_DARK);
    EXPECT_TRUE(item.isWithColorBar());
    EXPECT_EQ(item.useProvideColorBarColor(), wxColour(1, 2, 3));
    // The memo still exists here but its owner does not. Label, colour and entity are all looked
    // up through the owner, so they fall back together.
    loose.reset();
    EXPECT_EQ(item.getLabel(), "");
    EXPECT_EQ(item.useProvideColorBarColor(), *wxRED);
    EXPECT_EQ(item.getMemoableShPtr(), nullptr);
    // An item that has lost its owner is usable again as soon as it gets a memo whose owner lives.
    item.setMemo(codeMemo);
    EXPECT_EQ(item.getLabel(), path);
    codeMemo.reset();
    item.setMemo(std::weak_ptr<Memo>(orphan));
    orphan.reset();
    EXPECT_EQ(item.getLabel(), "");
    EXPECT_EQ(lay(item).getInnerBoundaries().height, 44);
}

TEST_F(EntityKindsTest, MetaInfoRowsNameTheModelAndPrompt) {
    const wxString prompt = uiText("AI_SYSTEM_PROMPT");
    // The model comes first, the name stands in for an empty model, and with both empty the prompt
    // text is left alone, without a leading space.
    const struct {
        std::string model;
        std::string name;
        wxString label;
    } cases[] = {
        {"gpt-4o", "Model A", "gpt-4o " + prompt},
        {"", "Model A", "Model A " + prompt},
        {"", "", prompt},
    };
    for (const auto& c : cases) {
        auto info = std::make_shared<AIMetaInfo>(nullptr, project);
        info->setModel(c.model);
        info->setName(c.name);
        auto row = std::make_unique<PaintedAIMetaInfo>(info, true, Theme::ENTITY_LIGHT);
        EXPECT_EQ(row->getLabel(), c.label);
        EXPECT_EQ(row->getMemoableShPtr(), nullptr);
        EXPECT_EQ(row->getTypeMask(), 0x10000000107u);
        EXPECT_EQ(counted(*row), 0u);
        row->updateLevel();
        EXPECT_EQ(row->getLevel(), 0u);
        // The clone refers to the same information and outlives its source.
        std::unique_ptr<PaintedAIMetaInfo> copy(row->clone());
        // The source row goes before the copy is read, so the copy may not lean on anything that
        // belongs to the source.
        row.reset();
        EXPECT_EQ(copy->getAIMetaInfo().lock(), info);
        EXPECT_EQ(copy->getLabel(), c.label);
        // Ends the information itself. The label becomes empty altogether; not even the prompt
        // text remains, unlike the case with empty model and name.
        info.reset();
        EXPECT_EQ(copy->getLabel(), "");
        EXPECT_EQ(lay(*copy).getInnerBoundaries().height, 44);
    }
}

TEST_F(EntityKindsTest, DocRangeRowsShowTheReferenceLine) {
    auto doc = std::make_shared<Text>(u"Notes", project);
    // The paragraphs start at 0, 4 and 8, with a separator at 3 and at 7.
    const kastr content = u"one\u2029two\u2029three";
    doc->setContent(content, Document::computeParaStarts(content));
    const wxString paragraph = uiText("PARAGRAPH");
    // A range is given as start and length. Range(4, 2) lies within "two", so paragraph 2;
    // Range(1, 10) covers 1 to 10 and reaches into "three", so paragraphs 1 - 3.
    const struct {
        Range range;
        wxString label;
    } cases[] = {
        {Range(0, 3), "Notes, " + paragraph + " 1"},
        {Range(4, 2), "Notes, " + paragraph + " 2"},
        {Range(1, 10), "Notes, " + paragraph + " 1 - 3"},
    };
    for (const auto& c : cases) {
        PaintedDocRange row(DocRange(doc, c.range), false, Theme::NO_THEME);
        EXPECT_EQ(row.getLabel(), c.label);
        // A document range is not an entity with memos, so the row has a label but no entity to
        // return.
        EXPECT_EQ(row.getMemoableShPtr(), nullptr);
        EXPECT_EQ(row.getTypeMask(), 0x907u);
        EXPECT_EQ(counted(row), 0u);
        lay(row);
        EXPECT_EQ(row.getStyles()->getBackgroundColor(), wxColour(71, 71, 71));
    }
    // The row keeps the document alive and shows a changed title at once.
    PaintedDocRange row(DocRange(doc, Range(0, 3)), true, Theme::NO_THEME);
    // The weak pointer watches the document: after the reset below the row is its remaining owner,
    // and the label must still be built from the changed title.
    std::weak_ptr<Text> weak = doc;
    doc->setTitle(u"Renamed");
    doc.reset();
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(row.getLabel(), "Renamed, " + paragraph + " 1");
    std::unique_ptr<PaintedDocRange> copy(row.clone());
    EXPECT_EQ(copy->getLabel(), row.getLabel());
}

TEST_F(EntityKindsTest, ServiceFileRowsShowTheFileNameAndTheirOwnToolTip) {
    // The dialog's shared row styles.
    Styles styles;
    // The rows receive a pointer to these styles, so the object is declared before them and
    // outlives them.
    styles.setShared(true).setScaledStandardHeight(ITEM_HEIGHT_BASE);
    // The label is what follows the last slash, so a path that ends in a slash has an empty label.
    // getFile() still returns the path as it was given.
    const struct {
        wxString file;
        wxString label;
    } cases[] = {
        {"/home/anna/Recordings/interview 3.mp3", "interview 3.mp3"},
        {"interview.wav", "interview.wav"},
        {"/home/anna/Recordings/", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        PaintedRynFile row(&styles, true, c.file);
        EXPECT_EQ(row.getLabel(), c.label) << c.file;
        EXPECT_EQ(row.getFile(), c.file);
        EXPECT_EQ(row.getTypeMask(), 0x1107u);
        EXPECT_EQ(lay(row).getInnerBoundaries().height, 44) << c.file;
    }

    PaintedRynFile row(&styles, true, "/data/talk.m4a");
    lay(row);
    // Without a tool tip of its own the row answers by scope: the action for the close button, the
    // file name for the body.
    EXPECT_EQ(*row.provideToolTip(PaintedEntity::CLOSE_SCOPE, wxPoint()),
              uiText("REMOVE_FROM_FILTER"));
    EXPECT_EQ(*row.provideToolTip(PaintedEntity::BODY_SCOPE, wxPoint()), "talk.m4a");
    row.setToolTip("Ready at 14:30");
    // A tool tip set on the row takes the place of the texts for all these scopes, the close
    // button included.
    for (ScopeId id : {PaintedEntity::CLOSE_SCOPE, PaintedEntity::BODY_SCOPE,
                       PaintedEntity::LABEL_SCOPE, FULL_SCOPE_ID}) {
        const auto tip = row.provideToolTip(id, wxPoint());
        ASSERT_TRUE(tip.has_value()) << id;
        EXPECT_EQ(*tip, "Ready at 14:30") << id;
    }
    std::unique_ptr<PaintedRynFile> copy(row.clone());
    EXPECT_EQ(*copy->provideToolTip(PaintedEntity::BODY_SCOPE, wxPoint()), "Ready at 14:30");
    // An empty text removes the row's own tool tip and brings the answers by scope back; it does
    // not show an empty tip. The copy made above has its own text.
    row.setToolTip("");
    EXPECT_EQ(*row.provideToolTip(PaintedEntity::CLOSE_SCOPE, wxPoint()),
              uiText("REMOVE_FROM_FILTER"));
    EXPECT_EQ(*row.provideToolTip(PaintedEntity::BODY_SCOPE, wxPoint()), "talk.m4a");
}

} // namespace

TEST(BlankEntityRow, HoldsTheDefaultsAndNothingOfAUsableRow) {
    BlankRow blank;
    ASSERT_NE(blank.getStyles(), nullptr);
    // The styles object exists but is not of the entity kind, so code that needs EntityStyles has
    // to check the cast for such a row.
    EXPECT_EQ(dynamic_cast<EntityStyles*>(blank.getStyles()), nullptr) << "plain styles only";
    EXPECT_FALSE(blank.getStyles()->isShared());
    EXPECT_EQ(blank.getStyles()->getScaledStandardHeight(), 0) << "no standard height";
    EXPECT_FALSE(blank.matchesType(pgfBits(PGFItemType::PAINTED_ENTITY)));
    EXPECT_TRUE(blank.getIcons().empty());
    EXPECT_FALSE(blank.isWithClose());
    EXPECT_EQ(blank.getScalableCollapsibleWidth(), 0) << "no scaled sizes";

    EXPECT_TRUE(blank.getTag().empty());
    EXPECT_FALSE(blank.isWithColorBar());
    EXPECT_FALSE(blank.isExposeColorBarScope());
    EXPECT_EQ(blank.findScope(PaintedEntity::COLOR_BAR_SCOPE), nullptr);
    EXPECT_EQ(blank.getMaxLines(), 1u);
    EXPECT_EQ(blank.getLines(), 1);
    EXPECT_FALSE(blank.isWithCount());
    EXPECT_EQ(blank.getItemCount(), 0u);
    EXPECT_TRUE(blank.getCountText().empty());
    EXPECT_EQ(blank.getLevel(), 0u);
    EXPECT_EQ(blank.getIndent(), 0);
    EXPECT_FALSE(blank.isWithLevelIndent());
    EXPECT_FALSE(blank.isWithCollapsible());
    EXPECT_FALSE(blank.isCollapsible());
    // Collapsed is the default even where there is nothing to collapse, so isCollapsed() must not
    // be read as a sign that a row can be collapsed.
    EXPECT_TRUE(blank.isCollapsed());
    EXPECT_FALSE(blank.getParentColour().IsOk());

    // The default hooks: no tree level and no items.
    blank.setLevel(4);
    blank.updateLevel();
    EXPECT_EQ(blank.getLevel(), 0u);
    // Switching the count on does not create items; the default hook reports 0.
    blank.setWithCount(true);
    blank.updateItemCount();
    EXPECT_EQ(blank.getItemCount(), 0u);

    // A copy of a blank row stays blank and does not touch the missing sizes.
    std::unique_ptr<BlankRow> copy(blank.clone());
    // The copy constructor of the base must cope with a source that has no scaled sizes; the width
    // is then 0 as in the source.
    EXPECT_EQ(copy->getScalableCollapsibleWidth(), 0);
    EXPECT_TRUE(copy->getIcons().empty());

    // A usable row, by contrast, registers all of it.
    PaintedCode usable(std::weak_ptr<Code>(), true, Theme::ENTITY_DARK);
    EXPECT_TRUE(usable.matchesType(pgfBits(PGFItemType::PAINTED_ENTITY)));
    EXPECT_TRUE(usable.isWithClose());
    EXPECT_GT(usable.getStyles()->getScaledStandardHeight(), 0);
    EXPECT_GT(usable.getScalableCollapsibleWidth(), 0);
}
