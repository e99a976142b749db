#pragma once

#include "services/HalLink.h"
#include "services/KaError.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

struct json_t;
class KaRestClient;

/// The lenient reading and the fixed-order writing shared by the account records, and the
/// errors the endpoint operations make.
namespace dto {

/// Owns one reference to a JSON value (null allowed) and drops it at the end of its scope.
struct JsonHolder {
    explicit JsonHolder(json_t* value) : json(value) {}
    ~JsonHolder();
    JsonHolder(const JsonHolder&) = delete;
    JsonHolder& operator=(const JsonHolder&) = delete;
    json_t* json;
};

/// The member when it is a JSON string, else empty.
std::string readString(const json_t* object, const char* key);
/// True only for JSON true.
bool readBool(const json_t* object, const char* key);
/// A JSON integer narrowed to 32 bits; a JSON string read as a decimal number up to its first
/// other character (leading white space and a sign allowed); 0 for anything else, for a string
/// without digits and for a number outside 32 bits.
std::int32_t readInt32(const json_t* object, const char* key);
/// The member's UTF-8 bytes when it is a JSON string, else null; valid while the object lives.
const char* stringMember(const json_t* object, const char* key);
/// The member when it is a JSON object, else null.
const json_t* objectMember(const json_t* object, const char* key);
/// The member when it is a JSON array, else null.
const json_t* arrayMember(const json_t* object, const char* key);
/// Sets `key` to the text as a JSON string (left out when the text is not UTF-8).
void putString(json_t* object, const char* key, const std::string& text);

/// The object's text as the program's JSON writer makes it; the object is released.
std::string text(json_t* object);

/// What a member of an answer holds where the answer has it.
enum class Shape { Text, Number, Flag, Object, Array };
struct MemberShape {
    const char* key;
    Shape shape;
};
/// Null when the client's last answer is a JSON object whose listed members, where present,
/// are of their shape (a number may come as a decimal text); otherwise the error shown for an
/// answer that cannot be read (status -1, reason KACE00), so that no cache takes what a
/// lenient reading would make of it. `what` names the answer in the log.
std::optional<KaRestError> shapeError(const KaRestClient& client,
                                      std::initializer_list<MemberShape> members,
                                      const std::string& what);
/// The same for a value already parsed.
std::optional<KaRestError> shapeError(const json_t* value,
                                      std::initializer_list<MemberShape> members,
                                      const std::string& what);

/// The error of the client's last answer: its status, body and the body's reason, title and
/// detail.
KaRestError lastError(const KaRestClient& client);
/// A locally made error for a link the last answer did not have: status -1, reason KACE00,
/// a title naming the link. Nothing was sent.
KaRestError missingLinkError(const std::string& linkName);

/// The relation a failed navigation along `path` stopped at: the first one after the position
/// the client reached, else `last` (the link of the request that was to follow).
std::string missingLinkOn(const KaRestClient& client, const HalPath& path, const std::string& last);

/// `missingLinkError` for the relation a failed navigation along `path` stopped at.
KaRestError navigationError(const KaRestClient& client, const HalPath& path);

/// The outcome `table` gives a status, else `otherwise`.
template <class Outcome>
Outcome outcomeOfStatus(int status, std::initializer_list<std::pair<int, Outcome>> table,
                        Outcome otherwise) {
    for (const auto& [code, outcome] : table)
        if (code == status)
            return outcome;
    return otherwise;
}

/// Overwrites the text with zero bytes when it goes: for request bodies that hold a password.
class WipedText {
public:
    explicit WipedText(std::string value) : text_(std::move(value)) {}
    ~WipedText();
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;
    const std::string& get() const { return text_; }

private:
    std::string text_;
};

} // namespace dto
