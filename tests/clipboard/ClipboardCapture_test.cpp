/*
 * Captures selections from texts and memos and compares the outcome with a one-line description
 * that shows plain text, speaker changes, timestamps and snapshot together. A table row builds a
 * text, lets its setup add speakers, timestamps or styles, and then captures a range of it. The
 * text must be complete before the capture, because the snapshot does not follow later edits.
 * Further tests cover memos, a source that is destroyed after the copy, and speaker ranges that
 * overlap.
 */
#include "ClipboardTestSupport.h"

#include "clipboard/ClipboardCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace cliptest;

namespace {

/// A captured selection in one line: plain text, person changes, timestamps, snapshot.
std::string describe(const ClipboardSelection& captured) {
    const ClipboardPayload& p = captured.payload;
    std::string out = "plain " + n(p.plainText) + " | persons";
    // Positions count from the start of the captured range, not of the source. The label is the
    // inserted text with its separator, "Ann: ", so an expected string has two spaces before the
    // next bar.
    for (const auto& change : p.personChanges)
        out += " " + std::to_string(change.position) + "=" + Converter::kastr2str(change.label);
    out += " | ts";
    for (const auto& ts : p.timestamps)
        out += " " + std::to_string(ts.position) + "=" + std::to_string(ts.timestamp.getMillis()) +
               ":" + Converter::kastr2str(ts.text);
    const std::vector<int> snapStarts = p.snapshot->getParaStarts();
    // The last word comes from the snapshot's dynamic type, which tells a copy from a text apart
    // from one from a memo. An empty style list leaves two spaces before that word.
    out += " | snapshot " + n(p.snapshot->getContent()) + " starts " +
           starts(std::vector<int32_t>(snapStarts.begin(), snapStarts.end())) + " styles " +
           styles(p.snapshot->getStyles()) +
           (std::dynamic_pointer_cast<const Text>(p.snapshot) ? " text" : " document");
    return out;
}

} // namespace

class ClipboardCaptureTest : public ClipboardFixture {};

struct CaptureCase {
    const char* name;
    std::string content;
    // Receives the fixture so that a row can call its helpers. It may be null for a row that needs
    // the bare content, which is why the loop tests it before the call.
    std::function<void(ClipboardCaptureTest&, const std::shared_ptr<Text>&)> setup;
    int start, length;
    std::string expected;
};

TEST_F(ClipboardCaptureTest, CapturesMarkersTimestampsAndTheSnapshot) {
    const std::vector<CaptureCase> cases = {
        {"no markers", "Hello world", nullptr, 0, 5,
         "plain Hello | persons | ts | snapshot Hello starts 0 styles  text"},
        {"a time offset of one minute is shown, not stored", "ab§cd",
         [](ClipboardCaptureTest&, const std::shared_ptr<Text>& t) {
             // The offset affects the displayed time alone: 5000 ms plus 60000 ms reads 00:01:05
             // in the plain text, while the captured timestamp is still 5000.
             t->setTimeOffset(60000);
             t->getTimestampsRef() = {{2, Timestamp(5000)}};
         },
         0, 5,
         "plain ab#00:01:05#cd | persons | ts 2=5000:#00:01:05# | snapshot ab§cd starts 0 "
         "styles  text"},
        {"a speaker marker at the first position", "@Hi there",
         [](ClipboardCaptureTest& f, const std::shared_ptr<Text>& t) {
             f.speaker(t, u"Ann", 0, 9);
         },
         0, 3, "plain Ann: Hi | persons 0=Ann:  | ts | snapshot @Hi starts 0 styles  text"},
        {"a timestamp right before a speaker marker", "x¶§@Yes",
         [](ClipboardCaptureTest& f, const std::shared_ptr<Text>& t) {
             // The range starts at 1, so the timestamp at 2 is captured at 1 and the speaker
             // marker at 3 is captured at 2. 3723000 ms is 1 h, 2 min and 3 s.
             t->getTimestampsRef() = {{2, Timestamp(3723000)}};
             f.speaker(t, u"Ben", 3, 4);
         },
         1, 6,
         "plain ¶#01:02:03#Ben: Yes | persons 2=Ben:  | ts 1=3723000:#01:02:03# | snapshot "
         "¶§@Yes starts 0,1 styles  text"},
        {"a marker without a person stays a marker", "a@b", nullptr, 0, 3,
         "plain a@b | persons | ts | snapshot a@b starts 0 styles  text"},
        {"an invisible timestamp (its marker is gone) is not captured", "abc",
         [](ClipboardCaptureTest&, const std::shared_ptr<Text>& t) {
             // Position 1 holds "b" and not a timestamp marker, so this entry must appear neither
             // in the plain text nor in the captured list.
             t->getTimestampsRef() = {{1, Timestamp(1000)}};
         },
         0, 3, "plain abc | persons | ts | snapshot abc starts 0 styles  text"},
        {"two timestamps at one position: the first stands for the marker", "a§b",
         [](ClipboardCaptureTest&, const std::shared_ptr<Text>& t) {
             t->getTimestampsRef() = {{1, Timestamp(1000)}, {1, Timestamp(2000)}};
         },
         0, 3,
         "plain a#00:00:01#b | persons | ts 1=1000:#00:00:01# | snapshot a§b starts 0 styles  "
         "text"},
        {"styles and paragraphs relative to the range", "one¶two three",
         [](ClipboardCaptureTest&, const std::shared_ptr<Text>& t) {
             // The captured range covers positions 1 to 9. Bold at 2 moves to 1 with its full
             // length of 4; emphasis at 8 moves to 7 and is cut from 5 units to the 2 inside the
             // range.
             t->getStyles().addStyle(Range(2, 4), STYLE_BOLD);
             t->getStyles().addStyle(Range(8, 5), STYLE_EMPHASIS);
         },
         1, 9,
         "plain ne¶two th | persons | ts | snapshot ne¶two th starts 0,3 styles 1@1+4 16@7+2 "
         "text"},
        {"a range past the end is clamped", "abc@d",
         [](ClipboardCaptureTest& f, const std::shared_ptr<Text>& t) { f.speaker(t, u"Cy", 3, 2); },
         2, 10, "plain cCy: d | persons 1=Cy:  | ts | snapshot c@d starts 0 styles  text"},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = text(c.content);
        if (c.setup)
            c.setup(*this, t);
        const ClipboardSelection captured =
            ClipboardCapture::capture(sel(t, c.start, c.length), notation);
        EXPECT_EQ(describe(captured), c.expected);
        // The range is kept as selected even where the content is clamped: the last row still
        // reports start 2 and length 10, though its snapshot has three units.
        EXPECT_EQ(captured.range, Range(c.start, c.length));
        EXPECT_TRUE(captured.source.matches(t));
        EXPECT_TRUE(captured.payload.prefix.empty() && captured.payload.suffix.empty());
        // The separate plain-text function must agree with the full capture, so a change to marker
        // handling has to reach both.
        EXPECT_EQ(captured.payload.plainText,
                  ClipboardCapture::createPlainContent(t, Range(c.start, c.length), notation));
    }
}

TEST_F(ClipboardCaptureTest, AMemoGivesNoTimestampsAndAPlainSnapshot) {
    auto owner = text("owner");
    auto memo = memoOf(owner, "note§with¶marker");
    // The 16 units are the whole memo. Its timestamp sign stays an ordinary character, while the
    // paragraph sign at 9 still gives a paragraph start at 10.
    const ClipboardSelection captured = ClipboardCapture::capture(sel(memo, 0, 16), notation);
    EXPECT_EQ(describe(captured),
              "plain note§with¶marker | persons | ts | snapshot note§with¶marker starts 0,10 "
              "styles  document");
}

TEST_F(ClipboardCaptureTest, TheSnapshotOutlivesItsSource) {
    auto t = text("@Gone soon¶second");
    speaker(t, u"Ann", 0, 10);
    std::shared_ptr<Selection> selection = sel(t, 0, 17);
    const ClipboardSelection captured = ClipboardCapture::capture(selection, notation);
    auto unrelated = text("other");

    // Editing the source after the copy changes nothing captured.
    t->insertTextWithParStarts(0, u"xx", {});
    EXPECT_EQ(n(captured.payload.snapshot->getContent()), "@Gone soon¶second");

    // The source goes: its passages, persons, the registry and this test let go of it.
    PassageRegistry::removeAll(t.get());
    PersonRegistry::removeAll(t.get());
    DocumentRegistry::remove(t);
    selection.reset();
    // A weak pointer does not keep the text alive, so it can prove that the last owner is gone.
    // Without that proof the checks below could pass while the source still exists.
    const std::weak_ptr<Text> watch = t;
    t.reset();
    ASSERT_TRUE(watch.expired()) << "something else still holds the text";
    // Once its text is destroyed, the captured source matches null and not another live text, just
    // as a default-constructed source does.
    EXPECT_FALSE(captured.source.matches(unrelated));
    EXPECT_TRUE(captured.source.matches(nullptr));
    EXPECT_EQ(n(captured.payload.plainText), "Ann: Gone soon¶second");
    EXPECT_EQ(n(captured.payload.snapshot->getContent()), "@Gone soon¶second");
    EXPECT_FALSE(ClipboardSource{}.matches(unrelated));
    EXPECT_TRUE(ClipboardSource{}.matches(nullptr));
}

TEST_F(ClipboardCaptureTest, OverlappingSpeakerRangesResolveLikeTheRegistry) {
    // Overlapping ranges (a broken file) take the first range in registry order, as
    // PersonRegistry::getPerson does.
    auto t = text("@a@b");
    auto ann = speaker(t, u"Ann", 0, 4);
    speaker(t, u"Ben", 2, 2);
    const ClipboardSelection captured = ClipboardCapture::capture(sel(t, 0, 4), notation);
    // Both markers resolve to Ann, yet each gives its own change: equal neighbours are not merged.
    ASSERT_EQ(captured.payload.personChanges.size(), 2u);
    // The capture starts at 0, so a change's position is also a position in the text and can go to
    // the registry unshifted.
    for (const auto& change : captured.payload.personChanges)
        EXPECT_EQ(change.name, PersonRegistry::getPerson(t.get(), change.position)->getName());
    EXPECT_EQ(n(captured.payload.plainText), "Ann: aAnn: b");
}
