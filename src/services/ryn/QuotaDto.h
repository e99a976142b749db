#pragma once

#include "services/DTOMapper.h"

#include <cstdint>
#include <string>

/// The transcription quota of the signed-in account as the service answers it: four numbers
/// (minutes) and their display texts. Answer only: `serialize` throws std::logic_error.
/// Compared by the four numbers alone, to tell whether the quota changed.
class QuotaDto : public DTOMapper<QuotaDto> {
public:
    std::int32_t absoluteBalance = 0;
    std::int32_t balance = 0;
    std::int32_t pending = 0;
    std::int32_t totalUsage = 0;
    std::string absoluteBalanceTxt;
    std::string balanceTxt;
    std::string pendingTxt;
    std::string totalUsageTxt;

    /// Numbers from JSON integers or decimal strings, 0 otherwise; texts from strings.
    void deserializeJson(const json_t* value) override;
    std::string serialize() const override;

    bool operator==(const QuotaDto& other) const;
    bool operator!=(const QuotaDto& other) const { return !(*this == other); }
};

/// A voucher code as the user typed it, the body of a redemption. Request only: reading does
/// nothing.
class ChargeCodeDto : public DTOMapper<ChargeCodeDto> {
public:
    explicit ChargeCodeDto(std::string code) : chargeCode(std::move(code)) {}

    std::string chargeCode;

    void deserializeJson(const json_t* value) override;
    /// {"chargeCode": ...}.
    std::string serialize() const override;
};
