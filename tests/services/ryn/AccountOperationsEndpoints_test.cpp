/*
 * Checks the clients for agreements, addresses, quota and bookings by running tables of cases
 * against the fake service. runRows() puts a baseline account back, clears faults and maintenance,
 * applies the row's own setup and compares the outcome, the presence of a value and the error. The
 * other tests go where a table does not reach: which link an action follows, what is sent when a
 * link is missing, when a guard stops an update, and how a query is written. They share the
 * baseline account, which must be stored in the fake again before a test relies on it.
 */
#include "services/ryn/AddressesClient.h"
#include "services/ryn/BookingsClient.h"
#include "services/ryn/QuotasClient.h"
#include "services/ryn/UsersAvvClient.h"

#include "RynTestSupport.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using rynt::errorBody;

// The guard is asked whether to stop, so false lets the operation continue.
const RequestGuard kAccountOperationsEndpointsGoOn([] { return false; });
const RequestGuard kAccountOperationsEndpointsStop([] { return true; });

/// What a test looks at in any endpoint result.
struct Seen {
    int outcome = -1;
    bool hasValue = false;
    std::optional<KaRestError> error;
};

// Reduces results of different types to one, so that a single table can hold them. The value
// itself is dropped and only its presence kept; tests that need its content call the client
// directly.
template <class Result> Seen seen(const Result& result) {
    return {static_cast<int>(result.outcome), result.value.has_value(), result.error};
}

/// One outcome of one operation: the fake's state (or a scripted answer where no state gives
/// the row), the call, and what it must return. `status` 0: no error.
struct Row {
    const char* name;
    // May be empty, in which case the row runs on the plain baseline.
    std::function<void()> setUp;
    std::function<Seen()> call;
    int outcome;
    bool hasValue;
    int status;
    // Compared only when status is not 0, and must then be a string, u"" if the answer names no
    // reason. nullptr belongs to rows without an error.
    const char16_t* reason;
};

// Creating an agreement needs an address on the account; the row without one gets 409 and KAE20.
kafake::Address completeAddress() {
    kafake::Address address;
    address.street1 = "Hauptstraße 1";
    address.zipCode = "10115";
    address.city = "Berlin";
    address.country = "DE";
    return address;
}

// Everything but the street is fixed, so an empty street is the only thing that can make the
// record invalid.
AddressDto addressRecord(const std::string& street) {
    AddressDto address;
    address.street1 = street;
    address.zipCode = "20095";
    address.city = "Hamburg";
    address.country = "DE";
    return address;
}

class AccountOperationsTest : public rynt::FakeServiceTest {
protected:
    // The base has to run first: it provides fake_ and the account that is copied here.
    void SetUp() override {
        FakeServiceTest::SetUp();
        // A copy. What is changed on it below reaches the fake only through addAccount(baseline_),
        // which runRows() does for each row and other tests do themselves.
        baseline_ = *fake_->account(rynt::kUserEmail);
        baseline_.address = completeAddress();
        kafake::Agreement agreement;
        agreement.technicalId = "avv-1";
        agreement.dataNature = "names";
        agreement.dataSubjects = "interviewees";
        baseline_.agreements = {agreement};
        // The index operator creates the voucher. FREE-60 is worth 60 minutes and can be redeemed,
        // while USED exists but is already spent.
        baseline_.vouchers["FREE-60"].minutes = 60;
        baseline_.vouchers["USED"].used = true;
        // Three bookings on three days. Sorted by date downwards, the voucher comes last, and a
        // lower bound of 7 March leaves the two jobs; the paging and filter checks count on this.
        baseline_.bookings = {{"VOUCHER", "2024-03-06T10:00:00", "Voucher A", "x", 60},
                              {"JOB", "2024-03-07T23:00:00", "Job 1", "x", -5},
                              {"JOB", "2024-03-08T08:00:00", "Job 2", "x", -7}};
    }

    /// Each row from the baseline account, without faults or maintenance.
    void runRows(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // Has to come before row.setUp, which edits the account stored in the fake; storing
            // the baseline afterwards would undo that.
            fake_->addAccount(baseline_);
            fake_->clearFaults();
            fake_->setMaintenance({});
            if (row.setUp)
                row.setUp();
            const Seen result = row.call();
            EXPECT_EQ(result.outcome, row.outcome);
            EXPECT_EQ(result.hasValue, row.hasValue);
            if (row.status == 0) {
                EXPECT_FALSE(result.error.has_value());
                // Rows without an error are done here, so their null reason is never compared.
                continue;
            }
            // Leaves runRows() and not the calling test: the remaining rows are skipped, but the
            // code after the table still runs.
            ASSERT_TRUE(result.error.has_value());
            EXPECT_EQ(result.error->getStatusCode(), row.status);
            EXPECT_EQ(result.error->getReasonStr(), row.reason);
        }
    }

    /// The first agreement of the account as the list answers it, with its links.
    AvvDto firstAgreement() const {
        const auto listed = UsersAvvClient().getAvvs(client(), kAccountOperationsEndpointsGoOn);
        EXPECT_EQ(listed.outcome, UserAvvsGetOutcome::OK);
        // If the list fails or is empty, the caller gets a record without links, which the
        // agreement client refuses for lack of a link instead of sending it.
        return listed.value && !listed.value->advs.empty() ? listed.value->advs.front() : AvvDto();
    }

    // The named link disappears from the answers of that route. The rule adds to those already set
    // and lasts until clearFaults().
    void dropLink(const std::string& route, const std::string& link) {
        kafake::FaultRule rule;
        rule.route = route;
        rule.fault.dropLink = link;
        fake_->addFault(rule);
    }

    void maintenance() {
        kafake::Maintenance down;
        down.global = true;
        fake_->setMaintenance(down);
    }

    unsigned served(const std::string& route) const {
        const auto counts = fake_->counters();
        const auto found = counts.find(route);
        // A route that was never asked for has no entry in the counters and counts as 0.
        return found == counts.end() ? 0 : found->second;
    }

    // Holds the state the rows start from; the tests read it but change only the fake's copy.
    kafake::Account baseline_;
};

TEST_F(AccountOperationsTest, AgreementOutcomes) {
    const UsersAvvClient avvs;
    IncomingAvvDto entries;
    entries.dataNature = "voices";
    entries.dataSubjects = "staff";
    // These calls take the guard as a parameter, so that the table can run them to the end and the
    // checks after it can stop them.
    const auto list = [&](const RequestGuard& g) { return seen(avvs.getAvvs(client(), g)); };
    const auto one = [&](const RequestGuard& g) {
        // firstAgreement() lists the agreements with a request of its own before the call under
        // test. Rows for a single agreement therefore script the agreement's routes and not advs,
        // or there would be no record to work with.
        return seen(avvs.getAvv(client(), firstAgreement(), g));
    };
    const auto html = [&](const RequestGuard& g) {
        return seen(avvs.getValidAvvHtml(client(), g));
    };
    const auto create = [&](const RequestGuard& g) {
        return seen(avvs.createAvv(client(), entries, g));
    };
    const auto cancel = [&](const RequestGuard& g) {
        return seen(avvs.cancelAvv(client(), firstAgreement(), g));
    };
    const auto resend = [&](const RequestGuard& g) {
        return seen(avvs.resendAvv(client(), firstAgreement(), g));
    };
    // Binds the guard that goes on and yields the call without parameters that a row needs. The
    // inner lambda holds a copy because it runs only later, in runRows().
    const auto go = [](auto call) {
        return [call] { return call(kAccountOperationsEndpointsGoOn); };
    };
    const auto scripted = [this](const char* route, int status, const std::string& body) {
        // Route, status and body are copied for the same reason: the fault is set when the row
        // runs, not when the table is built.
        return [=, this] { fault(route, status, body); };
    };
    const auto noAddress = [this] { account([](kafake::Account& a) { a.address.reset(); }); };
    const auto noTemplate = [this] {
        account([](kafake::Account& a) { a.agreementTemplate.clear(); });
    };
    const auto cancelled = [this] {
        // Index 0 exists because the baseline with its one agreement is stored just before this
        // runs.
        account([](kafake::Account& a) { a.agreements[0].status = "cancelled"; });
    };
    using L = UserAvvsGetOutcome;
    using G = UserAvvGetOutcome;
    using V = UserAvvGetValidOutcome;
    using C = UserAvvCreateOutcome;
    using X = UserAvvCancelOutcome;
    using R = UserAvvResendOutcome;
    // The status alone does not settle the outcome. On creating, 409 means REQUIREMENTS_MISSING
    // with KAE20 but CONFLICT with KAE21, and 503 means TEMPLATE_MISSING with KAE04 but
    // SERVICE_UNAVAILABLE with KAS01. On cancelling, 409 is ALREADY_CANCELLED only with KAE21. A
    // missing advs link reports the 200 of the last answer, while a missing agreement or template
    // is NOT_FOUND with no error. A successful resend carries no value.
    runRows({
        {"list", {}, go(list), int(L::OK), true, 0, nullptr},
        {"list refused", scripted("advs", 500, errorBody("KAE99")), go(list), int(L::FAILED), false,
         500, u"KAE99"},
        {"list without its link", [this] { dropLink("myuser", "advs"); }, go(list), int(L::FAILED),
         false, 200, u""},
        {"one", {}, go(one), int(G::OK), true, 0, nullptr},
        {"one gone", [this] { fault("agreement", 404, errorBody("KAE00")); }, go(one),
         int(G::NOT_FOUND), false, 0, nullptr},
        {"one refused", [this] { fault("agreement", 500, errorBody("KAE99")); }, go(one),
         int(G::FAILED), false, 500, u"KAE99"},
        {"template", {}, go(html), int(V::OK), true, 0, nullptr},
        {"no template", noTemplate, go(html), int(V::NOT_FOUND), false, 0, nullptr},
        {"template link missing", [this] { dropLink("documentAdvs", "valid"); }, go(html),
         int(V::NOT_FOUND), false, 0, nullptr},
        {"template refused", scripted("validAdv", 500, errorBody("KAE99")), go(html),
         int(V::FAILED), false, 500, u"KAE99"},
        {"create", {}, go(create), int(C::OK), true, 0, nullptr},
        {"create without address", noAddress, go(create), int(C::REQUIREMENTS_MISSING), false, 409,
         u"KAE20"},
        {"create without template", noTemplate, go(create), int(C::TEMPLATE_MISSING), false, 503,
         u"KAE04"},
        {"create conflict", scripted("advs", 409, errorBody("KAE21")), go(create), int(C::CONFLICT),
         false, 409, u"KAE21"},
        {"create in maintenance", [this] { maintenance(); }, go(create),
         int(C::SERVICE_UNAVAILABLE), false, 503, u"KAS01"},
        {"create bad request", scripted("advs", 400, errorBody("KAE18")), go(create),
         int(C::BAD_REQUEST), false, 400, u"KAE18"},
        {"create unprocessable", scripted("advs", 422, errorBody("KAE99")), go(create),
         int(C::FAILED), false, 422, u"KAE99"},
        {"create without its link", [this] { dropLink("myuser", "advs"); }, go(create),
         int(C::FAILED), false, 200, u""},
        {"cancel", {}, go(cancel), int(X::OK), true, 0, nullptr},
        {"cancel twice", cancelled, go(cancel), int(X::ALREADY_CANCELLED), false, 409, u"KAE21"},
        {"cancel bad request", scripted("agreementCancel", 400, errorBody("KAE18")), go(cancel),
         int(X::BAD_REQUEST), false, 400, u"KAE18"},
        {"cancel conflict", scripted("agreementCancel", 409, errorBody("KAE99")), go(cancel),
         int(X::FAILED), false, 409, u"KAE99"},
        {"resend", {}, go(resend), int(R::OK), false, 0, nullptr},
        {"resend bad request", scripted("agreementResend", 400, errorBody("KAE18")), go(resend),
         int(R::BAD_REQUEST), false, 400, u"KAE18"},
        {"resend refused", scripted("agreementResend", 500, errorBody("KAE99")), go(resend),
         int(R::FAILED), false, 500, u"KAE99"},
    });
    // Each row stores the baseline anew, so this sees the state after the last row only: a resend
    // refused with 500 must not count.
    EXPECT_EQ(fake_->account(rynt::kUserEmail)->agreements[0].resent, 0U);

    // A stopped login sends nothing.
    const std::pair<std::function<Seen(const RequestGuard&)>, int> aborted[] = {
        {list, 1}, {html, 2}, {create, 6}};
    // The numbers are the aborted outcomes of three different enums. Only calls that send nothing
    // on their own fit this loop.
    for (const auto& [call, outcome] : aborted) {
        fake_->clearRecorder();
        const Seen result = call(kAccountOperationsEndpointsStop);
        EXPECT_EQ(result.outcome, outcome);
        // Being stopped is neither success nor failure, so there is no value and no error.
        EXPECT_FALSE(result.hasValue || result.error);
        EXPECT_TRUE(fake_->requests().empty());
    }
    // Read before the recorder is cleared. The lambdas for one agreement would fetch the list
    // themselves and leave requests behind, so the three calls below go to the client directly.
    const AvvDto agreement = firstAgreement();
    fake_->clearRecorder();
    EXPECT_EQ(int(avvs.getAvv(client(), agreement, kAccountOperationsEndpointsStop).outcome), 2);
    EXPECT_EQ(int(avvs.cancelAvv(client(), agreement, kAccountOperationsEndpointsStop).outcome), 3);
    EXPECT_EQ(int(avvs.resendAvv(client(), agreement, kAccountOperationsEndpointsStop).outcome), 2);
    EXPECT_TRUE(fake_->requests().empty());
    EXPECT_THROW(avvs.getAvvs(client(), RequestGuard(nullptr)), std::bad_function_call);

    EXPECT_TRUE(
        UsersAvvClient::isRequirementsMissingAvvError(KaRestError(409, errorBody("KAE20"))));
    // The code must match as a whole: KAE200 merely begins with KAE20.
    EXPECT_FALSE(
        UsersAvvClient::isRequirementsMissingAvvError(KaRestError(409, errorBody("KAE200"))));
    // The comparison is case-sensitive as well.
    EXPECT_FALSE(
        UsersAvvClient::isRequirementsMissingAvvError(KaRestError(409, errorBody("kae20"))));
    EXPECT_TRUE(UsersAvvClient::isTemplateMissingAvvError(KaRestError(503, errorBody("KAE04"))));
    EXPECT_TRUE(UsersAvvClient::isAlreadyCancelledAvvError(KaRestError(409, errorBody("KAE21"))));
}

TEST_F(AccountOperationsTest, AgreementActionsFollowTheRecordsLinks) {
    // This test does not use runRows(), so it stores the baseline with its agreement itself.
    fake_->addAccount(baseline_);
    const UsersAvvClient avvs;
    const AvvDto listed = firstAgreement();
    ASSERT_TRUE(listed.getSelf().has_value());
    ASSERT_EQ(listed.getLinkMap().count("cancel"), 1U);
    const std::string self = *listed.getSelf();
    // Walks back from the newest request to the last POST, since navigation adds GETs around it.
    // An empty string means no POST was sent.
    const auto lastPost = [this] {
        const auto requests = fake_->requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->method == "POST")
                return it->path;
        return std::string();
    };
    const auto pathOf = [](const std::string& url) {
        const auto scheme = url.find("://");
        return scheme == std::string::npos ? url : url.substr(url.find('/', scheme + 3));
    };

    // Only "self": the action is appended to it.
    AvvDto selfOnly = listed;
    // The extra link shows that an unrelated one is not taken for the action.
    selfOnly.setLinkMap({{"self", self}, {"other", self + "/other"}});
    avvs.cancelAvv(client(), selfOnly, kAccountOperationsEndpointsGoOn);
    EXPECT_EQ(lastPost(), pathOf(self) + "/cancel");
    avvs.resendAvv(client(), selfOnly, kAccountOperationsEndpointsGoOn);
    EXPECT_EQ(lastPost(), pathOf(self) + "/resend");

    // The action's own link exactly.
    EXPECT_EQ(avvs.resendAvv(client(), listed, kAccountOperationsEndpointsGoOn).outcome,
              UserAvvResendOutcome::OK);
    EXPECT_EQ(lastPost(), pathOf(listed.getLinkMap().at("resend")));
    // One and not two: the earlier resend to the path built from self did not count for the
    // agreement, only the one to the listed link did.
    EXPECT_EQ(fake_->account(rynt::kUserEmail)->agreements[0].resent, 1U);
    const auto cancelledNow = avvs.cancelAvv(client(), listed, kAccountOperationsEndpointsGoOn);
    // Resend comes before cancel because cancelling changes the state of the agreement. OK also
    // shows that the cancel by the built path left it active.
    ASSERT_EQ(cancelledNow.outcome, UserAvvCancelOutcome::OK);
    EXPECT_EQ(lastPost(), pathOf(listed.getLinkMap().at("cancel")));
    EXPECT_EQ(cancelledNow.value->status, AvvStatusCode::CANCELLED);

    // Neither: refused here, nothing sent.
    AvvDto noLinks = listed;
    // A link for another action does not help: with resend alone there is neither a cancel link
    // nor a self to build one from.
    noLinks.setLinkMap({{"resend", self + "/r"}});
    // Drops the requests of the steps above, so that the check at the end covers only the three
    // refused calls.
    fake_->clearRecorder();
    const auto cancel = avvs.cancelAvv(client(), noLinks, kAccountOperationsEndpointsGoOn);
    EXPECT_EQ(cancel.outcome, UserAvvCancelOutcome::BAD_REQUEST);
    ASSERT_TRUE(cancel.error.has_value());
    // The 400 is made by the client. Its body is plain text and not JSON, so the reason stays
    // empty.
    EXPECT_EQ(cancel.error->getStatusCode(), 400);
    EXPECT_EQ(cancel.error->getResponseBody(), "Missing cancel and self link");
    EXPECT_EQ(cancel.error->getReasonStr(), u"");
    // The mirrored case for resend. It serves the read below as well, which needs self and cannot
    // use the cancel link.
    noLinks.setLinkMap({{"cancel", self + "/c"}});
    const auto resend = avvs.resendAvv(client(), noLinks, kAccountOperationsEndpointsGoOn);
    EXPECT_EQ(resend.outcome, UserAvvResendOutcome::BAD_REQUEST);
    ASSERT_TRUE(resend.error.has_value());
    EXPECT_EQ(resend.error->getResponseBody(), "Missing resend and self link");
    const auto get = avvs.getAvv(client(), noLinks, kAccountOperationsEndpointsGoOn);
    // Reading reports the same local 400 as FAILED, where cancel and resend say BAD_REQUEST.
    EXPECT_EQ(get.outcome, UserAvvGetOutcome::FAILED);
    ASSERT_TRUE(get.error.has_value());
    EXPECT_EQ(get.error->getStatusCode(), 400);
    EXPECT_EQ(get.error->getResponseBody(), "Missing self link");
    EXPECT_TRUE(fake_->requests().empty());
}

TEST_F(AccountOperationsTest, AddressOutcomes) {
    const AddressesClient addresses;
    const auto get = [&] {
        return seen(addresses.getAddress(client(), kAccountOperationsEndpointsGoOn));
    };
    // Returns a call for later use. The address is captured by value because the parameter is only
    // a reference and the row runs after this lambda has returned.
    const auto create = [&](const AddressDto& a) {
        return [&, a] {
            return seen(addresses.createAddress(client(), a, kAccountOperationsEndpointsGoOn));
        };
    };
    const auto update = [&](const AddressDto& a) {
        return [&, a] {
            return seen(addresses.updateAddress(client(), a, kAccountOperationsEndpointsGoOn));
        };
    };
    const AddressDto good = addressRecord("Neuer Wall 2");
    const AddressDto invalid = addressRecord("");
    // The baseline has an address, so rows that create one must remove it first or they would get
    // the conflict.
    const auto none = [this] { account([](kafake::Account& a) { a.address.reset(); }); };
    // A collection that is there but has no entries must read like a missing address.
    const auto emptyCollection = [this] {
        fault("addresses", 200, "{\"_embedded\":{\"addresses\":[]}}");
    };
    using G = AddressGetOutcome;
    using C = AddressCreateOutcome;
    using U = AddressUpdateOutcome;
    // An update first reads the collection, route addresses, to find the record's self link and
    // then writes to it, route address; the faults are placed accordingly. No address, no self
    // link or a 404 on the write all give NOT_FOUND without an error. A 400 is VALIDATION_FAILED
    // with KAE19 and BAD_REQUEST with KAE18.
    runRows({
        {"get", {}, get, int(G::OK), true, 0, nullptr},
        {"get none", none, get, int(G::NOT_FOUND), false, 0, nullptr},
        {"get empty collection", emptyCollection, get, int(G::NOT_FOUND), false, 0, nullptr},
        {"get refused", [this] { fault("addresses", 500, errorBody("KAE99")); }, get,
         int(G::FAILED), false, 500, u"KAE99"},
        {"create", none, create(good), int(C::OK), true, 0, nullptr},
        {"create invalid", none, create(invalid), int(C::VALIDATION_FAILED), false, 400, u"KAE19"},
        {"create when one exists", {}, create(good), int(C::CONFLICT), false, 409, u"KAE00"},
        {"create bad request", [this] { fault("addresses", 400, errorBody("KAE18")); },
         create(good), int(C::BAD_REQUEST), false, 400, u"KAE18"},
        {"create refused", [this] { fault("addresses", 500, errorBody("KAE99")); }, create(good),
         int(C::FAILED), false, 500, u"KAE99"},
        {"update", {}, update(good), int(U::OK), true, 0, nullptr},
        {"update none", none, update(good), int(U::NOT_FOUND), false, 0, nullptr},
        {"update without self",
         [this] {
             // The entry has no links, so there is nowhere to send the update.
             fault("addresses", 200, "{\"_embedded\":{\"addresses\":[{\"street1\":\"x\"}]}}");
         },
         update(good), int(U::NOT_FOUND), false, 0, nullptr},
        {"update gone", [this] { fault("address", 404, errorBody("KAE00")); }, update(good),
         int(U::NOT_FOUND), false, 0, nullptr},
        {"update invalid", {}, update(invalid), int(U::VALIDATION_FAILED), false, 400, u"KAE19"},
        {"update bad request", [this] { fault("address", 400, errorBody("KAE18")); }, update(good),
         int(U::BAD_REQUEST), false, 400, u"KAE18"},
        {"update refused", [this] { fault("address", 500, errorBody("KAE99")); }, update(good),
         int(U::FAILED), false, 500, u"KAE99"},
    });

    fake_->addAccount(baseline_);
    // The last row left a scripted 500 on the address route, which would otherwise answer the
    // update below.
    fake_->clearFaults();
    const auto stored = addresses.updateAddress(client(), good, kAccountOperationsEndpointsGoOn);
    ASSERT_EQ(stored.outcome, AddressUpdateOutcome::OK);
    EXPECT_EQ(*stored.value, good);
    EXPECT_EQ(fake_->account(rynt::kUserEmail)->address->street1, "Neuer Wall 2");
    const auto read = addresses.getAddress(client(), kAccountOperationsEndpointsGoOn);
    ASSERT_EQ(read.outcome, AddressGetOutcome::OK);
    // The record read back has a self link that good was never given, so equality of addresses
    // does not look at links.
    EXPECT_EQ(*read.value, good);
    EXPECT_TRUE(read.value->getSelf().has_value());

    fake_->clearRecorder();
    // The aborted outcome is 2 for reading and 4 for creating and updating.
    EXPECT_EQ(int(addresses.getAddress(client(), kAccountOperationsEndpointsStop).outcome), 2);
    EXPECT_EQ(int(addresses.createAddress(client(), good, kAccountOperationsEndpointsStop).outcome),
              4);
    EXPECT_EQ(int(addresses.updateAddress(client(), good, kAccountOperationsEndpointsStop).outcome),
              4);
    EXPECT_TRUE(fake_->requests().empty());
}

TEST_F(AccountOperationsTest, AddressUpdateStoppedAfterTheReadSendsNoPut) {
    fake_->addAccount(baseline_);
    int asked = 0;
    // Says no to stopping once and yes from then on, so the read runs and the write does not.
    const RequestGuard later([&asked] { return ++asked > 1; });
    const auto result = AddressesClient().updateAddress(client(), addressRecord("x"), later);
    EXPECT_EQ(result.outcome, AddressUpdateOutcome::ABORTED);
    EXPECT_FALSE(result.value || result.error);
    // Two questions for three GETs: the guard is asked before the navigation and before the write,
    // not before every request.
    EXPECT_EQ(asked, 2);
    std::vector<std::string> seenRequests;
    for (const auto& request : fake_->requests())
        seenRequests.push_back(request.method + " " + request.route);
    // The whole way is listed in order: it ends with the read that yields the self link, and no
    // PUT follows.
    EXPECT_EQ(seenRequests, (std::vector<std::string>{"GET root", "GET myuser", "GET addresses"}));
    EXPECT_EQ(fake_->account(rynt::kUserEmail)->address->street1, "Hauptstraße 1");
}

TEST_F(AccountOperationsTest, QuotaAndVoucherOutcomes) {
    const QuotasClient quotas;
    const auto get = [&] { return seen(quotas.getQuota(client())); };
    // Only the pointer is copied into the returned call, which is enough because the codes are
    // string literals.
    const auto redeem = [&](const char* code) {
        return [&, code] { return seen(quotas.tryRedeemVoucher(client(), ChargeCodeDto(code))); };
    };
    using Q = QuotaGetOutcome;
    using R = QuotaRedeemOutcome;
    // Redeeming is sorted by the reason in the answer. KAE15 asks for the terms to be confirmed
    // again, whether it comes with 403 or 409. KAE23 and KAE24 are ADD_QUOTA_FAILED, while KAE21
    // with the same status 400 is FAILED. An answer that is not JSON has no reason and is FAILED
    // too. Success carries no value, so the new balance has to be read separately.
    runRows({
        {"quota", {}, get, int(Q::OK), true, 0, nullptr},
        {"quota in maintenance", [this] { maintenance(); }, get, int(Q::FAILED), false, 503,
         u"KAS01"},
        {"redeem", {}, redeem("FREE-60"), int(R::OK), false, 0, nullptr},
        {"redeem with outdated terms",
         [this] { account([](kafake::Account& a) { a.terms = kafake::Terms::Outdated; }); },
         redeem("FREE-60"), int(R::AGB_RECONFIRMATION_REQUIRED), false, 403, u"KAE15"},
        {"redeem refused for the terms", [this] { fault("voucher", 409, errorBody("KAE15")); },
         redeem("FREE-60"), int(R::AGB_RECONFIRMATION_REQUIRED), false, 409, u"KAE15"},
        {"redeem a used voucher",
         {},
         redeem("USED"),
         int(R::ADD_QUOTA_FAILED),
         false,
         400,
         u"KAE24"},
        {"redeem an unknown voucher",
         {},
         redeem("NONE"),
         int(R::ADD_QUOTA_FAILED),
         false,
         400,
         u"KAE23"},
        {"redeem refused otherwise", [this] { fault("voucher", 400, errorBody("KAE21")); },
         redeem("FREE-60"), int(R::FAILED), false, 400, u"KAE21"},
        {"redeem answered without JSON", [this] { fault("voucher", 503, "Service down"); },
         redeem("FREE-60"), int(R::FAILED), false, 503, u""},
    });

    // Storing the baseline again makes FREE-60 redeemable once more, whatever the rows did with
    // it.
    fake_->addAccount(baseline_);
    fake_->clearFaults();
    const auto before = quotas.getQuota(client());
    ASSERT_EQ(before.outcome, QuotaGetOutcome::OK);
    EXPECT_EQ(before.value->balance, 600);
    EXPECT_FALSE(before.value->balanceTxt.empty());
    ASSERT_EQ(quotas.tryRedeemVoucher(client(), ChargeCodeDto("FREE-60")).outcome,
              QuotaRedeemOutcome::OK);
    const auto after = quotas.getQuota(client());
    // The 600 from before plus the 60 minutes of the voucher.
    EXPECT_EQ(after.value->balance, 660);
    EXPECT_NE(*after.value, *before.value);
    EXPECT_EQ(requestsOf("voucher").back().body, "{\"chargeCode\": \"FREE-60\"}");

    // KAE26 belongs to the reasons for a failed top-up and KAE27 no longer does, so this pair
    // marks the edge of the accepted codes.
    EXPECT_TRUE(QuotasClient::isAddQuotaFailedReason(KaRestError(400, errorBody("KAE26"))));
    EXPECT_FALSE(QuotasClient::isAddQuotaFailedReason(KaRestError(400, errorBody("KAE27"))));
    // With an empty body there is no reason to compare, and the status 409 alone is not enough.
    EXPECT_FALSE(QuotasClient::isAgbReconfirmationRequiredReason(KaRestError(409, "")));
}

TEST_F(AccountOperationsTest, MissingLinksSendNothingAndReportNoSuccess) {
    fake_->addAccount(baseline_);
    // Expects the error the client makes itself, with status -1, and the name of the missing link
    // in its title. A failed ASSERT_TRUE leaves this lambda only.
    const auto expectLocalError = [](const std::optional<KaRestError>& error, const char* link) {
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->getStatusCode(), -1);
        EXPECT_EQ(error->getReasonStr(), u"KACE00");
        EXPECT_NE(error->getTitle().find(Converter::str2kastr(link)), kastr::npos);
    };

    // Here the quota is still read, and only the way on from it to the voucher is missing.
    dropLink("quota", "voucher");
    const auto redeemed = QuotasClient().tryRedeemVoucher(client(), ChargeCodeDto("FREE-60"));
    EXPECT_EQ(redeemed.outcome, QuotaRedeemOutcome::FAILED);
    expectLocalError(redeemed.error, "voucher");
    EXPECT_EQ(served("voucher"), 0U);
    // The balance is checked in the fake itself, so a redemption by some other way would show.
    EXPECT_EQ(fake_->account(rynt::kUserEmail)->quota.balance, 600);
    fake_->clearFaults();
    // The step above read the quota to look for the voucher link. Without clearing, that request
    // would be counted in the check for quota below.
    fake_->clearRecorder();

    dropLink("myuser", "quota");
    const auto quota = QuotasClient().getQuota(client());
    EXPECT_EQ(quota.outcome, QuotaGetOutcome::FAILED);
    expectLocalError(quota.error, "quota");
    EXPECT_EQ(served("quota"), 0U);
    fake_->clearFaults();

    // One rule serves all three address calls, as it stays in force until cleared.
    dropLink("myuser", "addresses");
    const AddressesClient addresses;
    const AddressDto address = addressRecord("Neuer Wall 2");
    const auto got = addresses.getAddress(client(), kAccountOperationsEndpointsGoOn);
    EXPECT_EQ(got.outcome, AddressGetOutcome::FAILED);
    expectLocalError(got.error, "addresses");
    const auto updated =
        addresses.updateAddress(client(), address, kAccountOperationsEndpointsGoOn);
    EXPECT_EQ(updated.outcome, AddressUpdateOutcome::FAILED);
    expectLocalError(updated.error, "addresses");
    // Without a stored address a creation could succeed, so the check that none exists afterwards
    // means something.
    account([](kafake::Account& a) { a.address.reset(); });
    const auto created =
        addresses.createAddress(client(), address, kAccountOperationsEndpointsGoOn);
    EXPECT_EQ(created.outcome, AddressCreateOutcome::FAILED);
    expectLocalError(created.error, "addresses");
    // The counts are unsigned, so a sum of 0 means that neither the collection nor the single
    // address was asked for.
    EXPECT_EQ(served("addresses") + served("address"), 0U);
    EXPECT_FALSE(fake_->account(rynt::kUserEmail)->address.has_value());
    fake_->clearFaults();

    dropLink("myuser", "bookings");
    const auto page = BookingsClient().getBookings(client(), BookingsQuery());
    EXPECT_EQ(page.outcome, BookingsGetOutcome::FAILED);
    EXPECT_FALSE(page.value.has_value());
    expectLocalError(page.error, "bookings");
    EXPECT_EQ(served("bookings"), 0U);
    fake_->clearFaults();

    // A link missing earlier on the way is the one named.
    dropLink("root", "myuser");
    const auto early = BookingsClient().getBookings(client(), BookingsQuery());
    // The error names myuser although bookings were requested: the search ends at the first link
    // it cannot find.
    expectLocalError(early.error, "myuser");
}

/// Sets TZ for its lifetime.
class TimeZone {
public:
    // The old value is copied into a string before setenv, since the pointer from getenv need not
    // stay valid after it. tzset makes the C library take over the new zone.
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            saved_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Restores the former value, or removes TZ if there was none: an empty TZ is not the same as
    // an unset one.
    ~TimeZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at all.
    std::optional<std::string> saved_;
};

TEST_F(AccountOperationsTest, BookingsPageAndQuery) {
    fake_->addAccount(baseline_);
    const BookingsClient bookings;
    BookingsQuery query;
    // Three bookings at two per page: sorted downwards by date, page 1 holds the two jobs and page
    // 2 the voucher alone.
    query.page = 2;
    query.pageSize = 2;
    query.sortField = "bookingDate";
    query.sortOrder = "DESC";
    const auto page = bookings.getBookings(client(), query);
    ASSERT_EQ(page.outcome, BookingsGetOutcome::OK);
    EXPECT_EQ(requestsOf("bookings").back().rawQuery,
              "page=2&pageSize=2&sortField=bookingDate&sortOrder=DESC");
    ASSERT_EQ(page.value->bookings.size(), 1U);
    EXPECT_EQ(page.value->bookings[0].text, "Voucher A");
    EXPECT_EQ(page.value->bookings[0].amount, 60);
    // Worked out for page 2: it starts at booking 3, after the 2 of page 1, and ends there too.
    // pageSize is the 1 booking actually on the page, configuredPageSize the 2 asked for, and 3
    // bookings at 2 each make 2 pages, so there is no next one.
    PageInfoDto expected;
    expected.pageStart = 3;
    expected.pageEnd = 3;
    expected.totalSize = 3;
    expected.pageNumber = 2;
    expected.pageSize = 1;
    expected.configuredPageSize = 2;
    expected.maxPageNumber = 2;
    expected.hasNext = false;
    EXPECT_EQ(page.value->pageInfo, expected);

    query.pageSize = 20;
    bookings.getBookings(client(), query);
    EXPECT_EQ(requestsOf("bookings").back().rawQuery,
              "page=2&pageSize=20&sortField=bookingDate&sortOrder=DESC");

    // The day of the bound is the UTC day, whatever the machine's zone.
    for (const char* zone : {"UTC", "Asia/Tokyo"}) {
        SCOPED_TRACE(zone);
        // Lives for one round of the loop, so the former zone is back before the next one is set.
        const TimeZone tz(zone);
        BookingsQuery dated;
        // In Tokyo, nine hours ahead, this moment is already 08:30 on 8 March. A conversion to
        // local time would give 2024-03-08 and fail the second round.
        dated.bookingDateFrom = Poco::DateTime(2024, 3, 7, 23, 30);
        EXPECT_EQ(dated.toQueryParams(),
                  (std::map<std::string, std::string>{{"bookingDate>=", "2024-03-07"}}));
        const auto filtered = bookings.getBookings(client(), dated);
        // The comparison is part of the parameter name. The name bookingDate>= joined to its value
        // by the usual equals sign gives the doubled one.
        EXPECT_EQ(requestsOf("bookings").back().rawQuery, "bookingDate>==2024-03-07");
        ASSERT_EQ(filtered.outcome, BookingsGetOutcome::OK);
        // Only the day counts: the booking at 23:00 on 7 March is earlier than the 23:30 of the
        // bound and is still included. The voucher of 6 March is not.
        EXPECT_EQ(filtered.value->bookings.size(), 2U);
    }

    BookingsQuery empty;
    // An empty sort field is left out just like one that was never set, so no parameter without a
    // value is sent.
    empty.sortField = "";
    EXPECT_TRUE(empty.toQueryParams().empty());
    bookings.getBookings(client(), empty);
    EXPECT_EQ(requestsOf("bookings").back().rawQuery, "");
    BookingsQuery negative;
    // The query does no range check: -1 is passed on as it stands, and judging it is left to the
    // service.
    negative.page = -1;
    negative.bookingDateTo = Poco::DateTime(2024, 1, 2);
    EXPECT_EQ(negative.toQueryParams(), (std::map<std::string, std::string>{
                                            {"bookingDate<=", "2024-01-02"}, {"page", "-1"}}));

    fault("bookings", 500, errorBody("KAE99"));
    const auto refused = bookings.getBookings(client(), query);
    EXPECT_EQ(refused.outcome, BookingsGetOutcome::FAILED);
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_EQ(refused.error->getStatusCode(), 500);
    // The scripted 500 has to go before the next answer for the same route is set.
    fake_->clearFaults();
    fault("bookings", 200, "not json");
    const auto notJson = bookings.getBookings(client(), query);
    // With status 200 a body that is not JSON still counts as OK and gives an empty page with
    // default page data. Callers cannot tell it from an account without bookings by the outcome.
    ASSERT_EQ(notJson.outcome, BookingsGetOutcome::OK);
    EXPECT_TRUE(notJson.value->bookings.empty());
    EXPECT_EQ(notJson.value->pageInfo, PageInfoDto());
}

} // namespace
