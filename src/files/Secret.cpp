/*
 * Copies and wipes two SecretValue buffers as a pair; both the explicit wipe and the destructor
 * rely on SecretValue::clear for the zero-filling, and a wiped pair reports isEmpty.
 */
#include "files/Secret.h"

#include <utility>

Secret::Secret(std::string_view user, SecretValue secret)
    : user_(user), secret_(std::move(secret)) {}

Secret::Secret(SecretValue secret) : secret_(std::move(secret)) {}

Secret::Secret(const Secret& other) : user_(other.user_), secret_(other.secret_) {}

Secret& Secret::operator=(const Secret& other) {
    if (this != &other) {
        user_ = other.user_;
        secret_ = other.secret_;
    }
    return *this;
}

Secret::~Secret() {
    wipe();
}

void Secret::wipe() noexcept {
    user_.clear();
    secret_.clear();
}
