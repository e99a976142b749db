/*
 * Decides which features are on by combining the conditions each one requires, and announces the
 * changes. setFeatureCondition is the central path: it records a condition, evaluates the feature
 * again, switches it through enableFeature or disableFeature and reports a change of availability.
 * Available means that the conditions other than AI_PREFERENCE hold. Required conditions start out
 * false, so startup, command line and release settings must each be reported before a feature that
 * needs them comes on. A test override replaces the whole evaluation.
 */
#include "prefs/FeatureController.h"

#include <stdexcept>

Feature::Feature(FeatureId id) : id_(id) {
    // Required of each feature, so none comes on through its conditions before finishStartup,
    // however early the others are met.
    requiresCondition(FeatureCondition::STARTUP_FINISHED);
}

Feature* Feature::requiresCondition(FeatureCondition condition) {
    required_.insert(condition);
    // Starts as unmet. Requiring the same condition again later would reset its state to false.
    states_[condition] = false;
    return this;
}

void Feature::setCondition(FeatureCondition condition, bool state) {
    // A condition the feature does not require is dropped: AI_PREFERENCE set on FOOT_SWITCH
    // changes nothing.
    if (required_.count(condition))
        states_[condition] = state;
}

void Feature::setTestOverride(bool state) {
    states_[FeatureCondition::TEST_OVERRIDE] = state;
}

// With an override its value is the answer, even when false, and leaveOut has no effect. Otherwise
// all required conditions but leaveOut must be true. If AI_IMPULSE_CREATE lacks only
// AI_PREFERENCE, the result is false for nullopt and true when AI_PREFERENCE is left out.
bool Feature::evaluateConditions(std::optional<FeatureCondition> leaveOut) const {
    auto over = states_.find(FeatureCondition::TEST_OVERRIDE);
    if (over != states_.end())
        return over->second;
    for (FeatureCondition c : required_) {
        if (leaveOut && *leaveOut == c)
            continue;
        auto it = states_.find(c);
        if (it == states_.end() || !it->second)
            return false;
    }
    return true;
}

FeatureController* FeatureController::getInstance() {
    static FeatureController instance;
    return &instance;
}

FeatureController::FeatureController() {
    defineFeatures();
}

Feature* FeatureController::defineFeature(FeatureId id) {
    // The first id is the map key, the second the argument of Feature's constructor. For an id
    // already defined, the existing feature is returned unchanged.
    return &features_.try_emplace(id, id).first->second;
}

void FeatureController::defineFeatures() {
    using C = FeatureCondition;
    defineFeature(FeatureId::AI_IMPULSE_CREATE)
        ->requiresCondition(C::AI_PREFERENCE)
        ->requiresCondition(C::RELEASED)
        ->requiresCondition(C::COMMAND_LINE);
    // The two READ features depend on AI_CONTENT and not on the preference or the command line, so
    // existing content stays readable while creating is turned off.
    defineFeature(FeatureId::AI_IMPULSE_READ)
        ->requiresCondition(C::RELEASED)
        ->requiresCondition(C::AI_CONTENT);
    defineFeature(FeatureId::AI_DIALOG_CREATE)
        ->requiresCondition(C::AI_PREFERENCE)
        ->requiresCondition(C::RELEASED)
        ->requiresCondition(C::COMMAND_LINE);
    defineFeature(FeatureId::AI_DIALOG_READ)
        ->requiresCondition(C::RELEASED)
        ->requiresCondition(C::AI_CONTENT);
    defineFeature(FeatureId::ONLINE_SERVICE)
        ->requiresCondition(C::RELEASED)
        ->requiresCondition(C::COMMAND_LINE);
    defineFeature(FeatureId::AI_COMMENT_IMPULSE)->requiresCondition(C::RELEASED);
    defineFeature(FeatureId::FOOT_SWITCH)
        ->requiresCondition(C::RELEASED)
        ->requiresCondition(C::COMMAND_LINE);
    defineFeature(FeatureId::PERSON_HIGHLIGHT)->requiresCondition(C::COMMAND_LINE);
    defineFeature(FeatureId::DIAGNOSTIC_LOGGING)->requiresCondition(C::RELEASED);
}

Feature& FeatureController::getFeature(FeatureId id) {
    // Throws std::out_of_range for an id that defineFeatures does not list.
    return features_.at(id);
}

const Feature& FeatureController::getFeature(FeatureId id) const {
    return features_.at(id);
}

bool FeatureController::isFeatureEnabled(FeatureId id) const {
    return getFeature(id).isEnabled();
}

bool FeatureController::isAnyAICreateFeatureEnabled() const {
    return isFeatureEnabled(FeatureId::AI_IMPULSE_CREATE) ||
           isFeatureEnabled(FeatureId::AI_DIALOG_CREATE);
}

// Tells whether the AI preference is at most what is missing, while isAnyAICreateFeatureEnabled
// also demands the preference itself.
bool FeatureController::isAnyAICreateFeatureAvailable() const {
    return getFeature(FeatureId::AI_IMPULSE_CREATE)
               .evaluateConditions(FeatureCondition::AI_PREFERENCE) ||
           getFeature(FeatureId::AI_DIALOG_CREATE)
               .evaluateConditions(FeatureCondition::AI_PREFERENCE);
}

// Availability is measured before and after the change. Setting AI_PREFERENCE can switch a feature
// but never changes its availability, as that condition is left out. When the last missing
// condition of FOOT_SWITCH comes true, FEATURE_ENABLED is sent first and
// FEATURE_AVAILABILITY_CHANGED second.
void FeatureController::setFeatureCondition(FeatureId id, FeatureCondition condition, bool state) {
    Feature& feature = getFeature(id);
    const bool availableBefore = feature.evaluateConditions(FeatureCondition::AI_PREFERENCE);
    feature.setCondition(condition, state);
    const bool availableAfter = feature.evaluateConditions(FeatureCondition::AI_PREFERENCE);
    if (feature.evaluateConditions(std::nullopt)) {
        if (!feature.isEnabled())
            enableFeature(id);
    } else if (feature.isEnabled()) {
        disableFeature(id);
    }
    if (availableBefore != availableAfter)
        notify(FeatureAction::FEATURE_AVAILABILITY_CHANGED, id);
}

void FeatureController::enableFeature(FeatureId id) {
    Feature& feature = getFeature(id);
    if (feature.isEnabled())
        return;
    // The flag changes before the notification, so a listener that asks isFeatureEnabled gets the
    // new state.
    feature.setEnabled(true);
    notify(FeatureAction::FEATURE_ENABLED, id);
}

void FeatureController::disableFeature(FeatureId id) {
    Feature& feature = getFeature(id);
    if (!feature.isEnabled())
        return;
    feature.setEnabled(false);
    notify(FeatureAction::FEATURE_DISABLED, id);
}

// Turns the current state round and pins it. A feature switched off this way stays off in later
// setFeatureCondition calls, even with all its conditions met.
void FeatureController::toggleTestOverride(FeatureId id) {
    Feature& feature = getFeature(id);
    const bool state = !feature.isEnabled();
    feature.setTestOverride(state);
    if (state)
        enableFeature(id);
    else
        disableFeature(id);
}

void FeatureController::finishStartup() {
    // In the order of definition, so the notifications come in a fixed order.
    for (FeatureId id :
         {FeatureId::AI_IMPULSE_CREATE, FeatureId::AI_IMPULSE_READ, FeatureId::AI_DIALOG_CREATE,
          FeatureId::AI_DIALOG_READ, FeatureId::ONLINE_SERVICE, FeatureId::AI_COMMENT_IMPULSE,
          FeatureId::FOOT_SWITCH, FeatureId::PERSON_HIGHLIGHT, FeatureId::DIAGNOSTIC_LOGGING})
        setFeatureCondition(id, FeatureCondition::STARTUP_FINISHED, true);
}

void FeatureController::setCommandLineConditions(bool disableAI, bool disableRyn,
                                                 bool disableFootSwitch,
                                                 bool enablePersonHighlight) {
    // The disable switches are negated because COMMAND_LINE means permitted. disableAI covers both
    // CREATE features; the person highlight works the other way round and needs its switch to come
    // on.
    setFeatureCondition(FeatureId::AI_IMPULSE_CREATE, FeatureCondition::COMMAND_LINE, !disableAI);
    setFeatureCondition(FeatureId::AI_DIALOG_CREATE, FeatureCondition::COMMAND_LINE, !disableAI);
    setFeatureCondition(FeatureId::ONLINE_SERVICE, FeatureCondition::COMMAND_LINE, !disableRyn);
    setFeatureCondition(FeatureId::FOOT_SWITCH, FeatureCondition::COMMAND_LINE, !disableFootSwitch);
    setFeatureCondition(FeatureId::PERSON_HIGHLIGHT, FeatureCondition::COMMAND_LINE,
                        enablePersonHighlight);
}

// PERSON_HIGHLIGHT is absent because it does not require RELEASED. DIAGNOSTIC_LOGGING does, and
// this call leaves its state as it was.
void FeatureController::setReleaseConditions() {
    for (FeatureId id :
         {FeatureId::AI_IMPULSE_CREATE, FeatureId::AI_IMPULSE_READ, FeatureId::AI_DIALOG_CREATE,
          FeatureId::AI_DIALOG_READ, FeatureId::ONLINE_SERVICE, FeatureId::FOOT_SWITCH})
        setFeatureCondition(id, FeatureCondition::RELEASED, true);
    setFeatureCondition(FeatureId::AI_COMMENT_IMPULSE, FeatureCondition::RELEASED, false);
}

bool FeatureController::isLastUsedAIFeature() const {
    const auto v = static_cast<int>(lastUsed_);
    // Relies on the numeric values of FeatureId, so renumbering the enumeration changes the
    // answer.
    return v >= 1 && v <= 5;
}

void FeatureController::notify(FeatureAction action, FeatureId id) {
    // Set before the listeners run: they receive only the action and can ask isLastUsedAIFeature
    // which kind of feature it concerns. The next notification overwrites it.
    lastUsed_ = id;
    notifyFeatureAction(action);
}
