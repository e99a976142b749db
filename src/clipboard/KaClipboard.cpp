#include "clipboard/KaClipboard.h"

#include "clipboard/ClipboardRtfWriter.h"
#include "data/Document.h"
#include "data/DocumentUtils.h"
#include "data/Memo.h"
#include "data/Selection.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <wx/log.h>

#include <atomic>
#include <cstdint>
#include <exception>

namespace {

constexpr char tokenStart[] = "ka-clipboard-";

/// Drawn once per process; a failed draw throws and is tried again on the next call.
const std::string& processRandomPart() {
    static const std::string part = [] {
        boost::uuids::random_generator generator;
        return boost::uuids::to_string(generator());
    }();
    return part;
}

/// Upper case by the root locale's rules, the same in every process locale.
kastr toUpper(const kastr& text) {
    icu::UnicodeString upper(text.data(), static_cast<int32_t>(text.size()));
    upper.toUpper(icu::Locale::getRoot());
    return kastr(upper.getBuffer(), static_cast<std::size_t>(upper.length()));
}

kastr uiKastr(const char* key) {
    return Converter::wxstr2kastr(uiText(key));
}

bool inMemo(const std::shared_ptr<Document>& document) {
    return std::dynamic_pointer_cast<Memo>(document) != nullptr;
}

bool beginsWithParagraph(const kastr& text) {
    return !text.empty() && text.front() == PAR_CHAR;
}

/// The plain text as other programs get it, written over `out`: many of them break no line at
/// U+2029, and the markers left in the program's own text would show as boxes there.
void writeWithLineEndings(const kastr& text, const kastr& lineEnding, kastr& out) {
    out.clear();
    out.reserve(text.size() + text.size() / 64 * lineEnding.size());
    static constexpr kachar kSpecial[] = {PAR_CHAR, TS_CHAR, PERSON_CHAR, 0};
    std::size_t from = 0;
    for (std::size_t at; (at = text.find_first_of(kSpecial, from)) != kastr::npos; from = at + 1) {
        out.append(text, from, at - from);
        if (text[at] == PAR_CHAR)
            out += lineEnding;
    }
    out.append(text, from, kastr::npos);
}

/// A captured selection with what the copy needs to know of its source.
struct CopiedSelection {
    ClipboardSelection captured;
    std::shared_ptr<Document> document;
    bool memo = false;
    /// A memo copied with the end of its comment: it stands in brackets inside the text's run.
    bool memoPart = false;
};

} // namespace

KaClipboard::KaClipboard(std::unique_ptr<ClipboardBackend> backend)
    : backend_(std::move(backend)) {}

std::string KaClipboard::createToken() {
    static std::atomic<std::uint64_t> counter{0};
    const std::string& random = processRandomPart();
    const std::uint64_t number = counter.fetch_add(1) + 1;
    return tokenStart + random + "-" + std::to_string(number);
}

bool KaClipboard::copy(const std::vector<std::shared_ptr<Selection>>& selections,
                       const wxString& notation, SelectionCopyType type, const kastr& lineEnding) {
    if (type == SelectionCopyType::ONLY_REFERENCE) {
        const kastr references =
            SelectionUtils::createClipboardData(selections, SelectionCopyType::ONLY_REFERENCE);
        token_.clear();
        content_.reset();
        return backend_ && backend_->write(ClipboardBackendData{references, {}, {}});
    }

    // The last copy's content goes first, so that its memory serves this copy (every way out
    // below that does not hold the new content leaves the clipboard empty anyway).
    token_.clear();
    content_.reset();

    // Capture, with the memo of a comment whose end is copied marked as such.
    std::vector<CopiedSelection> copied;
    std::shared_ptr<Selection> preceding;
    for (const auto& selection : selections) {
        if (!selection || selection->getRange().getLength() <= 0 ||
            isNullDocument(selection->getDocument().get()))
            continue;
        CopiedSelection entry{ClipboardCapture::capture(selection, notation),
                              selection->getDocument(), inMemo(selection->getDocument())};
        if (entry.memo && preceding &&
            SelectionUtils::containsEndOfMemoPassage(preceding, selection)) {
            entry.captured.payload.prefix = u"[" + toUpper(uiKastr("MEMO")) + u": ";
            entry.captured.payload.suffix = u"]";
            entry.memoPart = true;
        }
        if (!entry.memo)
            preceding = selection;
        copied.push_back(std::move(entry));
    }

    // References: each run of touching selections of one document in quote signs, followed by
    // the reference of the whole run. A memo part stands inside the run it follows and neither
    // ends nor extends it; any other memo is a run of its own.
    if (type == SelectionCopyType::WITH_REFERENCE) {
        const kastr open = uiKastr("QUOTE_OPENSIGN");
        const kastr close = uiKastr("QUOTE_CLOSESIGN");
        constexpr std::size_t none = static_cast<std::size_t>(-1);
        std::size_t first = none;  // the run's first selection
        std::size_t anchor = none; // the last selection outside memos
        int end = 0;               // where the run ends so far
        const auto closeRun = [&](std::size_t last) {
            if (first == none)
                return;
            const int start = copied[first].captured.range.getStart();
            const kastr reference =
                copied[first].document->getReferenceString(Range(start, end - start));
            ClipboardPayload& final = copied[last].captured.payload;
            final.suffix += close;
            if (!reference.empty())
                final.suffix += u" (" + reference + u")";
        };
        for (std::size_t i = 0; i < copied.size(); ++i) {
            CopiedSelection& entry = copied[i];
            const Range& range = entry.captured.range;
            if (entry.memoPart) {
                // Inside the open run.
            } else if (first != none && anchor != none &&
                       copied[anchor].document == entry.document &&
                       copied[anchor].captured.range.getEnd() == range.getStart()) {
                end = range.getEnd();
            } else {
                if (i > 0)
                    closeRun(i - 1);
                first = i;
                end = range.getEnd();
                entry.captured.payload.prefix = open + entry.captured.payload.prefix;
            }
            if (!entry.memo)
                anchor = i;
        }
        if (!copied.empty())
            closeRun(copied.size() - 1);
    }

    // The plain text and the RTF, written straight into the strings that are handed on.
    std::size_t plainSize = 0;
    for (const CopiedSelection& entry : copied)
        plainSize += entry.captured.payload.prefix.size() +
                     entry.captured.payload.plainText.size() +
                     entry.captured.payload.suffix.size() + lineEnding.size();
    kastr plainText;
    plainText.reserve(plainSize);
    // The record for the backend is built in the one kept from the last copy: its strings
    // already have room, so a copy of a long text takes no fresh pages for them.
    std::string& rtf = outgoing_.rtf;
    rtf.assign(ClipboardRtfWriter::documentStart());
    for (const CopiedSelection& entry : copied) {
        const ClipboardPayload& payload = entry.captured.payload;
        // The full text is prefix, plain text and suffix.
        const kastr& opening = !payload.prefix.empty()      ? payload.prefix
                               : !payload.plainText.empty() ? payload.plainText
                                                            : payload.suffix;
        const bool needsBreak = !plainText.empty() && !beginsWithParagraph(opening);
        if (needsBreak)
            plainText += lineEnding;
        const std::size_t start = plainText.size();
        plainText += payload.prefix;
        plainText += payload.plainText;
        plainText += payload.suffix;
        if (needsBreak)
            ClipboardRtfWriter::appendEscaped(rtf, lineEnding.data(),
                                              lineEnding.data() + lineEnding.size());
        // The selection materialized for no target: every marker as its text, prefix and
        // suffix joined. Its text is the full text just appended (the plain text turns the
        // same markers into the same texts), so only its styles are made.
        ClipboardRtfWriter::appendBody(rtf, std::u16string_view(plainText).substr(start),
                                       ClipboardMaterializer::stylesFor(entry.captured, nullptr));
    }
    rtf += ClipboardRtfWriter::documentEnd();

    std::string token;
    try {
        token = createToken();
    } catch (const std::exception& error) {
        wxLogError("The clipboard token could not be made: %s", error.what());
        token_.clear();
        content_.reset();
        return false;
    }
    token_ = token;
    writeWithLineEndings(plainText, lineEnding, outgoing_.plainText);
    outgoing_.internalData = token_;
    const bool written = backend_ && backend_->write(outgoing_);
    if (!written) {
        token_.clear();
        content_.reset();
        return false;
    }
    ClipboardContent content;
    content.selections.reserve(copied.size());
    for (CopiedSelection& entry : copied)
        content.selections.push_back(std::move(entry.captured));
    content.plainText = std::move(plainText);
    content.separator = PAR_SIGN;
    content_ = std::move(content);
    return true;
}

const ClipboardContent* KaClipboard::readHeld(kastr& text) const {
    if (!backend_)
        return nullptr;
    std::optional<ClipboardBackendData> data = backend_->read();
    if (!data)
        return nullptr;
    text = std::move(data->plainText);
    // Byte for byte: another program's bytes, or another instance's token, never match.
    if (content_ && !token_.empty() && data->internalData == token_)
        return &*content_;
    return nullptr;
}

ClipboardReadResult KaClipboard::read() const {
    ClipboardReadResult result;
    if (const ClipboardContent* held = readHeld(result.text))
        result.content = *held;
    return result;
}

MaterializedClipboardSelection KaClipboard::plainRecord(const kastr& text) {
    MaterializedClipboardSelection record;
    record.text = text;
    const std::vector<int> starts = DocumentUtils::getParaStartsFromParaSeps(text);
    record.paragraphStarts.assign(starts.begin(), starts.end());
    record.rich = false;
    return record;
}

std::vector<MaterializedClipboardSelection>
KaClipboard::materializeFor(const std::shared_ptr<Document>& target) const {
    kastr text;
    const ClipboardContent* held = readHeld(text);
    std::vector<MaterializedClipboardSelection> result;
    if (!held) {
        result.push_back(plainRecord(text));
        return result;
    }
    result.reserve(held->selections.size());
    for (const ClipboardSelection& selection : held->selections)
        result.push_back(ClipboardMaterializer::materialize(selection, target));
    return result;
}

MaterializedClipboardSelection
KaClipboard::materializeCombinedFor(const std::shared_ptr<Document>& target) const {
    kastr text;
    const ClipboardContent* held = readHeld(text);
    if (!held)
        return plainRecord(text);
    MaterializedClipboardSelection combined;
    combined.rich = true;
    std::vector<Range> styleRanges[StyleList::styleTypes.size()];
    const std::vector<ClipboardSelection>& selections = held->selections;
    for (std::size_t i = 0; i < selections.size(); ++i) {
        MaterializedClipboardSelection part =
            ClipboardMaterializer::materialize(selections[i], target);
        if (i > 0 && !beginsWithParagraph(part.text))
            combined.text += held->separator;
        const int32_t offset = static_cast<int32_t>(combined.text.size());
        // The part is made for this call alone: its text, timestamps and names move over.
        if (combined.text.empty())
            combined.text = std::move(part.text);
        else
            combined.text += part.text;
        combined.timestamps.reserve(combined.timestamps.size() + part.timestamps.size());
        for (auto& [position, timestamp] : part.timestamps)
            combined.timestamps.emplace_back(position + offset, std::move(timestamp));
        combined.persons.reserve(combined.persons.size() + part.persons.size());
        for (MaterializedPersonChange& person : part.persons)
            combined.persons.push_back({person.position + offset, std::move(person.name)});
        for (std::size_t s = 0; s < StyleList::styleTypes.size(); ++s)
            for (Range range : part.styles.getStyleRanges(StyleList::styleTypes[s])) {
                range.move(offset);
                styleRanges[s].push_back(range);
            }
    }
    for (std::size_t s = 0; s < StyleList::styleTypes.size(); ++s)
        if (!styleRanges[s].empty())
            combined.styles.setStyleRanges(StyleList::styleTypes[s], std::move(styleRanges[s]));
    const std::vector<int> starts = DocumentUtils::getParaStartsFromParaSeps(combined.text);
    combined.paragraphStarts.assign(starts.begin(), starts.end());
    return combined;
}
