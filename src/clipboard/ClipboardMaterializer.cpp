/*
 * Marker characters in a captured selection are turned into a list of replacements, and one
 * `PositionMap` built from that list moves paragraph starts, styles, timestamps and speaker
 * changes. The text is rewritten from the same sorted list, so positions and text stay in step.
 * Whether the target is a `Text` decides which markers are replaced and by what. Prefix and suffix
 * are joined last, because the map only knows positions of the text without them.
 */
#include "clipboard/ClipboardMaterializer.h"

#include "data/Document.h"
#include "data/DocumentUtils.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"

#include <algorithm>

namespace {

// Compares the position alone, so under the stable sort entries at equal positions keep the order
// in which they were added.
bool byPosition(const ClipboardMaterializer::Replacement& a,
                const ClipboardMaterializer::Replacement& b) {
    return a.position < b.position;
}

/// The text with the replacements (sorted ascending, distinct positions) made; the same result
/// as replacing from the end in place, in linear time.
kastr applyReplacements(const kastr& text,
                        const std::vector<ClipboardMaterializer::Replacement>& sorted) {
    // With "a#b" and the marker at 1 replaced by "XYZ", the loop copies "a", adds "XYZ" and sets
    // the cursor to 2; the tail "b" then completes "aXYZb". `PositionMap` counts each entry in its
    // shifts, so positions must be distinct and inside the text for both to agree.
    const int32_t size = static_cast<int32_t>(text.size());
    kastr out;
    out.reserve(text.size() + sorted.size() * 8);
    int32_t cursor = 0;
    for (const auto& r : sorted) {
        if (r.position < cursor || r.position > size)
            continue;
        out.append(text, cursor, r.position - cursor);
        out += r.text;
        // Cutting the length at the end of the text keeps the cursor at or below `size`, which the
        // final `append` needs: a start beyond the end would throw.
        cursor = r.position + std::min(r.length, size - r.position);
    }
    out.append(text, cursor, kastr::npos);
    return out;
}

/// The positions just after each U+2029 (0 is not one of them).
std::vector<int32_t> paragraphStartsOf(const kastr& text) {
    const std::vector<int> starts = DocumentUtils::getParaStartsFromParaSeps(text);
    return std::vector<int32_t>(starts.begin(), starts.end());
}

/// Step 3 of materializing: each person change, then (not into a text) each timestamp.
std::vector<ClipboardMaterializer::Replacement> replacementsFor(const ClipboardPayload& payload,
                                                                bool intoText) {
    std::vector<ClipboardMaterializer::Replacement> replacements;
    replacements.reserve(payload.personChanges.size() + (intoText ? 0 : payload.timestamps.size()));
    // A marker is one code unit, hence length 1. An empty text removes it. The list is not in
    // position order yet; the `PositionMap` constructor sorts it.
    for (const ClipboardPersonChange& change : payload.personChanges)
        replacements.push_back({change.position, 1, intoText ? kastr() : change.label});
    if (!intoText)
        for (const ClipboardTimestamp& timestamp : payload.timestamps)
            replacements.push_back({timestamp.position, 1, timestamp.text});
    return replacements;
}

} // namespace

ClipboardMaterializer::PositionMap::PositionMap(std::vector<Replacement> replacements)
    : replacements_(std::move(replacements)) {
    std::stable_sort(replacements_.begin(), replacements_.end(), byPosition);
    // One entry more than there are replacements, so that a position behind the last one still has
    // a shift. Replacements at 2 and 5, each of length 1, with texts of 4 and 0 units give {0, 3,
    // 2}. The size is cast to a signed type because an empty text makes the change negative.
    shifts_.reserve(replacements_.size() + 1);
    shifts_.push_back(0);
    for (const Replacement& r : replacements_)
        shifts_.push_back(shifts_.back() + static_cast<int64_t>(r.text.size()) - r.length);
}

int32_t ClipboardMaterializer::PositionMap::map(int32_t position) const {
    // The replacements strictly before the position move it.
    const auto it =
        std::lower_bound(replacements_.begin(), replacements_.end(), position,
                         [](const Replacement& r, int32_t p) { return r.position < p; });
    // The iterator's index is the number of replacements before the position. With shifts {0, 3,
    // 2} for markers at 2 and 5, position 2 stays 2, 5 becomes 8 and 6 becomes 8 as well, since
    // the marker at 5 has left the text.
    return static_cast<int32_t>(position + shifts_[it - replacements_.begin()]);
}

// With a marker at 2 growing from 1 to 4 units, the range 2 to 3 becomes 2 to 6, while 0 to 2
// stays as it is. A range holding nothing but a removed marker comes out with length 0.
Range ClipboardMaterializer::PositionMap::map(const Range& range) const {
    const int32_t start = map(range.getStart());
    const int32_t end = map(range.getEnd());
    Range mapped;
    mapped.setStart(start);
    mapped.setLength(end - start);
    return mapped;
}

std::vector<int32_t> ClipboardMaterializer::mapParagraphs(const std::vector<int32_t>& starts,
                                                          const PositionMap& map) {
    std::vector<int32_t> mapped;
    mapped.reserve(starts.size());
    for (int32_t start : starts)
        mapped.push_back(map.map(start));
    return mapped;
}

StyleList ClipboardMaterializer::mapStyles(const StyleList& styles, const PositionMap& map) {
    // Collected per style and joined once: adding range by range would join the whole list
    // again for every range.
    StyleList mapped;
    for (int style : StyleList::styleTypes) {
        std::vector<Range> ranges = styles.getStyleRanges(style);
        if (ranges.empty())
            continue;
        for (Range& range : ranges)
            range = map.map(range);
        mapped.setStyleRanges(style, std::move(ranges));
    }
    return mapped;
}

// The replacements, the map and the text must come from the same `intoText`, or positions would
// point beside their characters. Without a snapshot the text is just prefix and suffix.
MaterializedClipboardSelection
ClipboardMaterializer::materialize(const ClipboardSelection& selection,
                                   const std::shared_ptr<Document>& target) {
    const ClipboardPayload& payload = selection.payload;
    MaterializedClipboardSelection result;
    result.rich = true;
    // The cast of a null target gives null too, so no target is treated like a document that is
    // not a `Text`.
    const bool intoText = std::dynamic_pointer_cast<Text>(target) != nullptr;

    const PositionMap map(replacementsFor(payload, intoText));

    if (payload.snapshot) {
        result.text = applyReplacements(payload.snapshot->getContent(), map.getReplacements());
        const std::vector<int> starts = payload.snapshot->getParaStarts();
        result.paragraphStarts =
            mapParagraphs(std::vector<int32_t>(starts.begin(), starts.end()), map);
        result.styles = mapStyles(payload.snapshot->getStyles(), map);
    }
    // Timestamp markers were not replaced here, so they move only by the speaker markers removed
    // before them: with a speaker at 0 and a timestamp at 4, the timestamp lands at 3 and the
    // speaker stays at 0, where the speech now begins.
    if (intoText) {
        for (const ClipboardTimestamp& timestamp : payload.timestamps)
            result.timestamps.emplace_back(map.map(timestamp.position), timestamp.timestamp);
        for (const ClipboardPersonChange& change : payload.personChanges)
            result.persons.push_back({map.map(change.position), change.name});
    }

    if (!payload.prefix.empty() || !payload.suffix.empty()) {
        // Added after all mapping: a prefix of 7 units moves a style from 3 to 10. A suffix alone
        // gives a shift of 0, yet the paragraph starts are still taken anew from the joined text.
        const int32_t shift = static_cast<int32_t>(payload.prefix.size());
        result.text = payload.prefix + result.text + payload.suffix;
        result.paragraphStarts = paragraphStartsOf(result.text);
        result.styles.shift(shift);
        for (auto& entry : result.timestamps)
            entry.first += shift;
        for (auto& person : result.persons)
            person.position += shift;
    }
    return result;
}

// Has to follow the same steps as `materialize`: same replacements, same map, same shift by the
// prefix. `KaClipboard::copy` lays these ranges over text it has joined itself, so a change in one
// method needs the same change in the other.
StyleList ClipboardMaterializer::stylesFor(const ClipboardSelection& selection,
                                           const std::shared_ptr<Document>& target) {
    const ClipboardPayload& payload = selection.payload;
    if (!payload.snapshot)
        return StyleList();
    const bool intoText = std::dynamic_pointer_cast<Text>(target) != nullptr;
    StyleList styles =
        mapStyles(payload.snapshot->getStyles(), PositionMap(replacementsFor(payload, intoText)));
    if (!payload.prefix.empty() || !payload.suffix.empty())
        styles.shift(static_cast<int32_t>(payload.prefix.size()));
    return styles;
}

std::shared_ptr<Person>
ClipboardPersonResolver::findByName(const std::shared_ptr<Document>& document, const kastr& name) {
    if (!document)
        return nullptr;
    // Null entries of the registry are passed over, and the search ends at the first match, so of
    // two persons with the same name the earlier one is returned.
    for (const auto& person : PersonRegistry::getPersons(document.get()))
        if (person && person->getName() == name)
            return person;
    return nullptr;
}
