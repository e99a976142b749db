/*
 * Splits a text into speaker turns and renders them as the JSON array of an AI request. The
 * `addText` overloads end in the ranged `buildContributions`, which takes the speakers' ranges
 * from `PersonRegistry`, cuts them to the requested range and reads each through `readContent`.
 * The result is keyed by range; `addText` appends its values to the list that `toJson` writes out.
 * The selector and the modifier passed in decide each turn's origin and which of its characters
 * are read, so one walk serves interviews and dialogs alike.
 */
#include "services/ai/Conversation.h"

#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "utils/ContentTransformer.h"
#include "utils/Converter.h"

#include <jansson.h>

namespace {

/// The content of the range as the service reads it; `number` (when set) numbers its
/// paragraphs and moves on to the next paragraph's number.
kastr readContent(const Text& text, const Range& range, std::optional<int>& number) {
    ContentTransformer transformer(text.getPlainContent(range));
    if (!number)
        return transformer.toAIContribution().result();
    transformer.toAIQuery(*number);
    // The counter is shared by reference between the calls. If the transformer reports no number,
    // it keeps its value and the next passage starts from the same one.
    if (auto next = transformer.getLastParagraphNumber())
        number = *next;
    return transformer.result();
}

} // namespace

void Conversation::addText(const std::shared_ptr<Text>& text, const OriginSelector& originSelector,
                           const RangeModifier& rangeModifier,
                           std::optional<int> firstParagraphNumber, bool includeUnattributed) {
    // A null text becomes an empty range, which the ranged overload answers with no contributions.
    const int length = text ? text->getContentLength() : 0;
    addText(text, Range(0, length), originSelector, rangeModifier, firstParagraphNumber,
            includeUnattributed);
}

void Conversation::addText(const std::shared_ptr<Text>& text, const Range& range,
                           const OriginSelector& originSelector, const RangeModifier& rangeModifier,
                           std::optional<int> firstParagraphNumber, bool includeUnattributed) {
    for (auto& [from, contribution] : buildContributions(text, range, originSelector, rangeModifier,
                                                         firstParagraphNumber, includeUnattributed))
        contributions.push_back(std::move(contribution));
}

std::map<Range, Conversation::Contribution> Conversation::buildContributions(
    const std::shared_ptr<Text>& text, const OriginSelector& originSelector,
    const RangeModifier& rangeModifier, std::optional<int> firstParagraphNumber,
    bool includeUnattributed) {
    const int length = text ? text->getContentLength() : 0;
    return buildContributions(text, Range(0, length), originSelector, rangeModifier,
                              firstParagraphNumber, includeUnattributed);
}

std::map<Range, Conversation::Contribution> Conversation::buildContributions(
    const std::shared_ptr<Text>& text, const Range& range, const OriginSelector& originSelector,
    const RangeModifier& rangeModifier, std::optional<int> firstParagraphNumber,
    bool includeUnattributed) {
    std::map<Range, Contribution> result;
    if (!text || range.getLength() < 1)
        return result;
    struct Turn {
        std::shared_ptr<Person> person;
        bool withMarker = false;
    };
    // Sorted by range instead of taken in the registry's order, since the paragraph numbering
    // below has to run through the text from front to back.
    std::map<Range, Turn> turns;
    for (const auto& [person, personRange] : PersonRegistry::getPersonTextRanges(text.get())) {
        if (!personRange.intersects(range))
            continue;
        const Range part = personRange.getIntersection(range);
        // A turn cut off at its front has lost its marker. For a turn from 10 to 30 and a request
        // from 15, the part starts at 15, not 10, so `withMarker` is false and the modifier will
        // not strip a character of real text.
        turns.emplace(part, Turn{person, part.getStart() == personRange.getStart()});
    }
    std::optional<int> number = firstParagraphNumber;
    // Text before the first turn belongs to nobody: with a request from 0 to 50 and a first turn
    // at 12, the stretch is 0 to 12. Without turns it is the whole request.
    const int boundary = turns.empty() ? range.getEnd() : turns.begin()->first.getStart();
    if (range.getStart() < boundary) {
        const Range stretch(range.getStart(), boundary - range.getStart());
        // Read even if it is left out below, because reading is what moves `number` past these
        // paragraphs.
        const kastr content = readContent(*text, stretch, number);
        if (includeUnattributed)
            result[stretch] = Contribution{originSelector(nullptr), kastr(), content};
    }
    for (const auto& [part, turn] : turns) {
        // A copy, as map keys are const. The result is keyed by the adjusted range, so a caller
        // sees exactly the characters that were read.
        Range read = part;
        if (turn.withMarker && rangeModifier)
            rangeModifier(read, turn.person);
        result[read] = Contribution{originSelector(turn.person), turn.person->getName(),
                                    readContent(*text, read, number)};
    }
    return result;
}

json_t* Conversation::toJson() const {
    json_t* array = json_array();
    for (const Contribution& contribution : contributions) {
        json_t* object = json_object();
        json_object_set_new(object, "originType",
                            json_string(originTypeToString(contribution.originType)));
        json_object_set_new(object, "speaker",
                            json_string(Converter::kastr2str(contribution.speaker).c_str()));
        json_object_set_new(object, "content",
                            json_string(Converter::kastr2str(contribution.content).c_str()));
        // Both the `_set_new` and the `_append_new` calls take over the reference passed to them,
        // so only the array itself is left for the caller to release.
        json_array_append_new(array, object);
    }
    return array;
}

const char* Conversation::originTypeToString(OriginType type) {
    switch (type) {
    case OriginType::INTERVIEW:
        return "INTERVIEW";
    case OriginType::TEXT:
        return "TEXT";
    case OriginType::USER:
        return "USER";
    case OriginType::LLM:
        return "LLM";
    }
    return "UNKNOWN";
}

Conversation::OriginType
Conversation::interviewOriginSelector(const std::shared_ptr<Person>& person) {
    return person ? OriginType::INTERVIEW : OriginType::TEXT;
}

Conversation::OriginSelector
Conversation::dialogOriginSelector(std::function<bool(const kastr&)> isLLM) {
    return [isLLM = std::move(isLLM)](const std::shared_ptr<Person>& person) {
        if (!person)
            return OriginType::TEXT;
        return isLLM(person->getName()) ? OriginType::LLM : OriginType::USER;
    };
}

void Conversation::personNameRangeModifier(Range& range, const std::shared_ptr<Person>& person) {
    if (!person)
        return;
    range.setStart(range.getStart() + 1);
    range.setLength(range.getLength() - 1);
}
