#pragma once

#include "services/ryn/AddressDto.h"
#include "services/ryn/AvvDto.h"
#include "services/ryn/QuotaDto.h"
#include "services/ryn/RynModel.h"
#include "services/ryn/UserDto.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

/// The user's acceptance of the service's terms of use.
enum class AgbStatus : std::int32_t { UNKNOWN = 0, MISSING = 1, VALID = 2, OUTDATED = 3 };

/// One news message the service left for the user.
class RynMessage {
public:
    const std::string& getTitle() const { return title; }
    void setTitle(const std::string& value) { title = value; }
    const std::string& getMessage() const { return message; }
    void setMessage(const std::string& value) { message = value; }
    /// The date as the service sent it (ISO 8601).
    const std::string& getIsoDateTime() const { return isoDateTime; }
    void setIsoDateTime(const std::string& value) { isoDateTime = value; }
    /// The date formatted for the service locale.
    const std::string& getDate() const { return date; }
    void setDate(const std::string& value) { date = value; }
    /// The message resource, the target of the mark-as-read request.
    const std::string& getSelf() const { return self; }
    void setSelf(const std::string& value) { self = value; }

private:
    std::string title;
    std::string message;
    std::string isoDateTime;
    std::string date;
    std::string self;
};

/// The account as the service last described it: the user record, the terms' state, the quota,
/// the address, the agreements, the pending messages and the language models, with the times of
/// the last quota and model reads and which background read of them runs.
///
/// Any thread: one lock guards it all, getters return copies, and the setters of what the user
/// interface shows tell whether anything observable changed (the caller raises the event).
class RynAccountState {
public:
    /// The background reads, at most one of each kind at a time.
    enum class Read { QUOTA, ADDRESS, AVVS, MODELS };

    /// `now`: the microseconds since the epoch the read times start from.
    explicit RynAccountState(std::int64_t now);

    UserDto user() const;
    void setUser(UserDto value);
    AgbStatus agbStatus() const;
    void setAgbStatus(AgbStatus value);

    QuotaDto quota() const;
    bool quotaLoaded() const;
    /// True at the first store and when one of the numbers changed.
    bool setQuota(QuotaDto value);
    void clearQuota();
    std::int64_t lastQuotaRead() const;
    void setLastQuotaRead(std::int64_t microseconds);

    std::optional<AddressDto> address() const;
    bool addressLoaded() const;
    /// Whether the seven fields, the presence or the flag changed (links are not compared).
    bool setAddress(std::optional<AddressDto> value, bool loaded);
    void clearAddress();

    AvvsDto avvs() const;
    std::string validAvvHtml() const;
    bool avvsLoaded() const;
    bool setAvvs(const AvvsDto& value);
    bool setValidAvvHtml(const std::string& html);
    bool clearValidAvvHtml();
    bool setAvvsLoaded(bool loaded);
    void clearAvvs();

    std::vector<RynMessage> messages() const;
    void setMessages(std::vector<RynMessage> value);
    void clearMessages();

    std::vector<RynModel> models() const;
    void setModels(std::vector<RynModel> value);
    void clearModels();
    std::int64_t lastModelsRead() const;
    void setLastModelsRead(std::int64_t microseconds);
    /// The list is empty, or older than `period` at `now`, and no read of it runs.
    bool modelsDue(std::int64_t now, std::int64_t period) const;

    /// Marks the read as running; false when one runs already.
    bool startRead(Read read);
    void endRead(Read read);
    /// Ends the read on every way out of its body.
    struct ReadEnd {
        RynAccountState& state;
        Read read;
        ~ReadEnd() { state.endRead(read); }
    };

private:
    mutable std::mutex mutex;
    UserDto user_;
    AgbStatus agbStatus_ = AgbStatus::UNKNOWN;
    QuotaDto quota_;
    bool quotaLoaded_ = false;
    std::int64_t lastQuotaRead_;
    std::optional<AddressDto> address_;
    bool addressLoaded_ = false;
    AvvsDto avvs_;
    std::string validAvvHtml_;
    bool avvsLoaded_ = false;
    std::vector<RynMessage> messages_;
    std::vector<RynModel> models_;
    std::int64_t lastModelsRead_;
    /// Indexed by `Read`.
    bool reading_[4] = {false, false, false, false};
};
