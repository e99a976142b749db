#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

/// The capabilities that can be present or absent at run time.
enum class FeatureId : std::uint8_t {
    NO_FEATURE = 0,
    AI_IMPULSE_CREATE = 1,
    AI_IMPULSE_READ = 2,
    AI_DIALOG_CREATE = 3,
    AI_DIALOG_READ = 4,
    AI_COMMENT_IMPULSE = 5,
    ONLINE_SERVICE = 6,
    FOOT_SWITCH = 7,
    PERSON_HIGHLIGHT = 8,
    DIAGNOSTIC_LOGGING = 9,
};

/// The conditions a feature may require; TEST_OVERRIDE is never required but, once set, alone
/// decides the feature.
enum class FeatureCondition : std::uint8_t {
    STARTUP_FINISHED,
    RELEASED,
    COMMAND_LINE,
    AI_CONTENT,
    TEST_OVERRIDE,
    AI_PREFERENCE,
};

KA_SIGNAL_HUB(FeatureAction);

/// One feature: enabled exactly when all its required conditions hold (or as a test override
/// says). Every feature requires STARTUP_FINISHED.
class Feature {
public:
    explicit Feature(FeatureId id);
    virtual ~Feature() = default;

    /// Adds a required condition (state false, also when it was required already); returns
    /// the feature, so requirements can be chained.
    Feature* requiresCondition(FeatureCondition condition);
    /// Stores the state of a required condition; other conditions are ignored.
    void setCondition(FeatureCondition condition, bool state);
    /// Stores the test override, which from then on decides every evaluation.
    void setTestOverride(bool state);
    /// The override when there is one; else whether every required condition holds, leaving
    /// out `leaveOut` when given.
    virtual bool evaluateConditions(std::optional<FeatureCondition> leaveOut) const;

    FeatureId getId() const { return id_; }
    bool isEnabled() const { return enabled_; }
    /// Plain setter: does not notify.
    void setEnabled(bool enabled) { enabled_ = enabled; }

private:
    FeatureId id_;
    bool enabled_ = false;
    std::unordered_set<FeatureCondition> required_;
    std::unordered_map<FeatureCondition, bool> states_;
};

/// The process-wide registry of features. Conditions are set by start-up, the command line,
/// the AI preference and the open project's content; each change re-evaluates the feature and
/// notifies FEATURE_ENABLED / FEATURE_DISABLED and, when availability (everything but the AI
/// preference) changed, FEATURE_AVAILABILITY_CHANGED. Subscribers ask getLastUsedFeature()
/// which feature changed. GUI thread only; notifications run synchronously.
class FeatureController : public FeatureActionObserveable {
public:
    /// The process-wide instance, created on first use.
    static FeatureController* getInstance();
    /// A separate controller with the nine features defined (the instance is made this way).
    FeatureController();

    /// Raises std::out_of_range for an undefined id.
    Feature& getFeature(FeatureId id);
    const Feature& getFeature(FeatureId id) const;
    bool isFeatureEnabled(FeatureId id) const;
    bool isAnyAICreateFeatureEnabled() const;
    /// Feature 1 or 3 would be enabled if the AI preference were left out.
    bool isAnyAICreateFeatureAvailable() const;

    void setFeatureCondition(FeatureId id, FeatureCondition condition, bool state);
    void enableFeature(FeatureId id);
    void disableFeature(FeatureId id);
    /// Forces the feature to the opposite of its current state, for good.
    void toggleTestOverride(FeatureId id);
    /// STARTUP_FINISHED for every feature.
    void finishStartup();

    /// Start-up step: COMMAND_LINE from the command-line switches "disableAI", "disableRyn",
    /// "disableFootSwitch" and "enablePersonHighlight".
    void setCommandLineConditions(bool disableAI, bool disableRyn, bool disableFootSwitch,
                                  bool enablePersonHighlight);
    /// Start-up step: RELEASED for the released features (not for AI_COMMENT_IMPULSE, never
    /// set for DIAGNOSTIC_LOGGING).
    void setReleaseConditions();

    FeatureId getLastUsedFeature() const { return lastUsed_; }
    bool isLastUsedAIFeature() const;

private:
    Feature* defineFeature(FeatureId id);
    void defineFeatures();
    void notify(FeatureAction action, FeatureId id);

    std::unordered_map<FeatureId, Feature> features_;
    FeatureId lastUsed_ = FeatureId::NO_FEATURE;
};
