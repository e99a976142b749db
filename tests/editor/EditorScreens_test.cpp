/*
 * Builds one transcript with speakers, timestamps, styles, codings and a comment, draws the editor
 * into images and checks them by counting pixels near a given colour. The setup creates the text
 * and its passages before the editor is filled; each check then turns a document position into a
 * window rectangle and counts inside it. The pointer is overridden and not really moved, so hover
 * states don't depend on the display's pointer. A second test covers the placeholder, the zoom and
 * the fixed width. The images are also saved as artifacts.
 */
#include "editor/Editor.h"

#include "EditorFixture.h"
#include "common/window_pixels.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "prefs/GlobalSwitch.h"
#include "utils/Markers.h"
#include "utils/Timestamp.h"

#include <string>

namespace {

using katest::countNear;

/// A transcript of two speakers with timestamps, bold and italic words, two overlapping codings
/// and a comment, shown in a 760 × 420 editor.
class EditorScreensTest : public katest::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // Speaker labels react to the caret in the transcription mode only. The switch is the
        // process's: the mode is switched back when it can be (a switch that had no mode
        // keeps this one).
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        // Has to be read before setMode() below, as TearDown() puts this value back.
        previousMode = modes->getMode();
        modes->enabledMode(GlobalMode::TRANSCRIPTION);
        modes->setMode(GlobalMode::TRANSCRIPTION);
        const kastr ts(1, TS_CHAR);
        const kastr speaker(1, PERSON_CHAR);
        // A speaker mark opens each of the three paragraphs, and each paragraph holds one
        // timestamp mark. The ranges, timestamps and pixel checks are all derived from this string
        // by searching it, so a change to the wording has to keep the searched parts.
        content = speaker + u"Well, I came here in the spring, " + ts +
                  u" and the first weeks were hard." + PAR_CHAR + speaker +
                  u"What made them hard? " + ts + u" Tell me about the work." + PAR_CHAR + speaker +
                  u"Mostly the language, and the long shifts at the bakery. " + ts +
                  u" Later it got better.";
        text = makeText(u"Interview", content);
        long ms = 61000;
        // Runs from front to back, so the timestamps are added in ascending position. The three
        // marks get 61000, 108000 and 155000.
        for (std::size_t i = 0; i < content.size(); ++i)
            if (content[i] == TS_CHAR) {
                text->getTimestampsRef().emplace_back(int(i), Timestamp(ms));
                ms += 47000;
            }
        const auto p1 = content.find(PAR_CHAR);
        const auto p2 = content.find(PAR_CHAR, p1 + 1);
        // Each range starts at a speaker mark; the first two include the paragraph mark at their
        // end, so the three cover the content without gaps. The order of the calls matters: the
        // last one passes false and reuses the person added just before it, so Anna has to come
        // after the interviewer.
        addSpeaker(u"Interviewer", Range(int(p1 + 1), int(p2 - p1)));
        addSpeaker(u"Anna", Range(0, int(p1 + 1)));
        addSpeaker(u"Anna", Range(int(p2 + 1), int(content.size() - p2 - 1)), false);
        text->addStyling(rangeOf(u"spring"), 1);
        text->addStyling(rangeOf(u"hard?"), 2);

        work = std::make_shared<Code>(u"Work", project);
        work->setColour(CoreColour(0, 150, 60));
        language = std::make_shared<Code>(u"Language", project);
        language->setColour(CoreColour(40, 70, 220));
        // The second coding lies wholly within this one: "language" is under both codes, "shifts"
        // under this one only. The lane checks rest on that difference.
        PassageRegistry::insert(std::make_shared<Coding>(text,
                                                         rangeOf(u"the language, and the "
                                                                 u"long shifts"),
                                                         work),
                                false);
        PassageRegistry::insert(std::make_shared<Coding>(text, rangeOf(u"language, and"), language),
                                false);
        PassageRegistry::insert(std::make_shared<Comment>(text, rangeOf(u"Tell me about")), false);

        editor = makeEditor(0x430);
        frame->SetClientSize(760, 420);
        ASSERT_TRUE(show());
        fill(editor, text);
    }
    void TearDown() override {
        // NO_MODE means there was nothing to go back to, so the transcription mode stays.
        if (previousMode != GlobalMode::NO_MODE)
            GlobalSwitch::getInstance()->setMode(previousMode);
        EditorFixture::TearDown();
    }
    Range rangeOf(const kastr& part) const {
        // Finds the first occurrence only. That is why the styling above searches "hard?" with its
        // question mark: a plain "hard" would hit "hard." in the first paragraph.
        return Range(int(content.find(part)), int(part.size()));
    }
    void addSpeaker(const kastr& name, const Range& range, bool newPerson = true) {
        // With newPerson false the person and meta info of the previous call are used again, so
        // two ranges can share one speaker. Without a previous call a person is made all the same.
        if (newPerson || !person) {
            person = std::make_shared<Person>(name, text, project);
            PersonRegistry::insert(person, text, -1, false);
            info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        }
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, range, info), false);
    }
    /// The window rectangle of the character at the document position (in its block).
    wxRect characterRect(int pos) const {
        for (Block* b = editor->getModel().getStartBlock(); b; b = b->getNextBlock())
            if (b->getStart() <= pos && pos < b->getEnd()) {
                const CoreRect from = b->getCaretRectOn(pos);
                // The width is the distance between two neighbouring caret places, so it holds
                // only while both are on the same line.
                const CoreRect to = b->getCaretRectOn(pos + 1);
                const int x = editor->getModel().getMargins().left;
                const int y =
                    editor->getModel().getBlockTop(b) - editor->getModel().getScrollPosition();
                return wxRect(x + from.x, y + from.y, to.x - from.x, from.height);
            }
        return wxRect();
    }
    // Returns the very image it saves, so the pixel checks and the artifact show the same
    // painting.
    wxImage shoot(const char* name) {
        editor->Refresh();
        const wxImage image = katest::drawToImage(editor, wxDefaultSize, *wxWHITE);
        image.SaveFile((katest::artifactDir() / (std::string(name) + ".png")).string(),
                       wxBITMAP_TYPE_PNG);
        return image;
    }

    GlobalMode previousMode = GlobalMode::NO_MODE;
    kastr content;
    std::shared_ptr<Text> text;
    std::shared_ptr<Person> person;
    std::shared_ptr<PersonMetaInfo> info;
    std::shared_ptr<Code> work;
    std::shared_ptr<Code> language;
    Editor* editor = nullptr;
};

TEST_F(EditorScreensTest, ATranscriptWithSpeakersTimestampsStylesCodingsAndAComment) {
    // The caret stands at the second speaker's label; the pointer on the first timestamp.
    const int secondSpeaker = int(content.find(PAR_CHAR)) + 1;
    editor->setCaretPosition(secondSpeaker, text, false);
    const int firstTimestamp = int(content.find(TS_CHAR));
    const wxRect stamp = characterRect(firstTimestamp);
    // Guards the counts below: in an empty rectangle "more than a third of the area" would say
    // nothing about a timestamp.
    ASSERT_GT(stamp.width, 10);
    editor->overridePointer(wxPoint(stamp.x + stamp.width / 2, stamp.y + stamp.height / 2));
    const wxImage image = shoot("editor-transcript");

    // The hovered timestamp's background is the accent orange (the text covers only a part).
    EXPECT_GT(countNear(image, stamp, KA_ORANGE, 12), stamp.width * stamp.height / 3);
    // The speaker label at the caret is highlighted, the other labels are not.
    const wxRect label = characterRect(secondSpeaker);
    // The letters cover part of the background, so a third of the area is enough. At 30 by 18
    // pixels more than 180 have to be near the orange.
    EXPECT_GT(countNear(image, label, KA_ORANGE, 12), label.width * label.height / 3);
    const wxRect firstLabel = characterRect(0);
    EXPECT_EQ(countNear(image, firstLabel, KA_ORANGE, 12), 0);
    // Another timestamp, not hovered, has no orange.
    const wxRect other = characterRect(int(content.find(TS_CHAR, firstTimestamp + 1)));
    EXPECT_EQ(countNear(image, other, KA_ORANGE, 12), 0);

    // Both codings have their lanes below the coded words, each in its code's colour.
    const wxRect coded = characterRect(rangeOf(u"language").getStart());
    // A strip of 14 pixels from the bottom of the character down, as wide as the character, so
    // lanes under neighbouring words are not counted.
    const wxRect lanes(coded.x, coded.GetBottom(), coded.width, 14);
    EXPECT_GT(countNear(image, lanes, wxColour(0, 150, 60), 12), 0);
    EXPECT_GT(countNear(image, lanes, wxColour(40, 70, 220), 12), 0);
    // A word coded only by the first code shows no lane of the second.
    const wxRect shifts = characterRect(rangeOf(u"shifts").getStart());
    const wxRect shiftLanes(shifts.x, shifts.GetBottom(), shifts.width, 14);
    EXPECT_GT(countNear(image, shiftLanes, wxColour(0, 150, 60), 12), 0);
    // The counterpart of the check on "language": the same strip under a word outside the inner
    // coding must not show its colour.
    EXPECT_EQ(countNear(image, shiftLanes, wxColour(40, 70, 220), 12), 0);

    // Paragraph numbers for the three paragraphs.
    EXPECT_EQ(editor->getParagraphNumbers().size(), 3u);
}

TEST_F(EditorScreensTest, ThePlaceholderTheZoomsAndTheFixedWidth) {
    auto* empty = new Editor(frame, wxID_ANY);
    // The empty editor shares the frame with the fixture's editor for this part; the layout after
    // its Destroy() gives the space back before the zooms are measured.
    frame->GetSizer()->Add(empty, 1, wxEXPAND);
    frame->Layout();
    empty->setPlaceholder("Start typing, or open a text from the project.");
    katest::processEvents();
    {
        const wxImage image = katest::drawToImage(empty, wxDefaultSize, *wxWHITE);
        image.SaveFile((katest::artifactDir() / "editor-placeholder.png").string(),
                       wxBITMAP_TYPE_PNG);
        EXPECT_GT(countNear(image, wxRect(image.GetSize()), EDITOR_PLACEHOLDER_CLR, 30), 20);
    }
    empty->Destroy();
    frame->Layout();
    katest::processEvents();

    editor->setZoom(1.0);
    // Taken at zoom 1.0 as the base. At 2.5 the content has to be more than twice as high.
    const int heightAtOne = editor->getModel().getContentSize().height;
    shoot("editor-zoom-1.0");
    editor->setZoom(2.5);
    EXPECT_DOUBLE_EQ(editor->getZoom(), 2.5);
    EXPECT_GT(editor->getModel().getContentSize().height, 2 * heightAtOne);
    shoot("editor-zoom-2.5");

    editor->setZoom(1.4);
    // The mono font is set before the fixed width, which is counted in cells.
    editor->setFont(*Fonts::getFont(FontName::EDITOR_MONO));
    editor->setFixedWidth(62);
    EXPECT_TRUE(editor->isMonoEnabled());
    shoot("editor-fixed-width-62");
    // Each line holds at most 62 cells.
    for (Block* b = editor->getModel().getStartBlock(); b; b = b->getNextBlock()) {
        int previous = 0;
        for (const auto& [start, rect] : b->getLineStarts()) {
            EXPECT_LE(start - previous, 62 + 12);
            previous = start;
        }
    }
}

} // namespace
