// A generated transcript for the typing and editor benchmarks: paragraphs opened by speaker
// markers, five-letter words, a timestamp marker every 50 units, person ranges over the
// paragraphs, codings of many codes, comments (optionally with memos), bold and italic ranges.
#pragma once

#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "utils/Markers.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

// Builds a synthetic transcript inside a new project that it makes the active one. The shape holds
// the sizes, and the fixture's constructor turns them into content: it writes the characters
// first, then overwrites some with timestamp markers, and only then creates the text, so that
// styles, codings, comments and person ranges are laid over a finished string by position.
// Paragraphs, persons and, when there are codings, codes must be at least 1, because they serve as
// divisors. The fixture's destructor clears the active project, so the lifetimes of two fixtures
// should not overlap.
struct TranscriptShape {
    int length = 200000;
    int paragraphs = 1500;
    int persons = 4;
    int timestamps = 4000;
    int codings = 3000;
    int codes = 100;
    int comments = 500;
    bool commentMemos = false;
    bool italic = false;
};

/// The three-hour transcript of the text view's benchmarks: 30,000 words in about 160,000
/// UTF-16 units, 400 paragraphs of two speakers, a timestamp every 50 units, 3,000 codings of
/// 100 codes, no comments.
inline TranscriptShape threeHourTranscriptShape() {
    TranscriptShape s;
    s.length = 160000;
    s.paragraphs = 400;
    s.persons = 2;
    s.timestamps = s.length / 50;
    s.codings = 3000;
    s.codes = 100;
    s.comments = 0;
    return s;
}

struct TranscriptFixture {
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    std::vector<std::shared_ptr<Code>> codes;
    std::vector<std::shared_ptr<Person>> persons;
    TranscriptShape shape;

    explicit TranscriptFixture(const TranscriptShape& s) : shape(s) {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        const int length = shape.length;

        // One paragraph per person range, each opened by a speaker marker.
        kastr content;
        content.reserve(std::size_t(length));
        const int paragraphLength = length / shape.paragraphs;
        std::vector<int> paraStarts;
        for (int p = 0; p < shape.paragraphs; ++p) {
            paraStarts.push_back(static_cast<int>(content.size()));
            content += PERSON_CHAR;
            // Each paragraph but the last stops one unit early to leave room for its break, so
            // paragraph p starts at p * paragraphLength. The last takes the rounding remainder:
            // with 200000 units and 1500 paragraphs the length is 133, and the last runs from
            // 199367 to 200000.
            const int end = p + 1 == shape.paragraphs ? length : (p + 1) * paragraphLength - 1;
            // Every character follows from its position alone, so equal shapes give equal texts:
            // position 7 gets 'h', position 11 a space.
            while (static_cast<int>(content.size()) < end)
                content += content.size() % 6 == 5 ? u' ' : u'a' + kachar(content.size() % 23);
            if (p + 1 < shape.paragraphs)
                content += PAR_CHAR;
        }
        std::vector<std::pair<int, Timestamp>> stamps;
        for (int i = 0; i < shape.timestamps; ++i) {
            int pos = i * (length / shape.timestamps) + 25;
            // A timestamp must not replace a speaker marker or a paragraph break, which would
            // spoil the paragraph structure. With the default shape, i = 66 gives 3325, the start
            // of paragraph 25, and moves on to 3326.
            while (content[std::size_t(pos)] == PERSON_CHAR ||
                   content[std::size_t(pos)] == PAR_CHAR)
                ++pos;
            // Overwriting instead of inserting keeps the length and the positions in paraStarts
            // valid.
            content[std::size_t(pos)] = TS_CHAR;
            stamps.emplace_back(pos, Timestamp(long(i) * 1000));
        }
        text = DocumentRegistry::createText(u"bench", content, Document::computeParaStarts(content),
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
        text->getTimestampsRef() = stamps;
        text->getStyles().addStyle(Range(100, std::min(5000, length / 4)), STYLE_BOLD);
        if (shape.italic)
            for (int i = 0; i < 200; ++i)
                text->getStyles().addStyle(Range(i * (length / 200) + 40, 30), STYLE_ITALIC);

        for (int c = 0; c < shape.codes; ++c) {
            auto code = std::make_shared<Code>(u"code", project);
            CodeRegistry::insert(code);
            codes.push_back(code);
        }
        // Codings of one code never overlap or touch (as after any coding chain).
        std::mt19937 random(7);
        std::vector<std::shared_ptr<Coding>> all;
        const double spacing = double(length) / shape.codings;
        for (int i = 0; i < shape.codings; ++i) {
            const int start = int(i * spacing);
            // Codings take the codes in turn, so one code returns after spacing * codes units:
            // 66.67 * 100, about 6666, by default. The cap stays two units below that, while
            // codings of different codes may overlap, being up to 300 long.
            const int maxLength = std::max(2, int(spacing * shape.codes) - 2);
            const int codingLength = 1 + int(random() % unsigned(std::min(maxLength, 300)));
            // The length is cut at the end of the text: the last default coding starts at 199933
            // and has 67 units left.
            all.push_back(
                PassageRegistry::create(text, Range(start, std::min(codingLength, length - start)),
                                        codes[size_t(i % shape.codes)]));
        }
        PassageRegistry::bulkInsert(all);
        // The lower bound of 1 avoids a division by zero for a shape without comments.
        const int commentSpacing = length / std::max(1, shape.comments);
        for (int i = 0; i < shape.comments; ++i) {
            auto comment = PassageRegistry::create(text, Range(i * commentSpacing + 10, 100));
            PassageRegistry::insert(comment, false);
            if (shape.commentMemos) {
                auto memo = std::make_shared<Memo>(comment);
                memo->setContent(kastr(u"A note on the passage."),
                                 Document::computeParaStarts(u"A note on the passage."));
                comment->addMemo(memo);
            }
        }
        for (int p = 0; p < shape.paragraphs; ++p) {
            // The first paragraphs create the persons, so the modulo lookup below finds an entry
            // that already exists.
            if (p < shape.persons) {
                auto person =
                    std::make_shared<Person>(u"P" + std::u16string(1, u'A' + p % 4), text, project);
                PersonRegistry::insert(person, text, -1, false);
                persons.push_back(person);
            }
            const auto& speaker = persons[size_t(p % shape.persons)];
            auto meta = MetaInfoRegistry::createAndInsertPersonMetaInfo(speaker, project);
            const int start = paraStarts[size_t(p)];
            // A person range runs up to the next speaker marker and so includes its own paragraph
            // break; together the ranges cover the text without gaps.
            const int end = p + 1 < shape.paragraphs ? paraStarts[size_t(p) + 1] : length;
            PassageRegistry::insert(
                PassageRegistry::createMetaInfoRange(text, Range(start, end - start), meta), false);
        }
    }
    ~TranscriptFixture() {
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    // The destructor removes the project from the registry, so a copy would remove it a second
    // time.
    TranscriptFixture(const TranscriptFixture&) = delete;
    TranscriptFixture& operator=(const TranscriptFixture&) = delete;

    std::shared_ptr<CommandStack> stack() const {
        // Null when the registry finds no stack for the project.
        return CommandRegistry::findCommandStack(project).value_or(nullptr);
    }
};
