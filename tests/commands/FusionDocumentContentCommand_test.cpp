/*
 * Merges a text of one project into a text with other content in a second project and checks what
 * arrives there. The source words are appended after a paragraph sign; the coding, bold style and
 * timestamp move along by the same distance, and the media file is taken over. A mapping filled
 * beforehand says which target code replaces the source's. Undo and redo are then compared as
 * project dumps.
 */
#include "CommandTestSupport.h"
#include "ProjectDump.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/LifeCycle.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "utils/Converter.h"

#include "commands/FusionDocumentContentCommand.h"
#include "commands/ProjectMapping.h"
#include "data/CodeRegistry.h"

using namespace cmdtest;

namespace {

TEST_F(CommandFixture, ContentMergeAppendsTextWithShiftedCodingsAndStylesAsOneStep) {
    auto source = ProjectRegistry::create();
    auto from = DocumentRegistry::createText(u"S", u"new words", {0}, source);
    DocumentRegistry::insert(from, -1, source, false);
    auto sourceCode = CodeRegistry::create(source->getRootCode(), u"c", -1, false);
    PassageRegistry::insert(PassageRegistry::create(from, Range(4, 5), sourceCode), false);
    from->getStyles().addStyle(Range(0, 3), STYLE_BOLD);
    from->getTimestampsRef().push_back({4, Timestamp(5000)});
    from->setMediaFile(u"/m.mp3");

    auto into = DocumentRegistry::createText(u"T", u"old", {0}, project);
    DocumentRegistry::insert(into, -1, project, false);
    auto targetCode = CodeRegistry::create(project->getRootCode(), u"c", -1, false);
    auto mapping = std::make_shared<ProjectMapping>();
    mapping->addMapping(sourceCode, targetCode);
    const std::string before = dumpProject(project, {.exactTimes = true});

    Command::execute(FusionDocumentContentCommand::createFusionDocumentContentCommand(
        into, from, mapping, kastr()));
    EXPECT_EQ(into->getContent(), u"old\u2029new words");
    const auto codings = PassageRegistry::getCodings(into.get());
    ASSERT_EQ(codings.size(), 1u);
    // The shift is 4: "old" has three characters and the paragraph sign one. The coding moves from
    // 4 to 8, the bold range from 0 to 4 and the timestamp from 4 to 8; the lengths stay.
    EXPECT_EQ(codings.front()->getRange(), Range(8, 5));
    EXPECT_EQ(codings.front()->getCode(), targetCode);
    EXPECT_EQ(into->getStyles().getStyleRanges(STYLE_BOLD), std::vector<Range>{Range(4, 3)});
    EXPECT_EQ(into->getTimeStampOn(8).getMillis(), 5000);
    EXPECT_EQ(into->getMediaFile(), u"/m.mp3");
    const std::string after = dumpProject(project, {.exactTimes = true});

    CommandRegistry::undo(project);
    EXPECT_EQ(dumpProject(project, {.exactTimes = true}), before);
    // A single undo has taken back text, coding, style, timestamp and media file, with no further
    // step left.
    EXPECT_FALSE(CommandRegistry::canUndo(project));
    CommandRegistry::redo(project);
    EXPECT_EQ(dumpProject(project, {.exactTimes = true}), after);
    ProjectRegistry::remove(source);
}

} // namespace
