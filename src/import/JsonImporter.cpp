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
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

bool JsonImporter::nextTokenWithoutLeadingWhitespace = true;

namespace {

/// Releases a parsed document on every way out.
struct JsonDocument {
    json_t* root = nullptr;
    ~JsonDocument() { json_decref(root); }
};

/// The deepest nesting of arrays and objects the parser accepts; a document's own depth is
/// checked against it once, since its pieces are parsed one by one.
constexpr int kMaxDepth = JSON_PARSER_MAX_DEPTH;
/// Arrays and objects up to this size are parsed whole; larger ones member by member, so that
/// no parse builds more than a piece of this size of a large document.
constexpr std::size_t kWholeBytes = 64 * 1024;

/// A JSON document read in pieces: its structure (brackets, members, separators) is walked in
/// place, and only pieces up to `kWholeBytes` (or single strings and numbers) are built as
/// values. A valid document is accepted and an invalid one refused as by a parse of the whole,
/// without the cost of its tree: a result's tree takes about ten times its bytes.
class PieceReader {
public:
    explicit PieceReader(std::string_view json) : json_(json) {}

    /// Checks the whole document: valid JSON whose value is an object; the reason when not.
    std::optional<std::string> check() {
        const std::size_t begin = skipBlanks(0);
        if (const auto deep = tooDeepAt())
            return invalidAt(*deep);
        if (begin == json_.size() || (json_[begin] != '{' && json_[begin] != '['))
            return invalidAt(begin);
        const std::size_t end = valueEnd(begin);
        if (end == std::string_view::npos)
            return invalidAt(json_.size());
        if (skipBlanks(end) != json_.size())
            return invalidAt(skipBlanks(end));
        if (!checkValue(begin, end))
            return invalidAt(errorAt_);
        if (json_[begin] != '{')
            return std::string("the result is not a JSON object");
        begin_ = begin;
        end_ = end;
        return std::nullopt;
    }

    /// Calls `visit` with each element of the last "results" member, parsed, when it is an array
    /// (the member a parse of the whole keeps). Only after `check` accepted the document.
    template <typename Visit> void forEachResult(Visit visit) {
        std::size_t resultsBegin = std::string_view::npos;
        std::size_t resultsEnd = 0;
        forEachMember(begin_, end_,
                      [&](std::size_t keyBegin, std::size_t keyEnd, std::size_t b, std::size_t e) {
                          JsonDocument key{parse(keyBegin, keyEnd)};
                          if (key.root && json_is_string(key.root) &&
                              std::string_view(json_string_value(key.root),
                                               json_string_length(key.root)) == "results") {
                              resultsBegin = b;
                              resultsEnd = e;
                          }
                          return true;
                      });
        if (resultsBegin == std::string_view::npos || json_[resultsBegin] != '[')
            return;
        forEachElement(resultsBegin, resultsEnd, [&](std::size_t b, std::size_t e) {
            JsonDocument element{parse(b, e)};
            if (element.root)
                visit(element.root);
            return true;
        });
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    std::size_t skipBlanks(std::size_t at) const {
        while (at < json_.size() && isBlank(json_[at]))
            ++at;
        return at;
    }

    /// Where the nesting of arrays and objects outside strings first goes deeper than the
    /// parser accepts.
    std::optional<std::size_t> tooDeepAt() const {
        int depth = 0;
        bool inString = false;
        for (std::size_t at = 0; at < json_.size(); ++at) {
            const char c = json_[at];
            if (inString) {
                if (c == '\\')
                    ++at;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                if (++depth > kMaxDepth)
                    return at;
            } else if (c == ']' || c == '}') {
                --depth;
            }
        }
        return std::nullopt;
    }

    /// One past the value that starts at `at` (brackets matched outside strings, a string to its
    /// closing quote, anything else to the next blank or separator); npos when it never ends.
    /// The value's inside is checked by its parse, not here.
    std::size_t valueEnd(std::size_t at) const {
        const char first = json_[at];
        if (first == '"') {
            for (++at; at < json_.size(); ++at) {
                if (json_[at] == '\\')
                    ++at;
                else if (json_[at] == '"')
                    return at + 1;
            }
            return std::string_view::npos;
        }
        if (first == '[' || first == '{') {
            int depth = 0;
            bool inString = false;
            for (; at < json_.size(); ++at) {
                const char c = json_[at];
                if (inString) {
                    if (c == '\\')
                        ++at;
                    else if (c == '"')
                        inString = false;
                } else if (c == '"') {
                    inString = true;
                } else if (c == '[' || c == '{') {
                    ++depth;
                } else if ((c == ']' || c == '}') && --depth == 0) {
                    return at + 1;
                }
            }
            return std::string_view::npos;
        }
        while (at < json_.size() && !isBlank(json_[at]) && json_[at] != ',' && json_[at] != ']' &&
               json_[at] != '}')
            ++at;
        return at;
    }

    json_t* parse(std::size_t begin, std::size_t end) {
        json_error_t error;
        json_t* value = json_loadb(json_.data() + begin, end - begin, JSON_DECODE_ANY, &error);
        if (!value)
            errorAt_ = begin +
                       std::min(static_cast<std::size_t>(std::max(error.position, 0)), end - begin);
        return value;
    }

    /// Checks the value in [begin, end): parsed whole when small or not a container, else its
    /// members one by one.
    bool checkValue(std::size_t begin, std::size_t end) {
        if (end - begin <= kWholeBytes || (json_[begin] != '[' && json_[begin] != '{')) {
            JsonDocument value{parse(begin, end)};
            return value.root != nullptr;
        }
        if (json_[begin] == '[')
            return forEachElement(
                begin, end, [this](std::size_t b, std::size_t e) { return checkValue(b, e); });
        return forEachMember(
            begin, end,
            [this](std::size_t keyBegin, std::size_t keyEnd, std::size_t b, std::size_t e) {
                JsonDocument key{parse(keyBegin, keyEnd)};
                return key.root != nullptr && checkValue(b, e);
            });
    }

    /// Walks the elements of the array in [begin, end); false at the first fault (or when
    /// `visit` says so), with its place in `errorAt_`.
    template <typename Visit> bool forEachElement(std::size_t begin, std::size_t end, Visit visit) {
        std::size_t at = skipBlanks(begin + 1);
        if (json_[at] == ']')
            return at + 1 == end || fail(at);
        for (;;) {
            const std::size_t valueEndAt = valueEnd(at);
            if (valueEndAt == std::string_view::npos || valueEndAt >= end || at == valueEndAt)
                return fail(at);
            if (!visit(at, valueEndAt))
                return false;
            at = skipBlanks(valueEndAt);
            if (json_[at] == ']')
                return at + 1 == end || fail(at);
            if (json_[at] != ',')
                return fail(at);
            at = skipBlanks(at + 1);
        }
    }

    /// Walks the members of the object in [begin, end): the key's string and the value.
    template <typename Visit> bool forEachMember(std::size_t begin, std::size_t end, Visit visit) {
        std::size_t at = skipBlanks(begin + 1);
        if (json_[at] == '}')
            return at + 1 == end || fail(at);
        for (;;) {
            if (json_[at] != '"')
                return fail(at);
            const std::size_t keyEnd = valueEnd(at);
            if (keyEnd == std::string_view::npos || keyEnd >= end)
                return fail(at);
            std::size_t value = skipBlanks(keyEnd);
            if (json_[value] != ':')
                return fail(value);
            value = skipBlanks(value + 1);
            const std::size_t valueEndAt = valueEnd(value);
            if (valueEndAt == std::string_view::npos || valueEndAt >= end || value == valueEndAt)
                return fail(value);
            if (!visit(at, keyEnd, value, valueEndAt))
                return false;
            at = skipBlanks(valueEndAt);
            if (json_[at] == '}')
                return at + 1 == end || fail(at);
            if (json_[at] != ',')
                return fail(at);
            at = skipBlanks(at + 1);
        }
    }

    bool fail(std::size_t at) {
        errorAt_ = at;
        return false;
    }

    /// The refusal for a fault at a byte: its line and column (characters) as a parser names
    /// them, never the content.
    std::string invalidAt(std::size_t at) const {
        at = std::min(at, json_.size());
        int line = 1;
        int column = 0;
        for (std::size_t i = 0; i < at; ++i) {
            const auto c = static_cast<unsigned char>(json_[i]);
            if (c == '\n') {
                ++line;
                column = 0;
            } else if ((c & 0xC0) != 0x80) {
                ++column;
            }
        }
        return "no valid JSON (line " + std::to_string(line) + ", column " +
               std::to_string(column + 1) + ")";
    }

    std::string_view json_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t errorAt_ = 0;
};

/// Checks the size limit and the document; the reason when the bytes are refused.
std::optional<std::string> refusalOf(PieceReader& reader, const std::string& json) {
    if (json.size() > JsonImporter::kMaxResultBytes)
        return "the result is larger than " + std::to_string(JsonImporter::kMaxResultBytes) +
               " bytes";
    return reader.check();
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
        text_->bulkInsertTimestamps(std::move(times_));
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
    PieceReader reader(json);
    return refusalOf(reader, json);
}

JsonImporter::Token JsonImporter::tokenOf(const json_t* object) {
    Token token;
    if (!json_is_object(object))
        return token;
    const char* type = json_string_value(json_object_get(object, "type"));
    const std::string_view kind = type ? type : "";
    token.type = kind == "word" ? 1 : kind == "punctuation" ? 2 : 0;
    token.startTime = millisOf(json_object_get(object, "start_time"));
    token.endTime = millisOf(json_object_get(object, "end_time"));
    const json_t* alternatives = json_object_get(object, "alternatives");
    const std::size_t readings = json_is_array(alternatives) ? json_array_size(alternatives) : 0;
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
    return token;
}

void JsonImporter::importToText(const std::string& json, const std::shared_ptr<Text>& text,
                                const Options& options) {
    if (!text)
        return;
    PieceReader reader(json);
    if (const auto why = refusalOf(reader, json)) {
        wxLogError("importToText: Import of text failed. No valid JSON: %s", *why);
        return;
    }

    // The tokens are written as they are read, one token object parsed at a time.
    ResultWriter writer(text, options);
    // Tokens of no kind are passed over without becoming the previous token, so a speaker
    // marker only ever opens a paragraph.
    bool any = false;
    std::string speaker; // the previous token's
    std::shared_ptr<Person> current;
    int lastEnd = -1; // the last end time known, kept over tokens without one
    reader.forEachResult([&](const json_t* object) {
        if (!json_is_object(object))
            return;
        const Token token = tokenOf(object);
        if (token.type != 1 && token.type != 2)
            return;
        if (!any || speaker != token.speaker) {
            const std::shared_ptr<Person> ending = current;
            current = writer.personFor(token.speaker);
            if (any)
                writer.paragraphEnd(ending, lastEnd);
            writer.paragraphBegin(token.startTime);
        }
        if (any && token.startTime >= 0 && lastEnd >= 0)
            writer.pause(static_cast<long>(token.startTime) - lastEnd);
        if (token.type == 1)
            writer.word(pieceOf(token.content), token.startTime, token.endTime);
        else
            writer.punctuation(pieceOf(token.content));
        if (token.endTime >= 0)
            lastEnd = token.endTime;
        any = true;
        speaker = token.speaker;
    });
    if (any)
        writer.paragraphEnd(current, lastEnd);
}
