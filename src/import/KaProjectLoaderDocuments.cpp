// The document side of the project reader: texts, their content, stylings, ranges, codings,
// timestamps and comments, and the memos of every owner.
#include "import/KaProjectLoader.h"

#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "uitexts/UiTexts.h"
#include "utils/Range.h"
#include "utils/Timestamp.h"
#include "utils/WorkProgress.h"
#include "xml/XmlStrings.h"

#include "xml/XmlTree.h"

#include <charconv>
#include <climits>
#include <stdexcept>

using Element = XmlElement;

namespace {

// Shared by ensureObjectComment and loadAllMemosMemo, so that both look for the same kind of memo
// when they ask whether an owner already has its comment.
const TypeFilter<DataItemType> kKaProjectLoaderDocumentsPlainMemos =
    TypeFilter<DataItemType>::exact(DataItemType::Memo);

// A private-use character that stands in the content at the place of a timestamp. importTimestamps
// pairs its occurrences with the timestamp elements.
constexpr char16_t kTimestampMarker = u'\uF475';

/// Local name of an element ("memo" for "ka:memo").
std::u16string_view localName(const Element* element) {
    return element->getLocalName();
}

/// The style flag of a styling type; 0 for an unknown one.
int styleFlag(std::u16string_view type) {
    // The comparison is exact and case-sensitive. An unknown type is no error: importStylings
    // skips the styling when it gets 0.
    if (type == u"bold")
        return STYLE_BOLD;
    if (type == u"italic")
        return STYLE_ITALIC;
    if (type == u"underline")
        return STYLE_UNDERLINE;
    if (type == u"strikethrough")
        return STYLE_STRIKETHROUGH;
    if (type == u"emphase")
        return STYLE_EMPHASIS;
    return 0;
}

/// A media time in exactly the twelve-character form "HH:MM:SS,mmm"; 0 for any other form.
int mediaTime(std::u16string_view time) {
    // The length is tested before parsing, so a shorter form such as "1:02:03" gives 0 whatever
    // the parser would make of it. An absent attribute arrives here empty and gives 0 too.
    if (time.size() != 12)
        return 0;
    return Timestamp::getIsoStringToMillis(kastr(time)).value_or(0);
}

// Accepts a whole decimal number with an optional minus: "-250" passes, while "+5", "5 " and an
// empty text fail. For "12x" the value 12 is already written to out when false is returned, so out
// counts only after a true result.
bool parseLong(std::u16string_view text, long long& out) {
    std::string ascii;
    for (char16_t c : text) {
        // Without this test the cast below would cut a wide character down to its low byte, and
        // U+0135 would be read as the digit 5.
        if (c > 0x7f)
            return false;
        ascii.push_back(static_cast<char>(c));
    }
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), out);
    // Comparing end with the end of the text refuses trailing characters. A number too large for
    // long long is reported through ec.
    return ec == std::errc() && end == ascii.data() + ascii.size() && !ascii.empty();
}

/// start + length - 1, also for an empty range.
long long lastPosition(const Range& range) {
    // The start is widened before the addition, so a large start and length from a file cannot
    // overflow an int. Start 10 with length 5 gives 14, and an empty range at 10 gives 9.
    return static_cast<long long>(range.getStart()) + range.getLength() - 1;
}

} // namespace

// --- Texts ------------------------------------------------------------------------------------

void KaProjectLoader::loadTexts() {
    const Element* texts = getDirectChild(root_, u"ka:texts");
    if (!texts || !texts->getFirstElementChild())
        return;
    const auto project = getProject();
    int n = 0;
    // The texts are counted beforehand because each progress report needs the total. The index is
    // raised before it is passed, so the reports run from 1 of n to n of n.
    for (const Element* e = texts->getFirstElementChild(); e; e = e->getNextElementSibling())
        ++n;
    std::size_t i = 0;
    for (const Element* e = texts->getFirstElementChild(); e; e = e->getNextElementSibling()) {
        WorkProgress::stepCurrentWithin(CODINGS_STEPS_END, TEXTS_STEPS_END, ++i,
                                        static_cast<std::size_t>(n));
        auto text = DocumentRegistry::createText(kastr(), project);
        // The text is filled before it enters the registry, and its memos are attached afterwards.
        loadText(text, e);
        DocumentRegistry::insert(text, -1, project, false);
        importOwnerMemos(e, text);
        // Must follow importOwnerMemos. Run earlier, it would find no memo yet and add an empty
        // one beside the memo the file brings.
        ensureObjectComment(text);
    }
}

// Fills the text it is given and returns the same pointer. The content is read first, because the
// timestamps, comments and ranges are checked against it or placed by it.
std::shared_ptr<Text> KaProjectLoader::loadText(const std::shared_ptr<Text>& text,
                                                const Element* element) {
    const kastr id(attribute(element, u"id"));
    text->setTitle(kastr(attribute(element, u"title")));
    if (const std::u16string_view offset = attribute(element, u"timeOffset"); !offset.empty()) {
        long long value = 0;
        // The number is parsed as long long and compared before it is narrowed: "3000000000"
        // parses but exceeds INT32_MAX and throws. An absent or empty offset never gets here and
        // leaves the text's value untouched.
        if (!parseLong(offset, value) || value < INT32_MIN || value > INT32_MAX)
            throw std::runtime_error("the time offset of a text is not a number that fits: \"" +
                                     XmlStrings::toUtf8(offset) + "\"");
        text->setTimeOffset(static_cast<int32_t>(value));
    }
    // Stays off through the import and the marker repairs until the matching call below. A return
    // added between the two would leave it off for this text.
    text->setInfoOnUpdate(false);
    importDocument(text, element, true);
    if (const Element* timestamps = getDirectChild(element, u"ka:timestamps"))
        importTimestamps(text, timestamps);
    if (const Element* comments = getDirectChild(element, u"ka:comments"))
        importComments(text, comments);
    if (const Element* persons = getDirectChild(element, u"ka:persons"))
        importPersons(text, persons);
    // The three repairs run in this order once content, ranges, timestamps and persons are in
    // place, since they adjust markers and person ranges together.
    migratePersonChars(text);
    moveRangeStartsToTheirMarkers(text);
    removePersonCharsWithoutRange(text);
    text->setInfoOnUpdate(true);
    // The first text with an id keeps it. A later text with the same id, or one without an id, is
    // still loaded but cannot be found through this map.
    if (!id.empty())
        textsById_.try_emplace(id, text);
    text->setMediaFile(getResource(kastr(attribute(element, u"res"))));
    importLifeCycle(element, *text);
    return text;
}

// --- Documents --------------------------------------------------------------------------------

void KaProjectLoader::importDocument(const std::shared_ptr<Document>& document,
                                     const Element* element, bool withCodings) {
    // The content has to be set before everything below: stylings, ranges and codings are cut or
    // dropped by the length of the document's content. A content element without children leaves
    // the document's content as it is.
    if (const Element* content = getDirectChild(element, u"ka:content");
        content && content->getFirstElementChild())
        document->setContent(importContent(content));
    if (const Element* stylings = getDirectChild(element, u"ka:stylings"))
        importStylings(document, stylings);
    if (const Element* ranges = getDirectChild(element, u"ka:metaInfoRanges"))
        importMetaInfoRanges(document, ranges);
    // Codings whose code is not yet in codesById_ are dropped. A caller that reads a document
    // before the codes exist has to pass false and import the codings later.
    if (withCodings)
        if (const Element* codings = getDirectChild(element, u"ka:codings"))
            importCodings(document, codings);
}

std::vector<kastr> KaProjectLoader::importContent(const Element* content) {
    std::vector<kastr> paragraphs;
    // Each child element becomes one paragraph whatever its name, and an empty one keeps its
    // place. Skipping it would shift the positions of all ranges after it.
    for (const Element* p = content->getFirstElementChild(); p; p = p->getNextElementSibling())
        paragraphs.push_back(p->takeText()); // each paragraph is read once
    return paragraphs;
}

void KaProjectLoader::importStylings(const std::shared_ptr<Document>& document,
                                     const Element* element) {
    const int length = static_cast<int>(document->getContent().size());
    StyleList& styles = document->getStyles();
    // Collected per flag and normalised once per document: adding range by range would sort
    // the growing list again for every styling of the file.
    std::map<int, std::vector<Range>> added;
    for (const Element* e = element->getFirstElementChild(); e; e = e->getNextElementSibling()) {
        const Range range = importRange(e);
        const int flag = styleFlag(attribute(e, u"type"));
        // Ranges of one type join where they overlap (never toggle each other off), and a
        // style never reaches beyond the content.
        const int start = std::min(range.getStart(), length);
        // With a content of 100 characters, a range from 90 to 120 becomes 90 to 100. One from 120
        // to 130 collapses to 100 and 100 and is skipped by the next test.
        const int end = std::min(range.getEnd(), length);
        if (flag == 0 || end <= start)
            continue;
        for (const int type : StyleList::styleTypes)
            if (flag & type)
                added[type].emplace_back(start, end - start);
    }
    for (auto& [type, ranges] : added) {
        // Starts from the ranges the document already has, because setStyleRanges is handed the
        // full list of the type.
        std::vector<Range> all = styles.getStyleRanges(type);
        all.insert(all.end(), ranges.begin(), ranges.end());
        styles.setStyleRanges(type, std::move(all));
    }
}

void KaProjectLoader::importMetaInfoRanges(const std::shared_ptr<Document>& document,
                                           const Element* element) {
    const int length = static_cast<int>(document->getContent().size());
    for (const Element* e = element->getFirstElementChild(); e; e = e->getNextElementSibling()) {
        // A range that fails the test below is dropped whole, not cut to the content as stylings
        // and codings are.
        const Range range = importRange(e);
        // A range must lie in its document, as a comment must.
        if (lastPosition(range) > length)
            continue;
        const kastr id(attribute(e, u"id"));
        const kastr metaInfoId(attribute(e, u"metaInfo"));
        // Resolves only against meta information that is already loaded, so loadMetaInfos has to
        // run before any document with ranges.
        const auto info = metaInfosById_.find(metaInfoId);
        if (info == metaInfosById_.end())
            continue;
        auto metaInfoRange = PassageRegistry::createMetaInfoRange(document, range, info->second);
        importLifeCycle(e, *metaInfoRange);
        PassageRegistry::insert(metaInfoRange, false);
        // An anchor names its two ranges by file ids, which mean nothing after the load, so the
        // link is made when the range with that id is created. The two tests are independent: one
        // range may be both ends. An end whose range was dropped is not set here.
        if (auto* anchor = dynamic_cast<AnchorMetaInfo*>(info->second.get())) {
            if (const auto ids = anchorRanges_.find(metaInfoId); ids != anchorRanges_.end()) {
                if (ids->second.first == id)
                    anchor->setSrcMetaInfoRange(metaInfoRange);
                if (ids->second.second == id)
                    anchor->setDstMetaInfoRange(metaInfoRange);
            }
        }
    }
}

void KaProjectLoader::importCodings(const std::shared_ptr<Document>& document,
                                    const Element* element) {
    if (!element->getFirstElementChild())
        return;
    const int length = static_cast<int>(document->getContent().size());
    std::vector<std::shared_ptr<Coding>> codings;
    for (const Element* e = element->getFirstElementChild(); e; e = e->getNextElementSibling()) {
        Range range = importRange(e);
        // Also drops every coding of a document without content, where the length is 0.
        if (range.getStart() >= length)
            continue;
        // The part beyond the content is trimmed off anyway; cut it at once instead of
        // stepping over it position by position.
        if (range.getEnd() > length)
            range = Range(range.getStart(), length - range.getStart());
        const auto code = codesById_.find(kastr(attribute(e, u"code")));
        if (code == codesById_.end())
            continue;
        auto coding = std::make_shared<Coding>(document, range, code->second);
        // trim comes first because it can leave a passage empty, which extendEmptyPassage then
        // handles.
        coding->trim();
        coding->extendEmptyPassage();
        importLifeCycle(e, *coding);
        codings.push_back(std::move(coding));
    }
    // The codings are collected and handed over in one call, after their ranges and life cycles
    // are final.
    PassageRegistry::bulkInsert(codings);
}

void KaProjectLoader::importTimestamps(const std::shared_ptr<Document>& document,
                                       const Element* element) {
    // Only a Text takes timestamps; for another document the element is ignored.
    const auto text = std::dynamic_pointer_cast<Text>(document);
    if (!text)
        return;
    const kastr& content = text->getContent();
    std::vector<int> markers;
    for (std::size_t i = 0; i < content.size(); ++i)
        if (content[i] == kTimestampMarker)
            markers.push_back(static_cast<int>(i));
    int count = 0;
    for (const Element* e = element->getFirstElementChild(); e; e = e->getNextElementSibling())
        ++count;
    // With one element per marker the markers give the positions, whatever "pos" says.
    const bool byMarkers = count == static_cast<int>(markers.size());
    Text::TimestampList list;
    list.reserve(static_cast<std::size_t>(count));
    int i = 0;
    for (const Element* e = element->getFirstElementChild(); e;
         e = e->getNextElementSibling(), ++i) {
        // With markers at 0 and 40 and two elements, the timestamps go to 0 and 40 and "pos" is
        // not even read. With three elements the counts differ, so each "pos" is used, and a
        // missing or malformed one throws. An unreadable time still yields an entry, with time 0.
        const int pos = byMarkers ? markers[static_cast<std::size_t>(i)] : intAttribute(e, u"pos");
        list.emplace_back(pos, Timestamp(mediaTime(attribute(e, u"time"))));
    }
    text->bulkInsertTimestamps(list);
}

void KaProjectLoader::importComments(const std::shared_ptr<Document>& document,
                                     const Element* element) {
    const int length = static_cast<int>(document->getContent().size());
    const auto project = getProject();
    for (const Element* e = element->getFirstElementChild(); e; e = e->getNextElementSibling()) {
        const Range range = importRange(e);
        // Skipping the comment here skips its memos as well.
        if (lastPosition(range) > length)
            continue;
        const bool ai = isTagType("ka:aicomment", e);
        const std::shared_ptr<Comment> comment =
            ai ? PassageRegistry::createAIComment(document, range)
               : PassageRegistry::create(document, range);
        importLifeCycle(e, *comment);
        const Element* memos = getDirectChild(e, u"ka:memos");
        if (ai) {
            if (memos) {
                // The single plain memo of an AI comment is its impulse.
                int plain = 0;
                bool impulse = false;
                // The whole group has to be counted before the first memo is made. One "ka:memo"
                // alone becomes the impulse; two of them stay plain memos; beside a "ka:impuls",
                // each element keeps the kind its tag gives.
                for (const Element* c = memos->getFirstElementChild(); c;
                     c = c->getNextElementSibling()) {
                    plain += isTagType("ka:memo", c) ? 1 : 0;
                    impulse = impulse || isTagType("ka:impuls", c);
                }
                for (const Element* c = memos->getFirstElementChild(); c;
                     c = c->getNextElementSibling())
                    importMemo(c, comment, plain == 1 && !impulse && isTagType("ka:memo", c),
                               nullptr);
            } else {
                // Without a memo group the comment element itself is read as the memo, and its
                // content becomes the impulse.
                importMemo(e, comment, true, nullptr);
            }
        } else if (memos) {
            importMemos(memos, comment);
        } else {
            // An older form: the comment element holds the memo's document itself.
            auto memo = DocumentRegistry::createMemo(std::shared_ptr<Memoable>(comment));
            DocumentRegistry::insert(memo, -1, project, false);
            memo->setInfoOnUpdate(false);
            importDocument(memo, e, true);
            // The same element has already given its life cycle to the comment above; here the
            // memo made from it receives it too.
            importLifeCycle(e, *memo);
            memo->setInfoOnUpdate(true);
            comment->addMemo(memo);
        }
        comment->trim();
        comment->extendEmptyPassage();
        // Inserted last, so the registry receives the comment with its final range and its memos.
        PassageRegistry::insert(comment, false);
    }
}

// --- Memos ------------------------------------------------------------------------------------

void KaProjectLoader::importMemo(const Element* element, const std::shared_ptr<Memoable>& owner,
                                 bool asImpulse, std::shared_ptr<Memo> memo) {
    // A memo passed in is filled as it is, and asImpulse and the tag then have no effect.
    // Otherwise asImpulse forces an impulse even for a "ka:memo" element.
    if (!memo) {
        if (asImpulse || (element && isTagType("ka:impuls", element)))
            memo = DocumentRegistry::createImpuls(owner);
        else
            memo = DocumentRegistry::createMemo(owner);
    }
    DocumentRegistry::insert(memo, -1, getProject(), false);
    owner->addMemo(memo);
    // A null element is allowed and leaves the memo registered and attached, with nothing read
    // into it.
    if (element) {
        memo->setInfoOnUpdate(false);
        importDocument(memo, element, true);
        importLifeCycle(element, *memo);
        memo->setInfoOnUpdate(true);
    }
}

void KaProjectLoader::importMemos(const Element* memos, const std::shared_ptr<Memoable>& owner) {
    for (const Element* c = memos->getFirstElementChild(); c; c = c->getNextElementSibling())
        importMemo(c, owner, false, nullptr);
}

void KaProjectLoader::importOwnerMemos(const Element* ownerElement,
                                       const std::shared_ptr<Memoable>& owner) {
    // The group takes precedence: if it is present, even empty, a single "ka:memo" beside it is
    // not read.
    if (const Element* memos = getDirectChild(ownerElement, u"ka:memos"))
        importMemos(memos, owner);
    else if (const Element* memo = getDirectChild(ownerElement, u"ka:memo"))
        importMemo(memo, owner, false, nullptr);
}

void KaProjectLoader::ensureObjectComment(const std::shared_ptr<Memoable>& owner) {
    // Only plain memos count, so an owner whose memos are all of other kinds still gets an empty
    // comment memo.
    if (owner->hasMemos(kKaProjectLoaderDocumentsPlainMemos))
        return;
    auto memo = DocumentRegistry::createMemo(owner);
    DocumentRegistry::insert(memo, -1, getProject(), false);
    owner->addMemo(memo);
}

void KaProjectLoader::loadAllMemosMemo() {
    const auto project = getProject();
    // Has to run before the memos of the two codes are looked up below, so that the comment memo
    // it provides can be found and filled instead of doubled.
    ProjectRegistry::ensureSpecialCodeComments(project);
    const std::pair<const char16_t*, std::shared_ptr<Code>> targets[] = {
        {u"ka:allMemos", project->getMemoCode()}, {u"ka:allAIMemos", project->getAIMemoCode()}};
    for (const auto& [name, owner] : targets) {
        const Element* element = getDirectChild(root_, name);
        if (!element || !owner)
            continue;
        std::vector<const Element*> entries;
        if (const Element* memos = getDirectChild(element, u"ka:memos")) {
            for (const Element* c = memos->getFirstElementChild(); c;
                 c = c->getNextElementSibling())
                entries.push_back(c);
        } else if (const Element* memo = getDirectChild(element, u"ka:memo")) {
            entries.push_back(memo);
        }
        const auto plain = owner->getMemos(kKaProjectLoaderDocumentsPlainMemos);
        std::shared_ptr<Memo> existing = plain.empty() ? nullptr : plain.front();
        for (const Element* entry : entries) {
            // Entries of another kind, and every "ka:memo" after the first, become new memos.
            if (localName(entry) != u"memo" || !existing) {
                importMemo(entry, owner, false, nullptr);
                continue;
            }
            // The existing comment memo takes the first memo and moves to its place in the
            // file's order.
            importMemo(entry, owner, false, existing);
            // Removing and adding again puts the memo behind the entries read so far. For an
            // impulse followed by two memos, the existing memo ends up between the impulse and the
            // second memo, which is new.
            owner->removeMemo(existing);
            owner->addMemo(existing);
            // Clearing the pointer marks the existing memo as used, so the next "ka:memo" cannot
            // overwrite it.
            existing.reset();
        }
    }
}
