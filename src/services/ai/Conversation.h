#pragma once

#include "utils/Range.h"
#include "utils/kastr.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Person;
class Text;
struct json_t;

/// The ordered contributions an AI request carries under "conversation": passages of a text
/// attributed to their speakers, earlier turns of a dialog and the user's prompt. A copyable
/// value.
class Conversation {
public:
    enum class OriginType : std::int32_t { INTERVIEW = 0, TEXT = 1, USER = 2, LLM = 3 };

    struct Contribution {
        OriginType originType = OriginType::TEXT;
        kastr speaker;
        kastr content;
    };

    /// The origin of a speaker's turn (no person: text no speaker marker attributes).
    using OriginSelector = std::function<OriginType(const std::shared_ptr<Person>&)>;
    /// May adjust the range of a speaker's turn before its text is read.
    using RangeModifier = std::function<void(Range&, const std::shared_ptr<Person>&)>;

    void addContribution(const Contribution& contribution) {
        contributions.push_back(contribution);
    }
    /// The contributions of the whole text, appended in text order.
    void addText(const std::shared_ptr<Text>& text, const OriginSelector& originSelector,
                 const RangeModifier& rangeModifier, std::optional<int> firstParagraphNumber,
                 bool includeUnattributed);
    /// The contributions of a range of the text, appended in text order.
    void addText(const std::shared_ptr<Text>& text, const Range& range,
                 const OriginSelector& originSelector, const RangeModifier& rangeModifier,
                 std::optional<int> firstParagraphNumber, bool includeUnattributed);

    /// The contributions of the text (or its range) by the range each was read from. With a
    /// paragraph number the content is numbered by paragraphs from it, the numbering running on
    /// across the contributions (also over unattributed text that is left out).
    static std::map<Range, Contribution> buildContributions(const std::shared_ptr<Text>& text,
                                                            const OriginSelector& originSelector,
                                                            const RangeModifier& rangeModifier,
                                                            std::optional<int> firstParagraphNumber,
                                                            bool includeUnattributed);
    static std::map<Range, Contribution>
    buildContributions(const std::shared_ptr<Text>& text, const Range& range,
                       const OriginSelector& originSelector, const RangeModifier& rangeModifier,
                       std::optional<int> firstParagraphNumber, bool includeUnattributed);

    /// A new JSON array (the caller owns the reference): per contribution {"originType",
    /// "speaker", "content"} in that order.
    json_t* toJson() const;
    const std::vector<Contribution>& getContributions() const { return contributions; }

    /// "INTERVIEW", "TEXT", "USER", "LLM"; "UNKNOWN" for any other value.
    static const char* originTypeToString(OriginType type);
    /// `TEXT` without a person, `INTERVIEW` with one.
    static OriginType interviewOriginSelector(const std::shared_ptr<Person>& person);
    /// `TEXT` without a person, `LLM` when the predicate holds for the person's name, else
    /// `USER`.
    static OriginSelector dialogOriginSelector(std::function<bool(const kastr&)> isLLM);
    /// With a person the range loses its first character (the speaker marker).
    static void personNameRangeModifier(Range& range, const std::shared_ptr<Person>& person);

private:
    std::vector<Contribution> contributions;
};
