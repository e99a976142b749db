#include "import/JsonImporter.h"

#include "commands/Command.h"
#include "commands/PassageCommand.h"
#include "commands/PersonCommand.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/IncomingText.h"
#include "utils/Markers.h"

#include <jansson.h>
#include <wx/log.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <unordered_set>
#include <vector>

bool JsonImporter::nextTokenWithoutLeadingWhitespace = true;

namespace {

/// Releases a parsed document on every way out.
struct JsonDocument {
    json_t* root = nullptr;
    ~JsonDocument() { json_decref(root); }
};

/// Parses within the size limit; null and the reason when the bytes are not a JSON object.
json_t* parseResult(const std::string& json, std::string& why) {
    if (json.size() > JsonImporter::kMaxResultBytes) {
        why =
            "the result is larger than " + std::to_string(JsonImporter::kMaxResultBytes) + " bytes";
        return nullptr;
    }
    json_error_t error;
    json_t* root = json_loadb(json.data(), json.size(), 0, &error);
    if (!root) {
        // The error's text names the place only (line, column, kind), never the content.
        why = "no valid JSON (line " + std::to_string(error.line) + ", column " +
              std::to_string(error.column) + ")";
        return nullptr;
    }
    if (!json_is_object(root)) {
        json_decref(root);
        why = "the result is not a JSON object";
        return nullptr;
    }
    return root;
}

/// Seconds of the result as milliseconds; -1 for anything but a finite number of seconds whose
/// milliseconds lie in 0 to 2^31-1 (truncated towards zero).
int millisOf(const json_t* value) {
    if (!json_is_number(value))
        return -1;
    const double millis = json_number_value(value) * 1000.0;
    if (!std::isfinite(millis) || millis < 0.0 ||
        millis > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return -1;
    return static_cast<int>(std::trunc(millis));
}

/// A token's text as it may stand in a text: markers dropped, paragraph separators as blanks.
kastr pieceOf(const std::string& utf8) {
    kastr piece;
    try {
        piece = Converter::str2kastr(utf8);
    } catch (const std::exception&) {
        return kastr(); // the parser passes only valid UTF-8; kept for safety of the model
    }
    cleanIncomingTextInPlace(piece);
    for (kachar& c : piece)
        if (c == PAR_CHAR)
            c = u' ';
    return piece;
}

/// Writes one import. A paragraph is collected first and then appended at once with its
/// timestamps and one person range over it (speaker marker to paragraph sign), which gives the
/// same text as piece-by-piece writing with merged ranges, without a merge search per word.
class ResultWriter {
public:
    ResultWriter(const std::shared_ptr<Text>& text, const JsonImporter::Options& options)
        : text_(text), options_(options) {}

    std::shared_ptr<Person> personFor(const std::string& label) {
        if (const auto found = persons_.find(label); found != persons_.end())
            return found->second;
        if (!namesRead_) {
            // The text's names are read once; from then on the writer knows every name it
            // gives, so that a result of many speakers costs no walk of the list per speaker.
            const auto persons = PersonRegistry::getPersons(text_.get());
            for (const auto& person : persons)
                names_.insert(person->getName());
            count_ = static_cast<int>(persons.size());
            namesRead_ = true;
        }
        const kastr name = PersonRegistry::getNewPersonName(
            Converter::wxstr2kastr(uiTextOr("PERSON_NEW_NUMBERED", "Person %d")), count_,
            [this](const kastr& candidate) { return names_.contains(candidate); });
        Command::execute(PersonCommand::createNewPersonCommand(name, text_));
        const auto made = PersonRegistry::getLastPerson(text_.get());
        if (!made || made->getName() != name)
            throw std::logic_error("the new person is not in the text");
        names_.insert(name);
        ++count_;
        persons_.emplace(label, made);
        return made;
    }

    void paragraphBegin(int startTime) {
        begin_ = text_->getContentLength();
        JsonImporter::nextTokenWithoutLeadingWhitespace = true;
        write(PERSON_STRING);
        JsonImporter::nextTokenWithoutLeadingWhitespace = true;
        if (hasBegin() && startTime >= 0)
            visibleTimestamp(startTime);
    }

    void paragraphEnd(const std::shared_ptr<Person>& person, int endTime) {
        if (hasEnd() && endTime >= 0)
            visibleTimestamp(endTime);
        text_->appendText(pending_);
        pending_.clear();
        const int sign = text_->getContentLength();
        text_->insertTextWithParStarts(sign, PAR_SIGN, {1});
        // Kept in the order of writing: an empty word has its start and end at one position.
        text_->bulkInsertTimestamps(times_);
        times_.clear();
        if (person)
            PassageCommand::fireNewMetaInfoRange(
                MetaInfoRegistry::createAndInsertPersonMetaInfo(person, text_->getProject()), text_,
                Range(begin_, sign + 1 - begin_), MergeIntent{0, 0});
    }

    void word(const kastr& piece, int startTime, int endTime) {
        const int at = position() + (JsonImporter::nextTokenWithoutLeadingWhitespace ? 0 : 1);
        if (startTime >= 0)
            times_.emplace_back(at, Timestamp(startTime));
        write(piece);
        if (endTime >= 0)
            times_.emplace_back(position(), Timestamp(endTime));
    }

    void punctuation(const kastr& piece) {
        JsonImporter::nextTokenWithoutLeadingWhitespace = true;
        write(piece);
    }

    void pause(long gap) {
        if (options_.pauseType == JsonImporter::Options::NONE || gap <= options_.pauseThreshold)
            return;
        kastr mark = u"(";
        switch (options_.pauseType) {
        case JsonImporter::Options::FIX:
            mark += u"...";
            break;
        case JsonImporter::Options::DOTS_PER_SECOND:
            mark.append(static_cast<std::size_t>(std::min(gap / 1000, JsonImporter::kMaxPauseDots)),
                        u'.');
            break;
        case JsonImporter::Options::NUMBER_PER_SECOND:
            mark += Converter::str2kastr(std::to_string(gap / 1000));
            break;
        default:
            break;
        }
        mark += u")";
        write(mark);
    }

private:
    bool hasBegin() const {
        return options_.placement == JsonImporter::Options::BEGIN_OF_PARAGRAPH ||
               options_.placement == JsonImporter::Options::BEGIN_AND_END_OF_PARAGRAPH;
    }
    bool hasEnd() const {
        return options_.placement == JsonImporter::Options::END_OF_PARAGRAPH ||
               options_.placement == JsonImporter::Options::BEGIN_AND_END_OF_PARAGRAPH;
    }
    int position() const { return text_->getContentLength() + static_cast<int>(pending_.size()); }

    void write(std::u16string_view piece) {
        if (!JsonImporter::nextTokenWithoutLeadingWhitespace)
            pending_ += u' ';
        pending_ += piece;
        JsonImporter::nextTokenWithoutLeadingWhitespace = false;
    }

    void visibleTimestamp(int millis) {
        const int at = position() + (JsonImporter::nextTokenWithoutLeadingWhitespace ? 0 : 1);
        write(TS_STRING);
        times_.emplace_back(at, Timestamp(millis));
    }

    std::shared_ptr<Text> text_;
    const JsonImporter::Options& options_;
    std::map<std::string, std::shared_ptr<Person>> persons_;
    /// The names of the text's persons and their count, read at the first new person.
    std::unordered_set<kastr> names_;
    int count_ = 0;
    bool namesRead_ = false;
    kastr pending_;
    Text::TimestampList times_;
    int begin_ = 0;
};

} // namespace

std::optional<std::string> JsonImporter::checkResult(const std::string& json) {
    std::string why;
    JsonDocument document{parseResult(json, why)};
    if (!document.root)
        return why;
    return std::nullopt;
}

void JsonImporter::getResults(const json_t* document, std::list<Token>& tokens) {
    const json_t* results = json_object_get(document, "results");
    if (!json_is_array(results))
        return;
    const std::size_t count = json_array_size(results);
    for (std::size_t i = 0; i < count; ++i) {
        const json_t* object = json_array_get(results, i);
        if (!json_is_object(object))
            continue;
        Token token;
        const char* type = json_string_value(json_object_get(object, "type"));
        const std::string kind = type ? type : "";
        token.type = kind == "word" ? 1 : kind == "punctuation" ? 2 : 0;
        token.startTime = millisOf(json_object_get(object, "start_time"));
        token.endTime = millisOf(json_object_get(object, "end_time"));
        const json_t* alternatives = json_object_get(object, "alternatives");
        const std::size_t readings =
            json_is_array(alternatives) ? json_array_size(alternatives) : 0;
        for (std::size_t a = 0; a < readings; ++a) {
            const json_t* alternative = json_array_get(alternatives, a);
            if (!json_is_object(alternative))
                continue;
            const json_t* confidence = json_object_get(alternative, "confidence");
            if (!json_is_number(confidence) || !(json_number_value(confidence) > 0.0))
                continue;
            const json_t* content = json_object_get(alternative, "content");
            if (json_is_string(content))
                token.content.assign(json_string_value(content), json_string_length(content));
            const json_t* speaker = json_object_get(alternative, "speaker");
            if (json_is_string(speaker))
                token.speaker.assign(json_string_value(speaker), json_string_length(speaker));
        }
        tokens.push_back(std::move(token));
    }
}

void JsonImporter::importToText(const std::string& json, const std::shared_ptr<Text>& text,
                                const Options& options) {
    if (!text)
        return;
    std::string why;
    JsonDocument document{parseResult(json, why)};
    if (!document.root) {
        wxLogError("importToText: Import of text failed. No valid JSON: %s", why);
        return;
    }
    std::list<Token> tokens;
    getResults(document.root, tokens);
    json_decref(document.root);
    document.root = nullptr;

    ResultWriter writer(text, options);
    // Tokens of no kind are passed over without becoming the previous token, so a speaker
    // marker only ever opens a paragraph.
    const Token* previous = nullptr;
    std::shared_ptr<Person> current;
    int lastEnd = -1; // the last end time known, kept over tokens without one
    for (const Token& token : tokens) {
        if (token.type != 1 && token.type != 2)
            continue;
        if (!previous || previous->speaker != token.speaker) {
            const std::shared_ptr<Person> ending = current;
            current = writer.personFor(token.speaker);
            if (previous)
                writer.paragraphEnd(ending, lastEnd);
            writer.paragraphBegin(token.startTime);
        }
        if (previous && token.startTime >= 0 && lastEnd >= 0)
            writer.pause(static_cast<long>(token.startTime) - lastEnd);
        if (token.type == 1)
            writer.word(pieceOf(token.content), token.startTime, token.endTime);
        else
            writer.punctuation(pieceOf(token.content));
        if (token.endTime >= 0)
            lastEnd = token.endTime;
        previous = &token;
    }
    if (previous)
        writer.paragraphEnd(current, lastEnd);
}
