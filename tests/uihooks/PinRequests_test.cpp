#include "uihooks/PinRequests.h"

#include "analysis/Pinable.h"
#include "data/Code.h"
#include "data/DocRange.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/SearchMode.h"
#include "data/Text.h"
#include "uihooks/UiHook.h"

#include "common/recording_pins.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class PinRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        text = DocumentRegistry::createText(u"T", u"some words here", {0}, project);
        DocumentRegistry::insert(text, -1, project, false);
    }
    void TearDown() override {
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
};

// Without a board nothing is pinned; a board installed for a scope receives each request as
// it was made, and the one before it is back after the scope.
TEST_F(PinRequestsTest, AnInstalledBoardReceivesEachRequestUnchanged) {
    EXPECT_FALSE(PinRequests::isInstalled());
    PinRequests::get().addPinable(Pinable(text), DocRange(), u"words", SEARCH_DEFAULT);

    katest::RecordingPins outer;
    ScopedUiHook<PinRequests> installOuter(outer);
    {
        katest::RecordingPins inner;
        ScopedUiHook<PinRequests> installInner(inner);
        ASSERT_TRUE(PinRequests::isInstalled());
        const DocRange origin(text, Range(5, 5));
        const DocRange quoted(text, Range(0, 4));
        PinRequests::get().addPinable(Pinable(quoted), origin, u"word",
                                      SEARCH_CASE_SENSITIVE | SEARCH_WHOLE_WORD);
        // No origin and no search: the request passes them on as they are.
        PinRequests::get().addPinable(Pinable(text), DocRange(), u"", SEARCH_DEFAULT);
        // A range with negative start and length compares by value and is passed on.
        PinRequests::get().addPinable(Pinable(DocRange(text, Range(-1, -3))), origin, u"", 0);
        ASSERT_EQ(inner.pins.size(), 3u);
        EXPECT_EQ(inner.pins[0].item, Pinable(quoted));
        EXPECT_EQ(inner.pins[0].origin, origin);
        EXPECT_EQ(inner.pins[0].search, u"word");
        EXPECT_EQ(inner.pins[0].mode, SEARCH_CASE_SENSITIVE | SEARCH_WHOLE_WORD);
        EXPECT_EQ(inner.pins[1].item, Pinable(text));
        EXPECT_TRUE(isNullDocument(inner.pins[1].origin.getDocument().get()));
        EXPECT_TRUE(inner.pins[1].search.empty());
        EXPECT_EQ(inner.pins[1].mode, SEARCH_DEFAULT);
        EXPECT_EQ(inner.pins[2].item, Pinable(DocRange(text, Range(-1, -3))));
        EXPECT_NE(inner.pins[2].item, Pinable(quoted));
    }
    EXPECT_TRUE(PinRequests::isInstalled());
    PinRequests::get().addPinable(Pinable(text), DocRange(), u"", 0);
    ASSERT_EQ(outer.pins.size(), 1u) << "the outer board is back";
    EXPECT_EQ(outer.pins[0].item, Pinable(text));
}

} // namespace
