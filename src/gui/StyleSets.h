#pragma once

// The style sets of the framework: each turns a theme into colours, sizes, font and image
// opacities for one family of painted elements. The theme given at construction is stored and
// takes effect when the owner applies it.

#include "gui/InnerScope.h"
#include "gui/Styles.h"

/// Rows of codes, texts, persons, AI dialogs, comments and similar entities.
class EntityStyles : public ThemedStyles {
public:
    explicit EntityStyles(Theme theme) : ThemedStyles(theme) {}
    EntityStyles* clone() const override { return new EntityStyles(*this); }

protected:
    void useApplyTheme(Theme theme) override;
    /// The highlight background of the stored theme; other themes keep their background.
    void useHighlight() override;
};

/// Group rows: entity rows whose dark variant stands out from the other rows.
class GroupStyles : public EntityStyles {
public:
    explicit GroupStyles(Theme theme) : EntityStyles(theme) {}
    GroupStyles* clone() const override { return new GroupStyles(*this); }

protected:
    void useApplyTheme(Theme theme) override;
};

/// Rows of menus and drop-down lists.
class OptionStyles : public ThemedStyles {
public:
    explicit OptionStyles(Theme theme) : ThemedStyles(theme) {}
    OptionStyles* clone() const override { return new OptionStyles(*this); }

protected:
    void useApplyTheme(Theme theme) override;
};

/// The painted scroll bars.
class ScrollBarStyles : public ThemedStyles {
public:
    explicit ScrollBarStyles(Theme theme = Theme::NO_THEME) : ThemedStyles(theme) {}
    ScrollBarStyles* clone() const override { return new ScrollBarStyles(*this); }

protected:
    void useApplyTheme(Theme theme) override;
};

/// The painted switch (scope -10) and its two halves (scopes 5013 and 5023).
class SwitchStyles : public ThemedStyles {
public:
    static constexpr ScopeId LEFT_HALF = 5013;
    static constexpr ScopeId RIGHT_HALF = 5023;

    SwitchStyles(Theme theme, ScopeId scopeId) : ThemedStyles(theme), scopeId(scopeId) {}
    SwitchStyles* clone() const override { return new SwitchStyles(*this); }
    ScopeId getScopeId() const { return scopeId; }

protected:
    void useApplyTheme(Theme theme) override;

private:
    ScopeId scopeId;
};
