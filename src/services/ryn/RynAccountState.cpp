#include "services/ryn/RynAccountState.h"

#include <utility>

RynAccountState::RynAccountState(std::int64_t now) : lastQuotaRead_(now), lastModelsRead_(now) {}

UserDto RynAccountState::user() const {
    std::lock_guard lock(mutex);
    return user_;
}

void RynAccountState::setUser(UserDto value) {
    std::lock_guard lock(mutex);
    user_ = std::move(value);
}

AgbStatus RynAccountState::agbStatus() const {
    std::lock_guard lock(mutex);
    return agbStatus_;
}

void RynAccountState::setAgbStatus(AgbStatus value) {
    std::lock_guard lock(mutex);
    agbStatus_ = value;
}

QuotaDto RynAccountState::quota() const {
    std::lock_guard lock(mutex);
    return quota_;
}

bool RynAccountState::quotaLoaded() const {
    std::lock_guard lock(mutex);
    return quotaLoaded_;
}

bool RynAccountState::setQuota(QuotaDto value) {
    std::lock_guard lock(mutex);
    const bool changed = !quotaLoaded_ || quota_ != value;
    quota_ = std::move(value);
    quotaLoaded_ = true;
    return changed;
}

void RynAccountState::clearQuota() {
    std::lock_guard lock(mutex);
    quota_ = QuotaDto();
    quotaLoaded_ = false;
    reading_[static_cast<int>(Read::QUOTA)] = false;
}

std::int64_t RynAccountState::lastQuotaRead() const {
    std::lock_guard lock(mutex);
    return lastQuotaRead_;
}

void RynAccountState::setLastQuotaRead(std::int64_t microseconds) {
    std::lock_guard lock(mutex);
    lastQuotaRead_ = microseconds;
}

std::optional<AddressDto> RynAccountState::address() const {
    std::lock_guard lock(mutex);
    return address_;
}

bool RynAccountState::addressLoaded() const {
    std::lock_guard lock(mutex);
    return addressLoaded_;
}

bool RynAccountState::setAddress(std::optional<AddressDto> value, bool loaded) {
    std::lock_guard lock(mutex);
    bool changed = addressLoaded_ != loaded || address_.has_value() != value.has_value();
    if (!changed && address_ && value)
        changed = *address_ != *value;
    address_ = std::move(value);
    addressLoaded_ = loaded;
    return changed;
}

void RynAccountState::clearAddress() {
    std::lock_guard lock(mutex);
    address_.reset();
    addressLoaded_ = false;
    reading_[static_cast<int>(Read::ADDRESS)] = false;
}

AvvsDto RynAccountState::avvs() const {
    std::lock_guard lock(mutex);
    return avvs_;
}

std::string RynAccountState::validAvvHtml() const {
    std::lock_guard lock(mutex);
    return validAvvHtml_;
}

bool RynAccountState::avvsLoaded() const {
    std::lock_guard lock(mutex);
    return avvsLoaded_;
}

bool RynAccountState::setAvvs(const AvvsDto& value) {
    std::lock_guard lock(mutex);
    const bool changed = avvs_.serialize() != value.serialize();
    avvs_ = value;
    return changed;
}

bool RynAccountState::setValidAvvHtml(const std::string& html) {
    std::lock_guard lock(mutex);
    const bool changed = validAvvHtml_ != html;
    validAvvHtml_ = html;
    return changed;
}

bool RynAccountState::clearValidAvvHtml() {
    std::lock_guard lock(mutex);
    const bool changed = !validAvvHtml_.empty();
    validAvvHtml_.clear();
    return changed;
}

bool RynAccountState::setAvvsLoaded(bool loaded) {
    std::lock_guard lock(mutex);
    const bool changed = avvsLoaded_ != loaded;
    avvsLoaded_ = loaded;
    return changed;
}

void RynAccountState::clearAvvs() {
    std::lock_guard lock(mutex);
    avvs_ = AvvsDto();
    validAvvHtml_.clear();
    avvsLoaded_ = false;
    reading_[static_cast<int>(Read::AVVS)] = false;
}

std::vector<RynMessage> RynAccountState::messages() const {
    std::lock_guard lock(mutex);
    return messages_;
}

void RynAccountState::setMessages(std::vector<RynMessage> value) {
    std::lock_guard lock(mutex);
    messages_ = std::move(value);
}

void RynAccountState::clearMessages() {
    std::lock_guard lock(mutex);
    messages_.clear();
}

std::vector<RynModel> RynAccountState::models() const {
    std::lock_guard lock(mutex);
    return models_;
}

void RynAccountState::setModels(std::vector<RynModel> value) {
    std::lock_guard lock(mutex);
    models_ = std::move(value);
}

void RynAccountState::clearModels() {
    std::lock_guard lock(mutex);
    models_.clear();
    reading_[static_cast<int>(Read::MODELS)] = false;
}

std::int64_t RynAccountState::lastModelsRead() const {
    std::lock_guard lock(mutex);
    return lastModelsRead_;
}

void RynAccountState::setLastModelsRead(std::int64_t microseconds) {
    std::lock_guard lock(mutex);
    lastModelsRead_ = microseconds;
}

bool RynAccountState::modelsDue(std::int64_t now, std::int64_t period) const {
    std::lock_guard lock(mutex);
    if (reading_[static_cast<int>(Read::MODELS)])
        return false;
    return models_.empty() || now - lastModelsRead_ > period - 1;
}

bool RynAccountState::startRead(Read read) {
    std::lock_guard lock(mutex);
    bool& running = reading_[static_cast<int>(read)];
    if (running)
        return false;
    running = true;
    return true;
}

void RynAccountState::endRead(Read read) {
    std::lock_guard lock(mutex);
    reading_[static_cast<int>(read)] = false;
}
