/*
 * Drives a FeatureController through start-up conditions, later condition changes, direct enabling
 * and disabling, and test overrides, then compares the set of enabled features and the exact order
 * of notifications. startUp replays the application's sequence, enabledFeatures reads the
 * resulting state back, and Listener writes down what is announced in between. The tests compare
 * whole sequences, so a missing, extra or reordered notification fails. Where only later changes
 * matter, the listener is attached after startUp, which keeps the start-up notifications out of
 * its record.
 */
#include "prefs/FeatureController.h"

#include <gtest/gtest.h>

namespace {

using A = FeatureAction;
using F = FeatureId;
using C = FeatureCondition;
using Seen = std::vector<std::pair<FeatureAction, FeatureId>>;

// Subscriber that records each notification with the feature the controller names.
class Listener {
public:
    // The slots are bound to this object, so the destructor takes all three off again. It does so
    // through fc_, which means the controller must outlive the listener; the tests get this by
    // declaring the controller first.
    explicit Listener(FeatureController& fc) : fc_(fc) {
        held += fc.connectFeatureAction(A::FEATURE_DISABLED, &Listener::onDisabled, this);
        held += fc.connectFeatureAction(A::FEATURE_ENABLED, &Listener::onEnabled, this);
        held += fc.connectFeatureAction(A::FEATURE_AVAILABILITY_CHANGED, &Listener::onAvailability,
                                        this);
    }
    ~Listener() {
        fc_.disconnectFeatureAction(A::FEATURE_DISABLED, &Listener::onDisabled, this);
        fc_.disconnectFeatureAction(A::FEATURE_ENABLED, &Listener::onEnabled, this);
        fc_.disconnectFeatureAction(A::FEATURE_AVAILABILITY_CHANGED, &Listener::onAvailability,
                                    this);
    }
    // Hands over the record and leaves it empty, so each call covers only the notifications since
    // the call before.
    Seen take() { return std::exchange(seen, {}); }
    Seen seen;

private:
    // The feature is not taken from the slot data but asked of the sender while the slot runs.
    // Asking later would give the feature of whichever notification came last by then.
    SlotResult record(A action, FeatureActionSlotData data) {
        auto* sender = dynamic_cast<FeatureController*>(data.sender);
        if (!sender)
            return SlotResult::NEXT_SLOT;
        seen.emplace_back(action, sender->getLastUsedFeature());
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onDisabled(FeatureActionSlotData d) { return record(A::FEATURE_DISABLED, d); }
    SlotResult onEnabled(FeatureActionSlotData d) { return record(A::FEATURE_ENABLED, d); }
    SlotResult onAvailability(FeatureActionSlotData d) {
        return record(A::FEATURE_AVAILABILITY_CHANGED, d);
    }
    FeatureController& fc_;
    ScopedConnections held;
};

// The defaults describe a plain start: no command line switch, the AI preference on and a project
// without AI content. Test rows therefore name only the fields in which they differ.
struct Start {
    bool disableAI = false, disableRyn = false, disableFootSwitch = false, personHighlight = false;
    bool aiPreference = true;
    bool projectHasImpulses = false, projectHasDialogs = false;
};

// The start-up sequence of the application, as far as it touches the features.
void startUp(FeatureController& fc, const Start& s) {
    fc.setCommandLineConditions(s.disableAI, s.disableRyn, s.disableFootSwitch, s.personHighlight);
    fc.setReleaseConditions();
    fc.setFeatureCondition(F::AI_IMPULSE_CREATE, C::AI_PREFERENCE, s.aiPreference);
    fc.setFeatureCondition(F::AI_DIALOG_CREATE, C::AI_PREFERENCE, s.aiPreference);
    fc.finishStartup();
    // The read features follow the create features or the content of the project, so this must
    // come after the create conditions are set. With disableAI and projectHasImpulses,
    // AI_IMPULSE_CREATE is off, but false || true still gives AI_IMPULSE_READ its condition.
    fc.setFeatureCondition(F::AI_IMPULSE_READ, C::AI_CONTENT,
                           fc.isFeatureEnabled(F::AI_IMPULSE_CREATE) || s.projectHasImpulses);
    fc.setFeatureCondition(F::AI_DIALOG_READ, C::AI_CONTENT,
                           fc.isFeatureEnabled(F::AI_DIALOG_CREATE) || s.projectHasDialogs);
}

// Walks the ids 1 to 9 upwards, so expected lists must be in id order too. A feature numbered
// above 9 would go unnoticed until the bound is raised.
std::vector<F> enabledFeatures(const FeatureController& fc) {
    std::vector<F> out;
    for (int i = 1; i <= 9; ++i)
        if (fc.isFeatureEnabled(F(i)))
            out.push_back(F(i));
    return out;
}

TEST(FeatureController, DefaultStartEnablesTheReleasedFeatures) {
    FeatureController fc;
    // Attached before any condition is set, unlike in the table test below, because the silence
    // before finishStartup is part of what is checked.
    Listener l(fc);
    EXPECT_EQ(fc.getLastUsedFeature(), F::NO_FEATURE);
    fc.setCommandLineConditions(false, false, false, false);
    fc.setReleaseConditions();
    fc.setFeatureCondition(F::AI_IMPULSE_CREATE, C::AI_PREFERENCE, true);
    fc.setFeatureCondition(F::AI_DIALOG_CREATE, C::AI_PREFERENCE, true);
    EXPECT_TRUE(l.take().empty()); // nothing before the start-up has finished
    fc.finishStartup();
    // Each feature announces both of its actions before the next feature has its turn. The read
    // features are absent here because their AI_CONTENT condition has not been set yet.
    EXPECT_EQ(l.take(), (Seen{{A::FEATURE_ENABLED, F::AI_IMPULSE_CREATE},
                              {A::FEATURE_AVAILABILITY_CHANGED, F::AI_IMPULSE_CREATE},
                              {A::FEATURE_ENABLED, F::AI_DIALOG_CREATE},
                              {A::FEATURE_AVAILABILITY_CHANGED, F::AI_DIALOG_CREATE},
                              {A::FEATURE_ENABLED, F::ONLINE_SERVICE},
                              {A::FEATURE_AVAILABILITY_CHANGED, F::ONLINE_SERVICE},
                              {A::FEATURE_ENABLED, F::FOOT_SWITCH},
                              {A::FEATURE_AVAILABILITY_CHANGED, F::FOOT_SWITCH}}));
    // AI_CONTENT was the last condition the read features lacked. Once start-up is over, setting
    // it notifies at once, with no further call needed.
    fc.setFeatureCondition(F::AI_IMPULSE_READ, C::AI_CONTENT, true);
    fc.setFeatureCondition(F::AI_DIALOG_READ, C::AI_CONTENT, true);
    EXPECT_EQ(l.take(), (Seen{{A::FEATURE_ENABLED, F::AI_IMPULSE_READ},
                              {A::FEATURE_AVAILABILITY_CHANGED, F::AI_IMPULSE_READ},
                              {A::FEATURE_ENABLED, F::AI_DIALOG_READ},
                              {A::FEATURE_AVAILABILITY_CHANGED, F::AI_DIALOG_READ}}));
    EXPECT_EQ(enabledFeatures(fc),
              (std::vector<F>{F::AI_IMPULSE_CREATE, F::AI_IMPULSE_READ, F::AI_DIALOG_CREATE,
                              F::AI_DIALOG_READ, F::ONLINE_SERVICE, F::FOOT_SWITCH}));
    // enabledFeatures has just queried all nine ids, yet the last announced feature is still
    // named: a query does not count as use.
    EXPECT_EQ(fc.getLastUsedFeature(), F::AI_DIALOG_READ);
}

// The disabling switches take features away, while personHighlight adds one. With disableAI and a
// plain project all four AI features go, because both read conditions become false || false.
TEST(FeatureController, StartUpVariants) {
    struct Case {
        const char* name;
        Start start;
        std::vector<F> enabled;
    } cases[] = {
        {"disableAI, plain project", {.disableAI = true}, {F::ONLINE_SERVICE, F::FOOT_SWITCH}},
        {"disableAI, project with impulses",
         {.disableAI = true, .projectHasImpulses = true},
         {F::AI_IMPULSE_READ, F::ONLINE_SERVICE, F::FOOT_SWITCH}},
        {"disableAI, project with dialogs",
         {.disableAI = true, .projectHasDialogs = true},
         {F::AI_DIALOG_READ, F::ONLINE_SERVICE, F::FOOT_SWITCH}},
        {"AI preference off", {.aiPreference = false}, {F::ONLINE_SERVICE, F::FOOT_SWITCH}},
        {"disableRyn and disableFootSwitch",
         {.disableRyn = true, .disableFootSwitch = true},
         {F::AI_IMPULSE_CREATE, F::AI_IMPULSE_READ, F::AI_DIALOG_CREATE, F::AI_DIALOG_READ}},
        {"enablePersonHighlight",
         {.personHighlight = true},
         {F::AI_IMPULSE_CREATE, F::AI_IMPULSE_READ, F::AI_DIALOG_CREATE, F::AI_DIALOG_READ,
          F::ONLINE_SERVICE, F::FOOT_SWITCH, F::PERSON_HIGHLIGHT}},
    };
    // A fresh controller for each row keeps conditions set by one row from reaching the next.
    for (const Case& c : cases) {
        FeatureController fc;
        startUp(fc, c.start);
        EXPECT_EQ(enabledFeatures(fc), c.enabled) << c.name;
    }
}

// Separates two properties of a feature. The AI preference decides only whether it is enabled,
// while the command line condition also decides whether it is available, so only the latter adds
// FEATURE_AVAILABILITY_CHANGED.
TEST(FeatureController, ConditionChangesNotifyExactly) {
    struct Case {
        const char* name;
        std::function<void(FeatureController&)> change;
        Seen expected;
    } cases[] = {
        {"AI preference off: disabled, availability unchanged",
         [](FeatureController& fc) {
             // AI_CONTENT is not worked out again here, as startUp did it once. The read features
             // therefore stay as they were and add nothing to the expected sequence.
             fc.setFeatureCondition(F::AI_IMPULSE_CREATE, C::AI_PREFERENCE, false);
             fc.setFeatureCondition(F::AI_DIALOG_CREATE, C::AI_PREFERENCE, false);
             EXPECT_TRUE(fc.isAnyAICreateFeatureAvailable());
             EXPECT_FALSE(fc.isAnyAICreateFeatureEnabled());
         },
         {{A::FEATURE_DISABLED, F::AI_IMPULSE_CREATE}, {A::FEATURE_DISABLED, F::AI_DIALOG_CREATE}}},
        {"command line off: disabled, then availability",
         [](FeatureController& fc) {
             fc.setFeatureCondition(F::AI_IMPULSE_CREATE, C::COMMAND_LINE, false);
         },
         {{A::FEATURE_DISABLED, F::AI_IMPULSE_CREATE},
          {A::FEATURE_AVAILABILITY_CHANGED, F::AI_IMPULSE_CREATE}}},
        {"same state again: nothing",
         [](FeatureController& fc) {
             // Each call asks for a state that already holds after the default start:
             // ONLINE_SERVICE is released, PERSON_HIGHLIGHT has no switch and is off, and
             // FOOT_SWITCH is on.
             fc.setFeatureCondition(F::ONLINE_SERVICE, C::RELEASED, true);
             fc.setFeatureCondition(F::PERSON_HIGHLIGHT, C::COMMAND_LINE, false);
             fc.enableFeature(F::FOOT_SWITCH);
             fc.disableFeature(F::PERSON_HIGHLIGHT);
         },
         {}},
        {"condition the feature does not require: nothing",
         [](FeatureController& fc) {
             // startUp sets AI_CONTENT only for the read features, and ONLINE_SERVICE is enabled
             // without it. A condition outside a feature's own requirements must not move its
             // state.
             fc.setFeatureCondition(F::ONLINE_SERVICE, C::AI_CONTENT, false);
             fc.setFeatureCondition(F::PERSON_HIGHLIGHT, C::RELEASED, true);
         },
         {}},
        {"test override of diagnostic logging, twice, then conditions",
         [](FeatureController& fc) {
             // The first toggle turns the feature on and the second turns it off. Neither
             // announces a change of availability, and a condition that becomes true afterwards
             // does not turn it on again.
             fc.toggleTestOverride(F::DIAGNOSTIC_LOGGING);
             EXPECT_TRUE(fc.isFeatureEnabled(F::DIAGNOSTIC_LOGGING));
             fc.toggleTestOverride(F::DIAGNOSTIC_LOGGING);
             fc.setFeatureCondition(F::DIAGNOSTIC_LOGGING, C::RELEASED, true);
             EXPECT_FALSE(fc.isFeatureEnabled(F::DIAGNOSTIC_LOGGING));
         },
         {{A::FEATURE_ENABLED, F::DIAGNOSTIC_LOGGING},
          {A::FEATURE_DISABLED, F::DIAGNOSTIC_LOGGING}}},
        {"test override keeps an enabled feature off",
         [](FeatureController& fc) {
             // Without the override, withdrawing COMMAND_LINE and granting it again would announce
             // changes, as the command line row shows for the first half. Here only the toggle
             // itself is heard.
             fc.toggleTestOverride(F::ONLINE_SERVICE);
             fc.setFeatureCondition(F::ONLINE_SERVICE, C::COMMAND_LINE, false);
             fc.setFeatureCondition(F::ONLINE_SERVICE, C::COMMAND_LINE, true);
         },
         {{A::FEATURE_DISABLED, F::ONLINE_SERVICE}}},
    };
    for (const Case& c : cases) {
        FeatureController fc;
        startUp(fc, {});
        // Comes after startUp so that the record starts empty, and is destroyed before fc at the
        // end of each pass.
        Listener l(fc);
        c.change(fc);
        EXPECT_EQ(l.seen, c.expected) << c.name;
    }
}

TEST(FeatureController, LastUsedFeatureAndLookups) {
    FeatureController fc;
    EXPECT_FALSE(fc.isLastUsedAIFeature());
    // No start-up has run here, yet each toggle already updates the last used feature. The ids 1
    // to 5 count as AI features, so 5 gives true and 6 gives false.
    for (int i = 1; i <= 9; ++i) {
        fc.toggleTestOverride(F(i));
        EXPECT_EQ(fc.getLastUsedFeature(), F(i));
        EXPECT_EQ(fc.isLastUsedAIFeature(), i <= 5) << i;
    }
    // Ids outside 1 to 9 are rejected with an exception on reading and on writing, whether it is
    // the NO_FEATURE marker or a number such as 42.
    EXPECT_THROW(fc.getFeature(F::NO_FEATURE), std::out_of_range);
    EXPECT_THROW(fc.isFeatureEnabled(F(42)), std::out_of_range);
    EXPECT_THROW(fc.setFeatureCondition(F::NO_FEATURE, C::RELEASED, true), std::out_of_range);
    EXPECT_EQ(FeatureController::getInstance(), FeatureController::getInstance());
}

TEST(FeatureController, SlotsReadTheFeatureOfTheirNotification) {
    // A slot that changes another feature alters what later slots of the outer notification
    // read: the controller names the latest notification's feature.
    FeatureController fc;
    startUp(fc, {});
    struct Chain {
        FeatureController& fc;
        std::vector<F> seen;
        SlotResult first(FeatureActionSlotData) {
            // This condition also ends the recursion: disabling FOOT_SWITCH calls this slot again,
            // but by then the latest feature is FOOT_SWITCH and nothing more is changed.
            if (fc.getLastUsedFeature() == F::ONLINE_SERVICE)
                fc.disableFeature(F::FOOT_SWITCH);
            return SlotResult::NEXT_SLOT;
        }
        SlotResult second(FeatureActionSlotData) {
            seen.push_back(fc.getLastUsedFeature());
            return SlotResult::NEXT_SLOT;
        }
    } chain{fc, {}};
    ScopedConnections held;
    // The order of connecting matters: first must run before second for the nested change to
    // happen ahead of the outer reading.
    held += fc.connectFeatureAction(A::FEATURE_DISABLED, &Chain::first, &chain);
    held += fc.connectFeatureAction(A::FEATURE_DISABLED, &Chain::second, &chain);
    fc.disableFeature(F::ONLINE_SERVICE);
    // Disabling ONLINE_SERVICE runs first, which disables FOOT_SWITCH. That nested notification
    // reaches second, which records FOOT_SWITCH; then the outer one goes on to second, which reads
    // FOOT_SWITCH again. ONLINE_SERVICE is never recorded.
    EXPECT_EQ(chain.seen, (std::vector<F>{F::FOOT_SWITCH, F::FOOT_SWITCH}));
    fc.disconnectFeatureAction(A::FEATURE_DISABLED, &Chain::first, &chain);
    fc.disconnectFeatureAction(A::FEATURE_DISABLED, &Chain::second, &chain);
}

} // namespace
