#include "data/MarkerWriter.h"

#include "data/Document.h"
#include "data/Person.h"
#include "data/PersonLookup.h"
#include "data/Text.h"
#include "utils/Markers.h"
#include "utils/Range.h"
#include "utils/Timestamp.h"
#include "utils/Utf16.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utf8.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KA_MARKER_WRITER_AVX2 1
#endif

namespace {

/// A unit that the writer may write otherwise than as it is (tested without short cuts: most
/// units are none, and the test stays free of branches).
inline bool isSpecial(kachar c) {
    return (c == PAR_CHAR) | (c == u'\r') |
           ((c >= 0xD800) & ((c <= 0xDFFF) | (c == TS_CHAR) | (c == PERSON_CHAR)));
}

/// UTF-16 output: runs of units that stay go in with one append each.
class Utf16Sink {
public:
    explicit Utf16Sink(std::size_t estimate) { out_.reserve(estimate); }

    /// Writes the units from p up to the next special one (or last); returns where it stopped.
    const kachar* bulk(const kachar* p, const kachar* last) {
        const kachar* run = p;
        while (p != last && !isSpecial(*p))
            ++p;
        out_.append(run, p);
        return p;
    }
    void unit(kachar c) { out_ += c; }
    void pair(kachar high, kachar low) {
        out_ += high;
        out_ += low;
    }
    void text(std::u16string_view text) { out_ += text; }
    /// Writes the time in the notation; returns the units written.
    std::size_t stamp(const Timestamp::Notation& notation, int millis) {
        const std::size_t before = out_.size();
        notation.appendTo(out_, millis);
        return out_.size() - before;
    }
    kastr take() { return std::move(out_); }

private:
    kastr out_;
};

/// Narrows the units from p on into `to` for as long as they are ASCII other than a carriage
/// return (which is special), p and `to` advanced past what was written; stops at the first other
/// unit or at `last`. May write up to 64 bytes beyond what it reports written.
inline void narrowAscii(const kachar*& p, const kachar* last, char*& to) {
#if defined(__SSE2__)
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i carriageReturn = _mm_set1_epi16(u'\r');
    const __m128i carriageReturnByte = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    // Thirty-two units with one test: the narrowed bytes are exact when every unit is ASCII,
    // so the carriage returns are looked for among them.
    while (last - p >= 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24));
        const __m128i low = _mm_packus_epi16(a, b);
        const __m128i high = _mm_packus_epi16(c, d);
        const __m128i other = _mm_or_si128(
            _mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), nonAscii),
            _mm_or_si128(_mm_cmpeq_epi8(low, carriageReturnByte),
                         _mm_cmpeq_epi8(high, carriageReturnByte)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(other, zero)) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), high);
        p += 32;
        to += 32;
    }
    // Sixteen at a time, the first other unit found by its bit: everything before it is written.
    while (last - p >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        const __m128i otherA =
            _mm_or_si128(_mm_and_si128(a, nonAscii), _mm_cmpeq_epi16(a, carriageReturn));
        const __m128i otherB =
            _mm_or_si128(_mm_and_si128(b, nonAscii), _mm_cmpeq_epi16(b, carriageReturn));
        // A unit's flag stays non-zero when packed into a byte with signed saturation.
        const unsigned other = static_cast<unsigned>(_mm_movemask_epi8(
                                   _mm_cmpeq_epi8(_mm_packs_epi16(otherA, otherB), zero))) ^
                               0xFFFFu;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(a, b));
        if (other != 0) {
            const int ascii = __builtin_ctz(other);
            p += ascii;
            to += ascii;
            return;
        }
        p += 16;
        to += 16;
    }
#endif
    while (p != last && *p < 0x80 && *p != u'\r')
        *to++ = static_cast<char>(*p++);
}

#if defined(KA_MARKER_WRITER_AVX2)
/// `narrowAscii` with 256-bit vectors on processors that have them: sixty-four units per test;
/// the rest (and the block with the first other unit) goes through `narrowAscii`.
__attribute__((target("avx2"))) void narrowAsciiWide(const kachar*& p, const kachar* last,
                                                     char*& to) {
    const __m256i nonAscii = _mm256_set1_epi16(static_cast<short>(0xFF80));
    const __m256i carriageReturn = _mm256_set1_epi16(u'\r');
    while (last - p >= 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 48));
        const __m256i any = _mm256_and_si256(
            _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d)), nonAscii);
        const __m256i carriageReturns =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(a, carriageReturn),
                                            _mm256_cmpeq_epi16(b, carriageReturn)),
                            _mm256_or_si256(_mm256_cmpeq_epi16(c, carriageReturn),
                                            _mm256_cmpeq_epi16(d, carriageReturn)));
        const __m256i other = _mm256_or_si256(any, carriageReturns);
        if (!_mm256_testz_si256(other, other))
            break;
        // Packing works within each 128-bit half; the permutation puts the halves in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(c, d), 0xD8));
        p += 64;
        to += 64;
    }
    narrowAscii(p, last, to);
}

bool hasWideVectors() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

/// UTF-8 output, written straight into a buffer that is cut to what was written at the end:
/// ASCII, the bulk of most texts, is narrowed sixteen units at a time; other units are encoded
/// where they stand. Never receives a lone surrogate.
class Utf8Sink {
public:
    explicit Utf8Sink(std::size_t estimate) : out_(estimate + kChunk * 3 + 64, '\0') {}

    const kachar* bulk(const kachar* p, const kachar* last) {
        while (p != last) {
            // One chunk at a time, so that the room checked for covers the worst case of three
            // bytes per unit without asking for three times the text's length up front.
            const kachar* const chunkEnd = last - p > kChunk ? p + kChunk : last;
            room(kChunk * 3 + 64); // the fast path may write 64 bytes ahead
            char* to = out_.data() + size_;
#if defined(KA_MARKER_WRITER_AVX2)
            const bool wide = hasWideVectors();
#endif
            while (p != chunkEnd) {
#if defined(KA_MARKER_WRITER_AVX2)
                if (wide)
                    narrowAsciiWide(p, chunkEnd, to);
                else
#endif
                    narrowAscii(p, chunkEnd, to);
                // The run of other units, one by one; then back to the fast path.
                for (; p != chunkEnd && (*p >= 0x80 || *p == u'\r'); ++p) {
                    if (isSpecial(*p)) {
                        size_ = static_cast<std::size_t>(to - out_.data());
                        return p;
                    }
                    to = utf8::unchecked::append(static_cast<char32_t>(*p), to);
                }
            }
            size_ = static_cast<std::size_t>(to - out_.data());
        }
        return p;
    }
    void unit(kachar c) {
        room(3);
        size_ = static_cast<std::size_t>(
            utf8::unchecked::append(static_cast<char32_t>(c), out_.data() + size_) - out_.data());
    }
    void pair(kachar high, kachar low) {
        room(4);
        size_ = static_cast<std::size_t>(
            utf8::unchecked::append(Utf16::combine(high, low), out_.data() + size_) - out_.data());
    }
    void text(std::u16string_view text) {
        room(text.size() * 3);
        char* const to = out_.data() + size_;
        size_ = static_cast<std::size_t>(utf8::unchecked::utf16to8(text.begin(), text.end(), to) -
                                         out_.data());
    }
    /// Writes the time in the notation straight into the buffer; returns the bytes written.
    std::size_t stamp(const Timestamp::Notation& notation, int millis) {
        room(notation.maxUtf8Length());
        const std::size_t before = size_;
        size_ =
            static_cast<std::size_t>(notation.writeUtf8(out_.data() + size_, millis) - out_.data());
        return size_ - before;
    }
    std::string take() {
        out_.resize(size_);
        return std::move(out_);
    }

private:
    static constexpr std::ptrdiff_t kChunk = 4096;

    void room(std::size_t bytes) {
        if (out_.size() - size_ < bytes)
            out_.resize(std::max(out_.size() + out_.size() / 2, size_ + bytes));
    }

    std::string out_;
    std::size_t size_ = 0;
};

/// The one pass of `write` and `writeUtf8` into the sink.
template <class Sink>
auto writeInto(const Document& document, const Range& range, const MarkerWriterOptions& options,
               std::vector<TextReplacementMap::Edit>* edits) {
    const kastr& content = document.getContent();
    const int size = static_cast<int>(content.size());
    const int start = std::clamp(range.getStart(), 0, size);
    // 64-bit end: a range near the top of the int range must not wrap around.
    const long long rangeEnd = static_cast<long long>(range.getStart()) + range.getLength();
    const int end = static_cast<int>(std::clamp<long long>(rangeEnd, start, size));

    // The timestamps are walked along with the text; only those at markers are written.
    const auto* text = dynamic_cast<const Text*>(&document);
    const Text::TimestampList* timestamps = text ? &text->getTimestampsRef() : nullptr;
    const auto before = [](const Text::TimestampEntry& entry, int position) {
        return entry.first < position;
    };
    auto nextStamp = timestamps
                         ? std::lower_bound(timestamps->begin(), timestamps->end(), start, before)
                         : Text::TimestampList::const_iterator();
    std::optional<Timestamp::Notation> notation; // read when the first timestamp is written
    std::optional<PersonLookup> persons;         // read only when a speaker marker comes
    kastr piece;                                 // a marker's written text

    // Room for the range and a dozen units per timestamp in it.
    const auto stampsInRange =
        timestamps ? std::lower_bound(nextStamp, timestamps->end(), end, before) - nextStamp : 0;
    Sink out(static_cast<std::size_t>(end - start) + static_cast<std::size_t>(stampsInRange) * 12);
    // Records that the unit at `at` (relative to the start) was written as `written` units.
    const auto record = [&](int at, std::size_t written) {
        if (!edits)
            return;
        if (written == 0)
            edits->push_back({Range(at, 1), 0});
        else if (written > 1)
            edits->push_back({Range(at + 1, 0), static_cast<int>(written) - 1});
    };
    // Writes `with` for the unit at `at` and records the edit.
    const auto replace = [&](int at, std::u16string_view with) {
        out.text(with);
        record(at, with.size());
    };
    const auto unresolved = [&](int at, kachar c) {
        if (options.unresolved == MarkerWriterOptions::Unresolved::KEEP)
            out.unit(c);
        else
            replace(at, {});
    };
    // The time the marker at p shows: that of the first entry there that has a value.
    const auto stampAt = [&](int p) -> std::optional<int> {
        if (!timestamps)
            return std::nullopt;
        while (nextStamp != timestamps->end() && nextStamp->first < p)
            ++nextStamp;
        for (auto it = nextStamp; it != timestamps->end() && it->first == p; ++it) {
            const int millis = it->second.getMillis();
            if (millis < 0)
                continue; // no value: the marker is unresolved
            return options.displayTimes ? static_cast<int>(text->toShownTime(millis)) : millis;
        }
        return std::nullopt;
    };

    const kachar* const first = content.data();
    for (int p = start; p < end; ++p) {
        // The run of units that stay as they are goes in at once.
        p = static_cast<int>(out.bulk(first + p, first + end) - first);
        if (p == end)
            break;
        const kachar c = content[p];
        const int at = p - start;
        if (c == TS_CHAR) {
            if (const auto millis = stampAt(p)) {
                if (!notation)
                    notation.emplace(options.timestampNotation.empty()
                                         ? Timestamp::getConfiguredFormat()
                                         : options.timestampNotation);
                record(at, out.stamp(*notation, *millis));
            } else {
                unresolved(at, c);
            }
        } else if (c == PERSON_CHAR) {
            std::shared_ptr<Person> person;
            if (options.speakerNames) {
                if (!persons)
                    persons.emplace(&document);
                person = persons->at(p);
            }
            if (person) {
                piece = person->getName();
                piece += u": ";
                replace(at, piece);
            } else {
                unresolved(at, c);
            }
        } else if (c == PAR_CHAR) {
            if (options.paragraphBreak)
                replace(at, *options.paragraphBreak);
            else
                out.unit(c);
        } else if (c == u'\r') {
            if (!options.unifyLineEnds)
                out.unit(c);
            else if (p + 1 < end && content[p + 1] == u'\n')
                replace(at, {}); // the line feed that follows stands for both
            else
                out.unit(u'\n');
        } else if (Utf16::isHighSurrogate(c) && p + 1 < end &&
                   Utf16::isLowSurrogate(content[p + 1])) {
            out.pair(c, content[p + 1]);
            ++p;
        } else if (Utf16::isSurrogate(c)) {
            switch (options.loneSurrogates) {
            case MarkerWriterOptions::LoneSurrogate::KEEP:
                out.unit(c);
                break;
            case MarkerWriterOptions::LoneSurrogate::REPLACE:
                out.unit(u'\uFFFD');
                break;
            case MarkerWriterOptions::LoneSurrogate::DROP:
                replace(at, {});
                break;
            }
        } else {
            out.unit(c);
        }
    }
    return out.take();
}

} // namespace

kastr MarkerWriter::write(const Document& document, const Range& range,
                          const MarkerWriterOptions& options,
                          std::vector<TextReplacementMap::Edit>* edits) {
    return writeInto<Utf16Sink>(document, range, options, edits);
}

std::string MarkerWriter::writeUtf8(const Document& document, const Range& range,
                                    MarkerWriterOptions options) {
    options.loneSurrogates = MarkerWriterOptions::LoneSurrogate::DROP;
    return writeInto<Utf8Sink>(document, range, options, nullptr);
}
