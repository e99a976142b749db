#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class wxString;

/// A password or other secret held in a buffer of its own that is overwritten with zero bytes
/// before its memory is given back (moves hand the buffer over, so no copy is left behind).
///
/// A default-made value is unset; a value made from bytes is set, even when it holds none.
/// Copies are made only on purpose (the copy constructor is explicit). Conversions to and from
/// other string types wipe their own temporaries; a plain copy that a caller asks for
/// (`toWxString`) must be wiped by the caller with `wipe` once it has been used.
///
/// Values are not locked: each thread works on its own copy.
class SecretValue {
public:
    SecretValue() = default;
    SecretValue(const char* data, std::size_t size);
    explicit SecretValue(std::string_view bytes);
    explicit SecretValue(const SecretValue& other);
    SecretValue& operator=(const SecretValue& other);
    SecretValue(SecretValue&& other) noexcept;
    SecretValue& operator=(SecretValue&& other) noexcept;
    ~SecretValue();

    /// Moves the bytes of a plain string into a new value and wipes the string.
    static SecretValue takeFrom(std::string& bytes);
    /// The UTF-8 form of a toolkit text (the text itself is left as it is).
    static SecretValue fromWxString(const wxString& text);

    bool isSet() const { return set_; }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    /// The bytes; valid until the value is changed or destroyed. Null when empty.
    const char* data() const { return data_; }
    std::string_view view() const { return {data_, size_}; }
    /// The bytes read as UTF-8 text. The caller wipes the result (`wipe`) after use.
    wxString toWxString() const;

    /// Wipes the bytes and makes the value unset.
    void clear() noexcept;

    /// Compares in time that depends on the sizes only.
    bool operator==(const SecretValue& other) const;
    bool operator!=(const SecretValue& other) const { return !(*this == other); }

    /// Overwrites every byte of the string with zero, empties it and gives its buffer back.
    static void wipe(std::string& text) noexcept;
    /// The same for a toolkit text.
    static void wipe(wxString& text) noexcept;
    /// Overwrites memory with zero bytes in a way the compiler cannot leave out.
    static void cleanse(void* data, std::size_t size) noexcept;

private:
    void assign(const char* data, std::size_t size);

    char* data_ = nullptr;
    std::size_t size_ = 0;
    bool set_ = false;
};
