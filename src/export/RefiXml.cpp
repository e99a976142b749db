/*
 * Produces random identifiers and UTC timestamps as finished text for XML output. The two
 * functions are independent of one another. newGuid keeps a pool of random bytes per thread
 * between calls, while refiDateTime works from its argument alone.
 */
#include "export/RefiXml.h"

#include "files/CryptUtils.h"

#include <chrono>

namespace RefiXml {

std::string newGuid() {
    // Random bytes are fetched for many guids at once: an export makes hundreds of thousands.
    constexpr std::size_t batch = 16 * 512;
    // The pool starts empty, so the first call fills it; after 512 guids the position reaches 8192
    // and the next call refills it. The position is reset after the fetch, so a fetch that throws
    // is tried again by the next call.
    thread_local std::string pool;
    thread_local std::size_t used = batch;
    if (used + 16 > pool.size()) {
        pool = CryptUtils::randomBytes(batch);
        used = 0;
    }
    std::string bytes = pool.substr(used, 16);
    used += 16;
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static const char digits[] = "0123456789abcdef";
    std::string guid;
    guid.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            guid += '-';
        const auto b = static_cast<unsigned char>(bytes[i]);
        guid += digits[b >> 4];
        guid += digits[b & 0x0F];
    }
    return guid;
}

std::string refiDateTime(std::int64_t microseconds) {
    using namespace std::chrono;
    const sys_time<std::chrono::microseconds> tp{std::chrono::microseconds(microseconds)};
    // Rounding down rather than towards zero keeps the fraction non-negative before 1970: -1
    // microsecond becomes second -1 plus 999999, written as 1969-12-31T23:59:59.999999Z.
    const auto secs = floor<seconds>(tp);
    const auto days = floor<std::chrono::days>(secs);
    const year_month_day ymd(days);
    const hh_mm_ss hms(secs - days);
    int y = static_cast<int>(ymd.year());
    unsigned mo = static_cast<unsigned>(ymd.month());
    unsigned d = static_cast<unsigned>(ymd.day());
    long long h = hms.hours().count(), mi = hms.minutes().count(), s = hms.seconds().count();
    long long fraction = (tp - secs).count();
    if (y < 0) {
        y = 0, mo = 1, d = 1, h = mi = s = fraction = 0;
    } else if (y > 9999) {
        y = 9999, mo = 12, d = 31, h = 23, mi = 59, s = 59, fraction = 0;
    }
    // Written digit by digit: an export writes hundreds of thousands of these.
    char buf[32];
    char* at = buf;
    // Fills the field from its last digit backwards, which gives leading zeros: put(7, 2) writes
    // 07. Digits beyond the width would be dropped, hence the year is limited to four digits
    // first.
    auto put = [&at](long long value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            at[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        at += width;
    };
    put(y, 4);
    *at++ = '-';
    put(mo, 2);
    *at++ = '-';
    put(d, 2);
    *at++ = 'T';
    put(h, 2);
    *at++ = ':';
    put(mi, 2);
    *at++ = ':';
    put(s, 2);
    if (fraction != 0) {
        *at++ = '.';
        put(fraction, 6);
    }
    *at++ = 'Z';
    return std::string(buf, at);
}

} // namespace RefiXml
