#pragma once

#include "services/DTOMapper.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// The state of one data-processing agreement; travels as "cancelled", "outdated", "unknown",
/// "valid". Any other text reads as `UNKNOWN`.
enum class AvvStatusCode : std::int32_t { CANCELLED = 0, OUTDATED = 1, UNKNOWN = 2, VALID = 3 };

/// The agreement state of the whole account; travels as "missing", "outdated",
/// "requirements_missing", "valid", "unknown". Any other text reads as `UNKNOWN`.
enum class GlobalAvvStatusCode : std::int32_t {
    MISSING = 0,
    OUTDATED = 1,
    REQUIREMENTS_MISSING = 2,
    VALID = 3,
    UNKNOWN = 4,
};

/// One data-processing agreement with its contract data, status and HTML text, and the links
/// ("self", "cancel", "resend") of the answer it was read from. Reads leniently: a member of the
/// wrong type is empty, false or unknown.
class AvvDto : public DTOMapper<AvvDto> {
public:
    std::string version;
    bool valid = false;
    std::string html;
    std::string dataNature;
    std::string dataSubjects;
    AvvStatusCode status = AvvStatusCode::UNKNOWN;
    AvvStatusCode extendedStatus = AvvStatusCode::UNKNOWN;
    std::string extendedStatusTitle;
    std::string extendedStatusDetail;
    std::string firstName;
    std::string lastName;
    std::string street1;
    std::string street2;
    std::string zipCode;
    std::string state;
    std::string city;
    std::string country;
    std::string organization;
    /// The date text as the service sent it.
    std::string dateContract;
    std::string technicalId;
    std::string locale;

    void deserializeJson(const json_t* value) override;
    /// All 21 members in their fixed order; links are not written.
    std::string serialize() const override;

    /// Whole-text, case-sensitive comparison.
    static AvvStatusCode parseAvvStatusCode(const std::string& text);
    static std::string serializeAvvStatusCode(AvvStatusCode code);

    /// The members written into an object (for the list's writer).
    json_t* toJson() const;
};

/// The user's agreements with the agreement state of the account.
class AvvsDto : public DTOMapper<AvvsDto> {
public:
    std::vector<AvvDto> advs;
    GlobalAvvStatusCode advStatus = GlobalAvvStatusCode::UNKNOWN;
    GlobalAvvStatusCode extendedAdvStatus = GlobalAvvStatusCode::UNKNOWN;
    std::string extendedAdvStatusDetail;
    std::string extendedAdvStatusTitle;

    /// The list from "_embedded"."advs" when that is an array, else from a top-level "advs"
    /// array; each agreement keeps the links of its own element. Replaces an earlier list.
    void deserializeJson(const json_t* value) override;
    std::string serialize() const override;

    /// A copy of the first agreement whose technical id equals `id` byte for byte.
    std::optional<AvvDto> findByTechnicalId(const std::string& id) const;

    static GlobalAvvStatusCode parseGlobalAvvStatusCode(const std::string& text);
    static std::string serializeGlobalAvvStatusCode(GlobalAvvStatusCode code);
};

/// The user's entries from which the service makes a new agreement.
class IncomingAvvDto : public DTOMapper<IncomingAvvDto> {
public:
    std::string dataNature;
    std::string dataSubjects;

    void deserializeJson(const json_t* value) override;
    /// {"dataNature", "dataSubjects"}.
    std::string serialize() const override;
};
