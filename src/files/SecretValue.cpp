/*
 * Owns a heap buffer of exactly size_ bytes and overwrites it before it is freed. Bytes enter
 * through assign and leave through clear, which assignment and the destructor share; moves pass
 * the pointer on instead. An unset value and a set value without bytes both have a null data_, so
 * only set_ tells them apart.
 */
#include "files/SecretValue.h"

#include <cstring>
#include <new>
#include <utility>

#include <cryptopp/misc.h>
#include <wx/string.h>

void SecretValue::cleanse(void* data, std::size_t size) noexcept {
    if (data != nullptr && size > 0)
        CryptoPP::SecureWipeBuffer(static_cast<CryptoPP::byte*>(data), size);
}

void SecretValue::wipe(std::string& text) noexcept {
    // Covers the characters and, for a short text held inside the object, the rest of it.
    cleanse(text.data(), text.capacity());
    text.clear();
    text.shrink_to_fit();
}

void SecretValue::wipe(wxString& text) noexcept {
    for (wxString::iterator it = text.begin(); it != text.end(); ++it)
        *it = wxUniChar(0);
    text.clear();
    text.Shrink();
}

SecretValue::SecretValue(const char* data, std::size_t size) {
    assign(data, size);
}

SecretValue::SecretValue(std::string_view bytes) : SecretValue(bytes.data(), bytes.size()) {}

SecretValue::SecretValue(const SecretValue& other) {
    if (other.set_)
        assign(other.data_, other.size_);
}

// The self check matters because clear would wipe the source before it is copied. If the
// allocation then throws, the value stays unset, as the old bytes are already gone.
SecretValue& SecretValue::operator=(const SecretValue& other) {
    if (this != &other) {
        clear();
        if (other.set_)
            assign(other.data_, other.size_);
    }
    return *this;
}

// Leaves the source null and unset, so its destructor does not free the buffer handed over.
SecretValue::SecretValue(SecretValue&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      set_(std::exchange(other.set_, false)) {}

SecretValue& SecretValue::operator=(SecretValue&& other) noexcept {
    if (this != &other) {
        clear();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        set_ = std::exchange(other.set_, false);
    }
    return *this;
}

SecretValue::~SecretValue() {
    clear();
}

SecretValue SecretValue::takeFrom(std::string& bytes) {
    SecretValue value(bytes.data(), bytes.size());
    wipe(bytes);
    return value;
}

SecretValue SecretValue::fromWxString(const wxString& text) {
    wxScopedCharBuffer utf8 = text.utf8_str();
    SecretValue value(utf8.data(), utf8.length());
    cleanse(utf8.data(), utf8.length());
    return value;
}

wxString SecretValue::toWxString() const {
    return wxString::FromUTF8(data_ != nullptr ? data_ : "", size_);
}

// Expects a value without a buffer, since an old data_ would be overwritten unfreed. Size 0
// allocates nothing but still sets set_.
void SecretValue::assign(const char* data, std::size_t size) {
    if (size > 0) {
        data_ = static_cast<char*>(::operator new(size));
        std::memcpy(data_, data, size);
    }
    size_ = size;
    set_ = true;
}

void SecretValue::clear() noexcept {
    if (data_ != nullptr) {
        cleanse(data_, size_);
        ::operator delete(data_, size_);
    }
    data_ = nullptr;
    size_ = 0;
    set_ = false;
}

// ORs the differences of all bytes instead of stopping at the first: 'a' (0x61) against 'c' (0x63)
// leaves 0x02 in diff, which later equal bytes cannot clear.
bool SecretValue::operator==(const SecretValue& other) const {
    if (set_ != other.set_ || size_ != other.size_)
        return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < size_; ++i)
        diff |= static_cast<unsigned char>(data_[i] ^ other.data_[i]);
    return diff == 0;
}
