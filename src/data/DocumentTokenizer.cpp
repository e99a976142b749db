#include "data/DocumentTokenizer.h"

#include "data/Comment.h"
#include "data/Document.h"
#include "data/DocumentUtils.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "utils/Markers.h"
#include "utils/Utf16.h"

#include <algorithm>
#include <climits>
#include <set>

namespace {

/// The person ranges of a document, taken from the registry once: `find` answers what
/// `PersonRegistry::getPerson` answers (the first range in the registry's order that holds the
/// position) without walking every range for every speaker marker.
class PersonRangeIndex {
public:
    explicit PersonRangeIndex(const Document* document)
        : ranges_(PersonRegistry::getPersonTextRanges(document)) {
        sorted_ = std::is_sorted(ranges_.begin(), ranges_.end(), [](const auto& a, const auto& b) {
            return a.second.getStart() < b.second.getStart();
        });
        int reach = INT_MIN;
        for (const auto& entry : ranges_) {
            reach = std::max(reach, entry.second.getEnd());
            reachUpTo_.push_back(reach);
        }
    }

    std::shared_ptr<Person> find(int pos) const {
        if (!sorted_) {
            for (const auto& [person, range] : ranges_)
                if (range.inRange(pos))
                    return person;
            return nullptr;
        }
        // The first range reaching beyond the position holds it when it starts at or before it;
        // every earlier one ends at or before the position.
        const auto reach = std::upper_bound(reachUpTo_.begin(), reachUpTo_.end(), pos);
        if (reach == reachUpTo_.end())
            return nullptr;
        const auto& [person, range] = ranges_[std::size_t(reach - reachUpTo_.begin())];
        return range.inRange(pos) ? person : nullptr;
    }

private:
    std::vector<std::pair<std::shared_ptr<Person>, Range>> ranges_;
    std::vector<int> reachUpTo_;
    bool sorted_ = true;
};

} // namespace

DocumentToken::DocumentToken(const std::shared_ptr<Document>& document, const Range& range,
                             Kind kind, kastr content, bool paraStart, int stylings,
                             std::shared_ptr<Comment> comment)
    : DocRange(document, range), kind_(kind), content_(std::move(content)), paraStart_(paraStart),
      stylings_(stylings), comment_(std::move(comment)) {
    initType(typeBits(PassageType::Passage, PassageType::DocRange), PassageType::DocumentToken);
}

DocumentToken DocumentToken::relocate(const DocumentToken& token, const Range& range) {
    const int start = std::max(token.getStart(), range.getStart());
    const int end = std::min(token.getEnd(), range.getEnd());
    DocumentToken copy = token;
    if (end < start || (end == start && token.getLength() > 0)) {
        copy.setRange(Range(range.getStart(), 0));
        copy.content_.clear();
        copy.paraStart_ = false;
        return copy;
    }
    copy.setRange(Range(start, end - start));
    if (token.kind_ == Kind::TEXT && token.getDocument())
        copy.content_ = token.getDocument()->getSubcontent(start, end - start);
    if (start > token.getStart())
        copy.paraStart_ = false;
    return copy;
}

DocumentTokenizer::DocumentTokenizer(const std::shared_ptr<Document>& document,
                                     TimestampStyle style, bool useTimeOffset)
    : document_(document), style_(style), useTimeOffset_(useTimeOffset) {
    if (document_ && !DocumentUtils::validateParagraphs(*document_))
        warnings_ = true;
}

const std::vector<DocumentToken>& DocumentTokenizer::getAllTokens() {
    if (!tokens_)
        tokenize();
    return *tokens_;
}

bool DocumentTokenizer::withWarnings() {
    if (!tokens_)
        tokenize();
    return warnings_;
}

std::vector<DocumentToken> DocumentTokenizer::getTokens(const std::shared_ptr<Passage>& passage) {
    std::vector<DocumentToken> result;
    if (!passage || passage->getDocument() != document_)
        return result;
    // A passage whose border cuts a surrogate pair keeps the whole character.
    const Range range = [&] {
        const auto [start, end] = Utf16::wholeCharacterBorders(
            document_->getContent(), passage->getRange().getStart(), passage->getRange().getEnd());
        return Range(start, end - start);
    }();
    const auto& tokens = getAllTokens();
    // Tokens follow each other in document order (starts and ends rising): every token before
    // the first one ending at or after the range's start misses it, and so does every token
    // starting after its end.
    auto it = std::lower_bound(
        tokens.begin(), tokens.end(), range.getStart(),
        [](const DocumentToken& token, int start) { return token.getEnd() < start; });
    const auto last =
        std::upper_bound(it, tokens.end(), range.getEnd(), [](int end, const DocumentToken& token) {
            return end < token.getStart();
        });
    result.reserve(static_cast<std::size_t>(last - it));
    for (; it != last; ++it) {
        const DocumentToken& token = *it;
        const bool meets =
            token.getLength() == 0
                ? token.getStart() >= range.getStart() && token.getStart() <= range.getEnd()
                : token.getStart() < range.getEnd() && token.getEnd() > range.getStart();
        if (!meets)
            continue;
        if (token.getStart() >= range.getStart() && token.getEnd() <= range.getEnd())
            result.push_back(token);
        else
            result.push_back(DocumentToken::relocate(token, range));
    }
    return result;
}

void DocumentTokenizer::tokenize() {
    tokens_.emplace();
    if (!document_)
        return;
    const Document& doc = *document_;
    const kastr& content = doc.getContent();
    const int size = doc.getContentLength();
    const Text* text = dynamic_cast<const Text*>(&doc);
    const std::vector<int> starts = doc.getParaStarts();
    const std::set<int> paraStarts(starts.begin(), starts.end());
    const auto comments = PassageRegistry::getComments(&doc);
    const PersonRangeIndex persons(&doc);
    // Style and comment can change only at the borders of style ranges and comments.
    std::set<int> borders;
    for (int flag : StyleList::styleTypes)
        for (const Range& r : doc.getStyles().getStyleRanges(flag)) {
            borders.insert(r.getStart());
            borders.insert(r.getEnd());
        }
    for (const auto& c : comments) {
        borders.insert(c->getStart());
        borders.insert(c->getEnd());
    }

    auto innermostComment = [&comments](int pos) {
        std::shared_ptr<Comment> best;
        for (const auto& c : comments) {
            if (!c->inRange(pos))
                continue;
            if (!best || c->getLength() < best->getLength() ||
                (c->getLength() == best->getLength() && c->getStart() > best->getStart()))
                best = c;
        }
        return best;
    };
    auto isMarker = [](kachar c) {
        return c == TS_CHAR || c == PERSON_CHAR || c == PAR_CHAR || c == NEW_LIGN_CHAR;
    };
    // With no timestamp text, the one white-space character before a timestamp goes too.
    auto isDropped = [&](int pos) {
        return style_ == TimestampStyle::NONE && pos + 1 < size && content[pos + 1] == TS_CHAR &&
               !isMarker(content[pos]) && doc.isUnicodeWhitespace(pos);
    };
    auto timestampText = [&](int pos) {
        if (style_ == TimestampStyle::NONE)
            return kastr();
        if (!text) {
            return kastr();
        }
        Timestamp ts = text->getTimeStampOn(pos);
        if (ts.getMillis() < 0) {
            warnings_ = true;
            return kastr();
        }
        if (useTimeOffset_)
            ts = text->toDisplayTimestamp(ts);
        return style_ == TimestampStyle::ISO ? ts.getIsoString() : ts.getKaString();
    };

    // Every token ends at a marker, a dropped character, a border or the end, and each marker is
    // a token of its own: room for that many, so that the list is never copied while it grows.
    std::size_t bound = borders.size() + 2;
    for (int at = 0; at < size; ++at)
        if (isMarker(content[at]))
            bound += 2;
        else if (isDropped(at))
            ++bound;
    tokens_->reserve(bound);

    int pos = 0;
    while (pos < size) {
        const kachar c = content[pos];
        const bool paraStart = paraStarts.count(pos) > 0;
        if (isMarker(c)) {
            DocumentToken::Kind kind = DocumentToken::Kind::PARAGRAPH;
            kastr tokenText;
            if (c == TS_CHAR) {
                kind = DocumentToken::Kind::TIMESTAMP;
                tokenText = timestampText(pos);
            } else if (c == PERSON_CHAR) {
                kind = DocumentToken::Kind::SPEAKER;
                if (auto person = persons.find(pos))
                    tokenText = person->getName() + u": ";
            } else if (c == NEW_LIGN_CHAR) {
                kind = DocumentToken::Kind::NEWLINE;
            }
            tokens_->emplace_back(document_, Range(pos, 1), kind, std::move(tokenText), paraStart,
                                  doc.getStyles().getStyle(pos), innermostComment(pos));
            ++pos;
            continue;
        }
        if (isDropped(pos)) {
            ++pos;
            continue;
        }
        const int style = doc.getStyles().getStyle(pos);
        const auto comment = innermostComment(pos);
        int end = pos + 1;
        while (end < size && !isMarker(content[end]) && !isDropped(end)) {
            if (borders.count(end) &&
                (doc.getStyles().getStyle(end) != style || innermostComment(end) != comment))
                break;
            ++end;
        }
        tokens_->emplace_back(document_, Range(pos, end - pos), DocumentToken::Kind::TEXT,
                              content.substr(pos, end - pos), paraStart, style, comment);
        pos = end;
    }
    // An empty last paragraph still starts a line of the output.
    if (size > 0 && content[size - 1] == PAR_CHAR)
        tokens_->emplace_back(document_, Range(size, 0), DocumentToken::Kind::TEXT, kastr(), true,
                              0, nullptr);
}
