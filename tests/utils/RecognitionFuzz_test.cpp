// A bounded random-input run over the parsers of written times: format detection, the notation
// guess, the conversion of a found text, the comma form and time offsets. Fixed seed and a
// fixed number of inputs, so a failure repeats; the sanitizer builds run it as well.
#include "utils/Converter.h"
#include "utils/TimeOffset.h"
#include "utils/Timestamp.h"
#include "utils/TimestampFormatDetector.h"

#include <boost/lexical_cast.hpp>
#include <boost/regex/icu.hpp>

#include <gtest/gtest.h>

#include <random>

namespace {

// Characters that matter to the parsers, and some that should not.
const kachar kAlphabet[] = {
    u'0',      u'1',      u'2',      u'3',      u'5',      u'9',      u'0',      u'4',
    u'6',      u'7',      u':',      u':',      u'.',      u',',      u'-',      u'/',
    u'#',      u'(',      u')',      u'[',      u']',      u' ',      u'\n',     u'+',
    u'\\',     u'H',      u'M',      u'S',      u'm',      u'f',      u'a',      u'_',
    u'\u2011', u'\u2029', u'\uF475', u'\u0661', u'\u00E9', u'\u3000', u'$',      u'{',
    u'*',      u'?',      u'|',      u'^',      u'<',      u'\'',     u'\xD83D', u'\xDE00',
    u'\xDC00', u'\xD800',
};

kastr randomText(std::mt19937& rng, size_t maxLength) {
    const size_t length = std::uniform_int_distribution<size_t>(0, maxLength)(rng);
    std::uniform_int_distribution<size_t> pick(0, std::size(kAlphabet) - 1);
    std::uniform_int_distribution<int> digitRun(0, 20);
    kastr text;
    while (text.size() < length) {
        if (digitRun(rng) == 0)
            text.append(std::uniform_int_distribution<size_t>(5, 40)(rng), u'8'); // long digit runs
        else
            text += kAlphabet[pick(rng)];
    }
    return text;
}

bool wellFormed(const kastr& text) {
    try {
        Converter::kastr2str(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TEST(RecognitionFuzzTest, RandomInputNeverBreaksTheParsers) {
    std::mt19937 rng(0x5eed);
    TimestampFormatDetector::Options small;
    small.maxScanLength = 64;
    const TimestampFormatDetector detectors[] = {TimestampFormatDetector(),
                                                 TimestampFormatDetector(small)};
    for (int round = 0; round < 10000; ++round) {
        const kastr text = randomText(rng, round % 10 == 0 ? 400 : 40);
        SCOPED_TRACE(::testing::Message() << "round " << round);

        for (const TimestampFormatDetector& d : detectors) {
            const auto r = d.detect(text);
            ASSERT_LE(r.consumed, text.size());
            ASSERT_LE(r.consumed, d.getOptions().maxScanLength);
            if (r.found) {
                ASSERT_GE(r.score, d.getOptions().minScore);
                ASSERT_FALSE(r.format.empty());
                ASSERT_GE(r.count, 1);
            }
        }

        const kastr guessed = Timestamp::findTimestampFormat(text.begin(), text.end());
        // Whatever the guess, its pattern compiles and is safe to search with.
        const kastr pattern = Timestamp::timeFormatToRegexStr(guessed.empty() ? text : guessed);
        ASSERT_NO_THROW({
            const boost::u32regex re =
                boost::make_u32regex(reinterpret_cast<const UChar*>(pattern.c_str()),
                                     boost::regex::perl | boost::regex::icase);
            boost::match_results<kastr::const_iterator> m;
            if (wellFormed(text))
                boost::u32regex_search(text.begin(), text.end(), m, re);
        });

        try {
            ASSERT_GE(Timestamp::stringToMillis(text), 0);
        } catch (const boost::bad_lexical_cast&) {
            // The documented answer to a digit run or a total that does not fit an int.
        }

        if (const auto millis = Timestamp::getIsoStringToMillis(text)) {
            ASSERT_GE(*millis, 0);
            bool clipped = false;
            if (*millis <= Timestamp::MAX_FILE_MILLIS) {
                ASSERT_EQ(
                    Timestamp::getIsoStringToMillis(Timestamp::getFileIsoString(*millis, clipped)),
                    millis);
            }
        }

        const wxString wide = Converter::kastr2wxstr(wellFormed(text) ? text : kastr());
        const Timestamp::FormatValidationResult v = Timestamp::validateFormat(wide);
        ASSERT_EQ(v.valid, v.reason == 0);
        ASSERT_EQ(v.token.empty(), v.reason != 3);
        if (const auto offset = TimeOffset::parse(wide)) {
            ASSERT_EQ(TimeOffset::parse(TimeOffset::toString(*offset)), offset);
        }
        Timestamp(round * 7919L).millisToString(wide);
    }
}
