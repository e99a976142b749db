/*
 * Checks how the quota, booking, address, agreement (AVV) and charge code records turn JSON into
 * members and members back into JSON. The first test feeds small JSON texts through the two read
 * helpers and pins what remains when keys are missing, mistyped or misplaced. The second
 * serializes filled and default records, queries the text with jq for key order and values, and
 * expects a std::logic_error from the records that cannot be written. Both tests go through tables
 * of lambdas, with a trace naming the entry that failed.
 */
#include "services/ryn/AddressDto.h"
#include "services/ryn/AvvDto.h"
#include "services/ryn/BookingsPageDto.h"
#include "services/ryn/QuotaDto.h"

#include "common/test_env.h"
#include "services/JsonQuery.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

/// The record read from a JSON text (anything jansson takes, or not JSON at all) into `record`.
template <class Record> Record& readInto(Record& record, const std::string& text) {
    // For text that is not JSON json_loads returns null, so deserializeJson must cope with a null
    // pointer; json_decref ignores null. The tree is released before the record is used, so a
    // record may not keep pointers into it.
    json_t* parsed = json_loads(text.c_str(), JSON_DECODE_ANY, nullptr);
    record.deserializeJson(parsed);
    json_decref(parsed);
    return record;
}

// Starts from a default record, so whatever the text does not set shows its default. Cases about
// reading over earlier content call readInto on their own record instead.
template <class Record> Record read(const std::string& text) {
    Record record;
    return readInto(record, text);
}

// Joined in the order in which AvvDto writes its keys, because it is compared with the unsorted
// key list as one string; moving a key here or in the writer breaks the match.
const char* const kAvvKeys = "version,valid,html,dataNature,dataSubjects,status,extendedStatus,"
                             "extendedStatusTitle,extendedStatusDetail,firstName,lastName,"
                             "street1,street2,zipCode,state,city,country,organization,"
                             "dateContract,technicalId,locale";

TEST(AccountOperationsRecordsTest, LenientReaders) {
    struct Case {
        const char* name;
        std::function<void()> check;
    };
    // The lambdas return void, as the ASSERT macros need. A failed ASSERT leaves only its own
    // lambda, and the loop goes on with the next case.
    const Case cases[] = {
        {"quota example",
         [] {
             // A numeric string counts as a number, so "120" gives 120. Text without digits gives
             // 0, and so does the real 2.5, which is not cut to 2.
             const auto q = read<QuotaDto>("{\"balance\": \"120\", \"absoluteBalance\": 300, "
                                           "\"totalUsage\": \"x\", \"pending\": 2.5}");
             EXPECT_EQ(q.balance, 120);
             EXPECT_EQ(q.absoluteBalance, 300);
             EXPECT_EQ(q.totalUsage, 0);
             EXPECT_EQ(q.pending, 0);
         }},
        {"quota compared by its numbers",
         [] {
             // Equality ignores balanceTxt: "0:05 h" and "5 min" with the same balance are equal,
             // while a pending of 1 against 0 makes them differ.
             auto a = read<QuotaDto>("{\"balance\":5,\"balanceTxt\":\"0:05 h\"}");
             const auto b = read<QuotaDto>("{\"balance\":5,\"balanceTxt\":\"5 min\"}");
             EXPECT_EQ(a, b);
             a.pending = 1;
             EXPECT_NE(a, b);
         }},
        {"quota not JSON",
         [] {
             const auto q = read<QuotaDto>("<html>");
             EXPECT_EQ(q, QuotaDto());
             EXPECT_EQ(q.balanceTxt, "");
         }},
        {"embedded arrays that are objects",
         [] {
             // A list is taken only from a JSON array. An object in its place, or an _embedded
             // that is itself an array, gives an empty list and no error.
             EXPECT_TRUE(
                 read<BookingsPageDto>("{\"_embedded\":{\"bookings\":{}}}").bookings.empty());
             EXPECT_TRUE(
                 read<AddressesDto>("{\"_embedded\":{\"addresses\":{}}}").addresses.empty());
             EXPECT_TRUE(read<AvvsDto>("{\"_embedded\":{\"advs\":{}}}").advs.empty());
             EXPECT_TRUE(read<BookingsPageDto>("{\"_embedded\":[]}").bookings.empty());
         }},
        {"embedded wins, top level as fallback",
         [] {
             // The two sources are not merged: one embedded address against two at top level gives
             // a size of 1.
             const auto both = read<AddressesDto>(
                 "{\"_embedded\":{\"addresses\":[{\"city\":\"A\"}]},\"addresses\":[{\"city\":"
                 "\"B\"},{}]}");
             ASSERT_EQ(both.addresses.size(), 1U);
             EXPECT_EQ(both.addresses[0].city, "A");
             // The embedded value 7 is no array, so the top-level list is used.
             const auto top =
                 read<AvvsDto>("{\"_embedded\":{\"advs\":7},\"advs\":[{\"technicalId\":\"t\"}],"
                               "\"advStatus\":\"requirements_missing\"}");
             ASSERT_EQ(top.advs.size(), 1U);
             EXPECT_EQ(top.advStatus, GlobalAvvStatusCode::REQUIREMENTS_MISSING);
             // An unrecognised status text becomes UNKNOWN without stopping the read; the title
             // beside it still arrives.
             const auto neither = read<AvvsDto>("{\"advStatus\":\"cancelled\","
                                                "\"extendedAdvStatusTitle\":\"T\"}");
             EXPECT_TRUE(neither.advs.empty());
             EXPECT_EQ(neither.advStatus, GlobalAvvStatusCode::UNKNOWN);
             EXPECT_EQ(neither.extendedAdvStatusTitle, "T");
         }},
        {"page info sizes",
         [] {
             // The two sizes follow different rules: the string "42" is accepted for pageSize but
             // gives 0 for totalSize, which needs a JSON integer.
             const auto info = read<PageInfoDto>("{\"totalSize\": \"42\", \"pageSize\": \"42\"}");
             EXPECT_EQ(info.totalSize, 0);
             EXPECT_EQ(info.pageSize, 42);
             // A null totalSize keeps the value from an earlier read, here 9, and a real integer
             // such as 11 replaces it.
             PageInfoDto earlier;
             earlier.totalSize = 9;
             EXPECT_EQ(readInto(earlier, "{\"totalSize\":null}").totalSize, 9);
             EXPECT_EQ(readInto(earlier, "{\"totalSize\":11}").totalSize, 11);
         }},
        {"page without page info",
         [] {
             BookingsPageDto page;
             // The page info sits under _pageInfo.bookings, not directly under _pageInfo. In the
             // bookings the string "-4" is read as -4 and an object as amount gives 0.
             readInto(page, "{\"_pageInfo\":{\"bookings\":{\"pageNumber\":3,\"hasNext\":true}},"
                            "\"_embedded\":{\"bookings\":[{\"amount\":\"-4\",\"_links\":{"
                            "\"self\":{\"href\":\"/b/1\"}}},{\"amount\":{}}]}}");
             ASSERT_EQ(page.bookings.size(), 2U);
             EXPECT_EQ(page.bookings[0].amount, -4);
             EXPECT_EQ(page.bookings[1].amount, 0);
             EXPECT_EQ(page.bookings[0].getSelf().value_or(""), "/b/1");
             // Links do not take part in equality, so a copy stripped of its link map still equals
             // the original.
             BookingDto unlinked = page.bookings[0];
             unlinked.setLinkMap({});
             EXPECT_EQ(unlinked, page.bookings[0]);
             EXPECT_NE(page.bookings[1], page.bookings[0]);
             EXPECT_EQ(page.pageInfo.pageNumber, 3);
             EXPECT_TRUE(page.pageInfo.hasNext);
             // Reading into a used page replaces both parts: the bookings are emptied, and the
             // missing _pageInfo resets page number 3 to the default.
             readInto(page, "{\"_embedded\":{\"bookings\":[]}}");
             EXPECT_TRUE(page.bookings.empty());
             EXPECT_EQ(page.pageInfo, PageInfoDto());
         }},
        {"agreement with fewer keys",
         [] {
             // Flags take only JSON booleans, so the string "true" leaves valid false, and the
             // number 5 is not turned into text for city.
             const auto avv = read<AvvDto>("{\"status\":\"valid\",\"valid\":\"true\",\"city\":5,"
                                           "\"technicalId\":\"a-1\"}");
             EXPECT_EQ(avv.status, AvvStatusCode::VALID);
             EXPECT_EQ(avv.extendedStatus, AvvStatusCode::UNKNOWN);
             EXPECT_FALSE(avv.valid);
             EXPECT_EQ(avv.city, "");
             EXPECT_EQ(avv.technicalId, "a-1");
             // Status names match by exact case, so "VALID" is as unknown as an empty text, a
             // number or null.
             for (const char* status : {"\"VALID\"", "\"unknown\"", "\"\"", "1", "null"})
                 EXPECT_EQ(read<AvvDto>(std::string("{\"status\":") + status + "}").status,
                           AvvStatusCode::UNKNOWN)
                     << status;
             EXPECT_EQ(read<AvvDto>("[1]").status, AvvStatusCode::UNKNOWN);
         }},
        {"agreement list read twice",
         [] {
             const std::string text =
                 "{\"_embedded\":{\"advs\":[{\"technicalId\":\"x\",\"_links\":{\"cancel\":{"
                 "\"href\":\"/c/1\"}}},{\"technicalId\":\"x\",\"version\":\"2\"}]}}";
             // Reading the same text twice must give 2 agreements, not 4, since a read replaces
             // the list.
             AvvsDto list;
             readInto(list, text);
             readInto(list, text);
             ASSERT_EQ(list.advs.size(), 2U);
             EXPECT_EQ(list.advs[0].getLinkMap().at("cancel"), "/c/1");
             // Both entries share the id "x". The empty version shows that the first one was
             // found, as the second carries "2". The lookup is case-sensitive.
             EXPECT_EQ(list.findByTechnicalId("x")->version, "");
             EXPECT_FALSE(list.findByTechnicalId("X").has_value());
             EXPECT_FALSE(AvvsDto().findByTechnicalId("x").has_value());
         }},
        {"wrong types everywhere",
         [] {
             const auto address =
                 read<AddressDto>("{\"street1\":1,\"street2\":[],\"zipCode\":null,\"city\":true}");
             EXPECT_EQ(address, AddressDto());
             // An empty text and a missing key cannot be told apart after reading.
             const auto blank = read<AddressDto>("{\"street1\":\"\"}");
             EXPECT_EQ(blank, read<AddressDto>("{}"));
             EXPECT_EQ(read<BookingDto>("{\"type\":1,\"amount\":\"x\"}"), BookingDto());
             EXPECT_EQ(read<IncomingAvvDto>("{\"dataNature\":7}").dataNature, "");
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.check();
    }
}

TEST(AccountOperationsRecordsTest, WrittenKeysAndRefusals) {
    katest::TempDir dir;
    IncomingAvvDto entries;
    entries.dataNature = "names";
    entries.dataSubjects = "clients";
    // keys_unsorted keeps the written order, whereas jq's plain keys would sort and hide a change
    // of order.
    EXPECT_EQ(katest::jqText(dir, entries.serialize(), "keys_unsorted | join(\",\")"),
              "dataNature,dataSubjects");
    EXPECT_EQ(katest::jqText(dir, entries.serialize(), ".dataSubjects"), "clients");

    AddressDto address;
    address.city = "Köln";
    // Here country comes before city, the reverse of the agreement's key order in kAvvKeys.
    EXPECT_EQ(katest::jqText(dir, address.serialize(), "keys_unsorted | join(\",\")"),
              "street1,street2,zipCode,state,country,city,organization");
    // Unset members are written as empty strings, not as null.
    EXPECT_EQ(katest::jqText(dir, AddressDto().serialize(), "[.[]] | map(. == \"\") | all"),
              "true");
    AddressesDto addresses;
    addresses.addresses = {address};
    EXPECT_EQ(katest::jqText(dir, addresses.serialize(), "._embedded.addresses[0].city"), "Köln");

    AvvDto avv;
    // The cast stores a number that is expected to be written as "unknown", the same text the
    // untouched extendedStatus gives. In the csv row jq quotes strings but leaves the boolean
    // bare.
    avv.status = static_cast<AvvStatusCode>(9);
    avv.valid = true;
    EXPECT_EQ(katest::jqText(dir, avv.serialize(), "keys_unsorted | join(\",\")"), kAvvKeys);
    EXPECT_EQ(katest::jqText(dir, avv.serialize(), "[.status, .extendedStatus, .valid] | @csv"),
              "\"unknown\",\"unknown\",true");
    AvvsDto list;
    EXPECT_EQ(katest::jqText(dir, list.serialize(), "._embedded.advs | length"), "0");
    EXPECT_EQ(katest::jqText(dir, list.serialize(), ".advStatus"), "unknown");
    EXPECT_EQ(AvvsDto::serializeGlobalAvvStatusCode(GlobalAvvStatusCode::REQUIREMENTS_MISSING),
              "requirements_missing");
    EXPECT_EQ(AvvsDto::parseGlobalAvvStatusCode("valid"), GlobalAvvStatusCode::VALID);

    // An empty charge code is still written as a string; a dropped or null key would give the type
    // "null".
    EXPECT_EQ(katest::jqText(dir, ChargeCodeDto("").serialize(), ".chargeCode | type"), "string");

    // These records are only read from answers. Each text must match the exception message
    // exactly, class name included.
    const std::pair<std::function<std::string()>, const char*> refusals[] = {
        {[] { return QuotaDto().serialize(); },
         "QuotaDto::serialize() is not supported (response-only DTO)"},
        {[] { return BookingDto().serialize(); },
         "BookingDto::serialize() is not supported (response-only DTO)"},
        {[] { return BookingsPageDto().serialize(); },
         "BookingsPageDto::serialize() is not supported (response-only DTO)"},
        {[] { return PageInfoDto().serialize(); },
         "PageInfoDto::serialize() is not supported (response-only DTO)"},
    };
    for (const auto& [write, text] : refusals) {
        SCOPED_TRACE(text);
        try {
            write();
            // Reached only when serialize() returns instead of throwing.
            ADD_FAILURE() << "written";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), text);
        }
    }
}

} // namespace
