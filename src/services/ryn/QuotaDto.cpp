/*
 * Converts the quota answer from JSON into fields and a voucher code from its field into JSON,
 * each in that one direction.
 */
#include "services/ryn/QuotaDto.h"

#include "services/ryn/DtoReading.h"

#include <jansson.h>

#include <stdexcept>

// Assigns all eight fields, so nothing of an earlier answer remains when a member is missing.
void QuotaDto::deserializeJson(const json_t* value) {
    absoluteBalance = dto::readInt32(value, "absoluteBalance");
    balance = dto::readInt32(value, "balance");
    pending = dto::readInt32(value, "pending");
    totalUsage = dto::readInt32(value, "totalUsage");
    absoluteBalanceTxt = dto::readString(value, "absoluteBalanceTxt");
    balanceTxt = dto::readString(value, "balanceTxt");
    pendingTxt = dto::readString(value, "pendingTxt");
    totalUsageTxt = dto::readString(value, "totalUsageTxt");
}

std::string QuotaDto::serialize() const {
    throw std::logic_error("QuotaDto::serialize() is not supported (response-only DTO)");
}

bool QuotaDto::operator==(const QuotaDto& other) const {
    // The display texts are left out: the same four numbers worded differently are no change of
    // the quota.
    return absoluteBalance == other.absoluteBalance && balance == other.balance &&
           pending == other.pending && totalUsage == other.totalUsage;
}

void ChargeCodeDto::deserializeJson(const json_t* /*value*/) {}

std::string ChargeCodeDto::serialize() const {
    json_t* object = json_object();
    dto::putString(object, "chargeCode", chargeCode);
    return dto::text(object);
}
