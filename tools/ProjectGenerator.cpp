/*
 * Builds a synthetic project of a chosen size from a seed. generateProject() makes the code tree
 * first, then texts with speakers, codings, groups, memos and, when asked, AI content and analysis
 * material; later stages use the objects of earlier ones, so the order matters. BuiltText carries
 * the word and paragraph positions from buildText() to the later stages, which take their ranges
 * from it. One random engine runs through the main stages, so adding or moving a draw shifts the
 * draws after it. At the end overlapping passages are merged.
 */
#include "ProjectGenerator.h"

#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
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
#include "utils/Range.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Markup characters, quotes, accented letters and an emoji make the generated text exercise
// escaping and non-ASCII output. The emoji takes two UTF-16 units, so positions count units, not
// characters.
const char16_t* const kWords[] = {
    u"interview",  u"und",  u"the",   u"Arbeit", u"Familie", u"we",      u"talked", u"über",
    u"Schule",     u"time", u"&",     u"<ok>",   u"später",  u"because", u"naïve",  u"café",
    u"\"quoted\"", u"it's", u"Größe", u"really", u"so",      u"then",    u"🙂",   u"a",
};
constexpr int kWordCount = static_cast<int>(sizeof kWords / sizeof kWords[0]);
constexpr int kWordsPerParagraph = 40;
constexpr char16_t kParagraph = u'\u2029';
constexpr char16_t kSpeaker = u'\uF476';
constexpr char16_t kTimestamp = u'\uF475';
// Word 40 opens the second paragraph, so that boundary lies at 40 * 400 = 16000 ms.
constexpr int kMillisPerWord = 400;

kastr number(const char16_t* prefix, int n) {
    kastr s(prefix);
    // The digits are ASCII, so each char is also its UTF-16 unit: number(u"Code ", 7) gives "Code
    // 7".
    for (char c : std::to_string(n))
        s.push_back(static_cast<char16_t>(c));
    return s;
}

// Ranges and markers are positions in the text's content, in UTF-16 units, and hold only while
// that content stays unchanged. paragraphs and speakers run in parallel: entry p of each belongs
// to the same paragraph.
struct BuiltText {
    std::shared_ptr<Text> text;
    std::vector<Range> words;      // every word's range
    std::vector<Range> paragraphs; // every paragraph's range (without separator)
    std::vector<int> speakers;     // every paragraph's speaker marker
    Text::TimestampList timestamps;
};

/// The texts take turns between the two layouts transcripts have: with an even index, each
/// paragraph opens with its media time and then its speaker, as imported transcripts have it;
/// with an odd index, the speaker opens the paragraph and the media time closes it, as typing
/// in the program with the default preferences does.
BuiltText buildText(const std::shared_ptr<Project>& project, int index, int words,
                    std::mt19937& rng) {
    BuiltText built;
    const bool stampFirst = index % 2 == 0;
    kastr content;
    content.reserve(static_cast<std::size_t>(words) * 7);
    std::uniform_int_distribution<int> pick(0, kWordCount - 1);
    int paragraphStart = 0;
    // At least one word is written even for a count of zero, so words and paragraphs are never
    // empty; generateProject() and addAnalysisMaterial() rely on that when they draw a word index.
    for (int w = 0; w < std::max(1, words); ++w) {
        // A paragraph's first word closes the paragraph before it and opens its own. With 80
        // words, an even index gets stamps of 0 and 16000 ms, while an odd index gets only the
        // 16000 one, since the last paragraph has no successor to close it with a stamp.
        if (w % kWordsPerParagraph == 0) {
            if (w > 0) {
                if (!stampFirst) {
                    content.push_back(u' ');
                    // The position is taken before the marker is appended, so it points at the
                    // marker itself.
                    built.timestamps.emplace_back(static_cast<int>(content.size()),
                                                  Timestamp(static_cast<long>(w) * kMillisPerWord));
                    content.push_back(kTimestamp);
                }
                // Measured before the separator goes in, which keeps it out of the range.
                built.paragraphs.emplace_back(paragraphStart,
                                              static_cast<int>(content.size()) - paragraphStart);
                content.push_back(kParagraph);
            }
            paragraphStart = static_cast<int>(content.size());
            if (stampFirst) {
                built.timestamps.emplace_back(static_cast<int>(content.size()),
                                              Timestamp(static_cast<long>(w) * kMillisPerWord));
                content.push_back(kTimestamp);
            }
            built.speakers.push_back(static_cast<int>(content.size()));
            content.push_back(kSpeaker);
            content.push_back(u' ');
        } else {
            // Line breaks inside a paragraph, at words 17, 34, 51 and so on.
            content.push_back(w % 17 == 0 ? u'\n' : u' ');
        }
        const kastr word = kWords[pick(rng)];
        built.words.emplace_back(static_cast<int>(content.size()), static_cast<int>(word.size()));
        content += word;
    }
    // The loop closes a paragraph only when the next one starts, so the last one is closed here.
    built.paragraphs.emplace_back(paragraphStart,
                                  static_cast<int>(content.size()) - paragraphStart);

    built.text = DocumentRegistry::createText(number(u"Interview ", index + 1), content,
                                              Document::computeParaStarts(content), project);
    built.text->setMediaFile(number(u"/media/interview_", index % 5) + u".mp3");
    if (index % 3 == 1)
        built.text->setTimeOffset(-1500 * index);
    built.text->bulkInsertTimestamps(built.timestamps);
    // Some emphasis: every 25th word bold, every 60th italic.
    for (std::size_t w = 0; w < built.words.size(); w += 25)
        built.text->getStyles().addStyle(built.words[w], w % 60 == 0 ? STYLE_ITALIC : STYLE_BOLD);
    // Registered last, when content, stamps and styles are in place.
    DocumentRegistry::insert(built.text, -1, project, false);
    return built;
}

// Creates a memo and attaches it to its owner. Callers that want a coding on the memo use the
// returned pointer; the others drop it.
std::shared_ptr<Memo> addMemo(const std::shared_ptr<Memoable>& owner, const kastr& content) {
    auto memo = DocumentRegistry::createMemo(owner, content, Document::computeParaStarts(content));
    owner->addMemo(memo);
    return memo;
}

/// A coding over a random stretch of the document (at most `longest` units), or none when the
/// document is empty.
void codeSomewhere(const std::shared_ptr<Document>& document,
                   const std::vector<std::shared_ptr<Code>>& codes, std::mt19937& rng,
                   int longest = 40) {
    // The interval of a random distribution must not be empty: a length of 1 would ask for 0 to -1
    // below, and so would an empty code list.
    const int length = static_cast<int>(document->getContent().size());
    if (length < 2 || codes.empty())
        return;
    // Leaves room for at least two units. With length 30, longest 12 and start 25, the size is 1
    // to 5, so the range ends inside the document.
    const int start = std::uniform_int_distribution<int>(0, length - 2)(rng);
    const int size = std::uniform_int_distribution<int>(1, std::min(longest, length - start))(rng);
    const auto& code =
        codes[std::uniform_int_distribution<int>(0, static_cast<int>(codes.size()) - 1)(rng)];
    PassageRegistry::insert(PassageRegistry::create(document, Range(start, size), code), false);
}

/// What the code tables count beyond plain codings (see ProjectGeneratorOptions::analysis).
void addAnalysisMaterial(const std::shared_ptr<Project>& project,
                         const std::vector<std::shared_ptr<Code>>& codes,
                         const std::vector<BuiltText>& texts, unsigned seed) {
    if (texts.empty() || codes.empty())
        return;
    // A separate engine, so these draws do not depend on how many numbers the stages before took.
    std::mt19937 rng(seed ^ 0x5eedu);
    const auto pickText = [&]() -> const BuiltText& {
        return texts[static_cast<std::size_t>(
            std::uniform_int_distribution<int>(0, static_cast<int>(texts.size()) - 1)(rng))];
    };
    const auto pickCode = [&]() -> const std::shared_ptr<Code>& {
        return codes[static_cast<std::size_t>(
            std::uniform_int_distribution<int>(0, static_cast<int>(codes.size()) - 1)(rng))];
    };
    // At least four rounds, so both cases of i % 2 occur even with a single text.
    const int rounds = std::max(4, static_cast<int>(texts.size()));
    for (int i = 0; i < rounds; ++i) {
        const BuiltText& built = pickText();
        const Range& word = built.words[static_cast<std::size_t>(
            std::uniform_int_distribution<int>(0, static_cast<int>(built.words.size()) - 1)(rng))];
        // An AI comment with one or two impulses, one of them coded.
        auto aiComment = PassageRegistry::createAIComment(built.text, word);
        for (int k = 0; k <= i % 2; ++k) {
            const kastr content = number(u"Impulse ", i) + u" about the passage and its words";
            auto impulse = DocumentRegistry::createImpuls(aiComment, content,
                                                          Document::computeParaStarts(content));
            aiComment->addMemo(impulse);
            if (k == 0)
                codeSomewhere(impulse, codes, rng, 12);
        }
        PassageRegistry::insert(aiComment, false);
        // A comment with two memos, the first coded.
        auto comment = PassageRegistry::create(built.text, word);
        auto memo = addMemo(comment, number(u"Coded memo ", i) + u" with several words in it");
        codeSomewhere(memo, codes, rng, 12);
        addMemo(comment, u"Second memo");
        PassageRegistry::insert(comment, false);
        // Touching codings of one code and a zero-length coding.
        const auto& code = pickCode();
        // With at = 10 the two codings cover 10 to 11 and 12 to 14, which touch without
        // overlapping; the empty one sits at 11, inside the first, with a code drawn anew.
        const int at = word.getStart();
        PassageRegistry::insert(PassageRegistry::create(built.text, Range(at, 2), code), false);
        PassageRegistry::insert(PassageRegistry::create(built.text, Range(at + 2, 3), code), false);
        PassageRegistry::insert(PassageRegistry::create(built.text, Range(at + 1, 0), pickCode()),
                                false);
    }
    // Coded memos of texts, codes and groups.
    for (std::size_t t = 0; t < texts.size(); t += 3)
        codeSomewhere(addMemo(texts[t].text, u"Text memo with coded words in it"), codes, rng, 10);
    for (std::size_t c = 0; c < codes.size(); c += 9)
        codeSomewhere(addMemo(codes[c], u"Code memo with coded words in it"), codes, rng, 10);
    // The groups must exist by now: generateProject() creates them before it calls this function.
    const auto groups = GroupRegistry::getAllGroups(project);
    for (const auto& group : groups)
        codeSomewhere(addMemo(group, u"Group memo with coded words in it"), codes, rng, 10);
    // AI dialogs: codings in the original and the dialog text, members of the groups.
    const int dialogs = std::max(2, static_cast<int>(texts.size()) / 10);
    // The count is a tenth of the texts but at least two, so both cases of d % 2 occur: 45 texts
    // give 4 dialogs.
    for (int d = 0; d < dialogs; ++d) {
        const BuiltText& built = pickText();
        const int length = static_cast<int>(built.text->getContent().size());
        auto dialog = AIDialogRegistry::create(number(u"Analysis dialog ", d + 1), *built.text,
                                               Range(0, std::min(length, 400)), project, -1, false);
        const kastr chat = u"Question about the interview\u2029Answer with the words of a model";
        // Must precede the codings below, which are drawn from the content's length.
        dialog->getDialogText()->setContent(chat, Document::computeParaStarts(chat));
        for (int k = 0; k < 6; ++k) {
            codeSomewhere(dialog->getOriginal(), codes, rng, 30);
            codeSomewhere(dialog->getDialogText(), codes, rng, 10);
        }
        // Dialogs go round the groups in turn; the check also keeps the modulus from being zero.
        if (!groups.empty())
            groups[static_cast<std::size_t>(d) % groups.size()]->add(dialog);
        if (d % 2 == 0)
            codeSomewhere(addMemo(dialog, u"Dialog memo with coded words"), codes, rng, 10);
    }
}

// Replaces the content together with its paragraph starts, which are computed from it, so the two
// cannot disagree.
void setText(Document& document, const kastr& content) {
    document.setContent(content, Document::computeParaStarts(content));
}

// Ties a stretch of a document to an AI meta information. The range refers to the content, so that
// must be set first.
void writtenBy(const std::shared_ptr<Document>& document, const Range& range,
               const std::shared_ptr<AIMetaInfo>& info) {
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(document, range, info), false);
}

// The text goes in before the range is made, because the range spans the whole content length.
std::shared_ptr<Memo> addImpulse(const std::shared_ptr<Memoable>& owner, const kastr& content,
                                 const std::shared_ptr<AIMetaInfo>& info) {
    auto impulse = DocumentRegistry::createImpuls(owner);
    setText(*impulse, content);
    owner->addMemo(impulse);
    writtenBy(impulse, Range(0, impulse->getContentLength()), info);
    return impulse;
}

void addAIContent(const std::shared_ptr<Project>& project, const std::vector<BuiltText>& texts,
                  const ProjectGeneratorOptions& options) {
    if (texts.empty())
        return;
    // The first two entries share name and model and differ only in id and prompt. The code below
    // picks entries with % 3 and with the fixed indices 0 and 1, so a change in their number must
    // be matched there.
    const struct {
        int id;
        const char* name;
        const char* model;
        const char16_t* prompt;
    } models[] = {
        {1, "GPT", "model-a", u"Prompt Version 1  Interpret the passage."},
        {2, "GPT", "model-a", u"Summarise the answers.\u2029Name the open questions."},
        {3, "Other", "", u"Prompt Version 2\nComment on the passage."},
    };
    std::vector<std::shared_ptr<AIMetaInfo>> infos;
    for (const auto& m : models) {
        auto llm = std::make_shared<LLM>();
        llm->id = m.id;
        llm->name = m.name;
        llm->model = m.model;
        auto info = MetaInfoRegistry::createAndInsertAIMetaInfo(llm, project);
        setText(*info->getPromptText(), m.prompt);
        infos.push_back(info);
    }
    const auto textCount = static_cast<int>(texts.size());
    for (int d = 0; d < options.aiDialogs; ++d) {
        // Dialogs go through the texts in turn: with 3 texts, the fourth dialog (d = 3) is on the
        // first text again.
        const BuiltText& built = texts[static_cast<std::size_t>(d % textCount)];
        const Range passage = built.paragraphs.empty() ? Range(0, 0) : built.paragraphs.front();
        auto dialog = AIDialogRegistry::create(number(u"Dialog ", d + 1), *built.text, passage,
                                               project, -1, false);
        kastr chat;
        // Ranges of the answers and the index of their model, kept until the text is set, since a
        // range can be placed only on content that is there.
        std::vector<std::pair<Range, int>> answers;
        for (int turn = 0; turn < options.dialogTurns; ++turn) {
            if (turn > 0)
                chat += kParagraph;
            // Taken after the separator, so an answer's range leaves it out.
            const int start = static_cast<int>(chat.size());
            if (turn % 2 == 0) {
                chat += number(u"Question ", turn / 2 + 1) + u": what does the passage say about";
                chat += u" work, family and school?";
            } else {
                chat += number(u"Answer ", turn / 2 + 1) + u": the person talks about work and";
                chat += u" family, and later about school; the tone stays calm.";
                answers.emplace_back(Range(start, static_cast<int>(chat.size()) - start),
                                     (d + turn / 2) % 3);
            }
        }
        setText(*dialog->getDialogText(), chat);
        for (const auto& [range, model] : answers)
            writtenBy(dialog->getDialogText(), range, infos[static_cast<std::size_t>(model)]);
        if (!chat.empty()) {
            // Eight units cover the word "Question" that opens the chat.
            auto note = PassageRegistry::create(dialog->getDialogText(), Range(0, 8));
            addMemo(note, u"Asked again later");
            PassageRegistry::insert(note, false);
        }
        addMemo(dialog, number(u"Comment on dialog ", d + 1));
        addImpulse(dialog, u"Prompt Version 1  The answers agree on work.", infos[0]);
    }
    for (int t = 0; t < textCount; t += 10)
        addImpulse(texts[static_cast<std::size_t>(t)].text,
                   u"The interview moves from work to family.", infos[1]);
    for (int c = 0; c < options.aiComments; ++c) {
        const BuiltText& built = texts[static_cast<std::size_t>(c % textCount)];
        if (built.paragraphs.empty())
            continue;
        // First one paragraph of each text, then the next one: with 3 texts, c = 7 goes to text 1,
        // paragraph 2, wrapping round when the text has fewer.
        const Range& paragraph =
            built.paragraphs[static_cast<std::size_t>(c / textCount) % built.paragraphs.size()];
        // The first words of the paragraph, up to about 30 characters; never inside a word.
        int end = paragraph.getStart();
        // The first word is accepted at any length, which keeps the range from being empty;
        // further words must end within 30 units of the paragraph's start, which counts the
        // markers too.
        for (const auto& word : built.words)
            if (word.getStart() >= paragraph.getStart() && word.getEnd() <= paragraph.getEnd() &&
                (end == paragraph.getStart() || word.getEnd() <= paragraph.getStart() + 30))
                end = std::max(end, word.getEnd());
        std::shared_ptr<Comment> comment = std::make_shared<AIComment>(
            built.text, Range(paragraph.getStart(), end - paragraph.getStart()));
        PassageRegistry::insert(comment, false);
        addImpulse(comment, u"Prompt Version 2\nThe speaker hesitates here.",
                   infos[static_cast<std::size_t>(c % 3)]);
        addMemo(comment, number(u"Reply ", c + 1));
    }
    addMemo(project->getAIMemoCode(), u"About all AI impulses");
}

} // namespace

std::shared_ptr<Project> generateProject(const ProjectGeneratorOptions& options) {
    std::mt19937 rng(options.seed);
    const std::shared_ptr<Project> project = ProjectRegistry::create();

    // Code tree: a tenth at the top, the rest below earlier codes, at most `codeLevels` deep.
    std::vector<std::shared_ptr<Code>> codes;
    // Parallel to codes; top-level codes have depth 1.
    std::vector<int> depth;
    // 25 codes give 2 at the top. At least one is needed, as the first code has no earlier one to
    // hang below.
    const int topLevel = std::max(1, options.codes / 10);
    for (int c = 0; c < options.codes; ++c) {
        std::shared_ptr<Code> parent = project->getRootCode();
        int d = 1;
        if (c >= topLevel) {
            int p = std::uniform_int_distribution<int>(0, c - 1)(rng);
            while (depth[p] >= std::max(1, options.codeLevels))
                --p; // the first codes are top-level, so this ends
            parent = codes[p];
            d = depth[p] + 1;
        }
        auto code = CodeRegistry::create(parent, number(u"Code ", c + 1), -1, false);
        // The index sets the first and last hex digit, so c = 17 gives #14B9B1 and colours repeat
        // after 256 codes.
        code->setColour("#" + std::string(1, "0123456789ABCDEF"[c % 16]) + "4B9B" +
                        std::string(1, "0123456789ABCDEF"[(c / 16) % 16]));
        if (c % 10 == 0)
            addMemo(code, number(u"Memo on code ", c + 1) + u"\u2029second line & more");
        codes.push_back(code);
        depth.push_back(d);
    }

    std::vector<BuiltText> texts;
    for (int t = 0; t < options.texts; ++t) {
        texts.push_back(buildText(project, t, options.words, rng));
        // Valid only until the next push_back(), so it stays within this round.
        BuiltText& built = texts.back();
        // Two speakers taking turns, paragraph by paragraph.
        std::shared_ptr<PersonMetaInfo> speakers[2];
        // Each text gets its own two Person objects, even though the interviewer's name is the
        // same everywhere.
        const kastr names[2] = {u"Interviewer", number(u"Person ", t + 1)};
        for (int s = 0; s < 2; ++s) {
            auto person = std::make_shared<Person>(names[s], built.text, project);
            PersonRegistry::insert(person, built.text, -1, false);
            if (s == 1 && t % 4 == 0)
                addMemo(person, u"Background of the person");
            speakers[s] = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        }
        // Each turn's range starts at its speaker marker and ends with its paragraph.
        for (std::size_t p = 0; p < built.paragraphs.size(); ++p) {
            // In the stamp-first layout the marker follows the timestamp: a paragraph at 0 of 250
            // units has its marker at 1, and the turn is Range(1, 249).
            const int marker = built.speakers[p];
            PassageRegistry::insert(PassageRegistry::createMetaInfoRange(
                                        built.text,
                                        Range(marker, built.paragraphs[p].getEnd() - marker),
                                        speakers[p % 2]),
                                    false);
        }
        if (t % 5 == 0)
            addMemo(built.text, u"Notes on the interview");
    }

    // Codings, spread over the texts; comments on every fiftieth.
    if (!texts.empty() && !codes.empty()) {
        // Gathered by text, so that each text gets its codings in one bulk insertion below.
        std::vector<std::vector<std::shared_ptr<Coding>>> perText(texts.size());
        for (int k = 0; k < options.codings; ++k) {
            const auto t = static_cast<std::size_t>(
                std::uniform_int_distribution<int>(0, static_cast<int>(texts.size()) - 1)(rng));
            const BuiltText& built = texts[t];
            const int last = static_cast<int>(built.words.size()) - 1;
            const int first = std::uniform_int_distribution<int>(0, last)(rng);
            // One to 13 words, cut off at the last word of the text: first = 10 and a draw of 3
            // cover words 10 to 13.
            const int end = std::min(last, first + std::uniform_int_distribution<int>(0, 12)(rng));
            const Range range(built.words[first].getStart(),
                              built.words[end].getEnd() - built.words[first].getStart());
            const auto& code = codes[std::uniform_int_distribution<int>(
                0, static_cast<int>(codes.size()) - 1)(rng)];
            perText[t].push_back(PassageRegistry::create(built.text, range, code));
            if (k % 50 == 0) {
                auto comment = PassageRegistry::create(built.text, range);
                addMemo(comment, number(u"Comment ", k) + u" <see> & \"check\"");
                PassageRegistry::insert(comment, false);
            }
        }
        for (auto& codings : perText)
            if (!codings.empty())
                PassageRegistry::bulkInsert(codings);
    }

    // Groups of texts and codes.
    const int groups = std::max(1, options.texts / 20);
    for (int g = 0; g < groups; ++g) {
        auto group = GroupRegistry::create(number(u"Group ", g + 1), project, -1, false);
        // Deals the texts out, so each is in exactly one group: with 2 groups, group 0 gets texts
        // 0, 2, 4.
        for (std::size_t t = static_cast<std::size_t>(g); t < texts.size();
             t += static_cast<std::size_t>(groups))
            group->add(texts[t].text);
        // Every seventh code from g on. Unlike a text, a code may be left out or, with more than 7
        // groups, be in several: code 7 is in groups 0 and 7.
        for (std::size_t c = static_cast<std::size_t>(g); c < codes.size(); c += 7)
            group->add(codes[c]);
        addMemo(group, number(u"About group ", g + 1));
    }

    addMemo(project->getMemoCode(), u"Project notes\u2029with two paragraphs");
    if (options.aiDialogs > 0 || options.aiComments > 0)
        addAIContent(project, texts, options);
    if (options.analysis)
        addAnalysisMaterial(project, codes, texts, options.seed);
    // The random codings and comments overlap or touch others of their code or kind here and
    // there; the project holds them merged, as the program keeps them, so that a generated
    // file loads unchanged.
    PassageRegistry::fixPassages(project);
    return project;
}
