#pragma once

#include "entityrows/PaintedEntity.h"

#include <memory>

class Code;

/// The row of a code: a colour bar in the code's colour, the code's name (or its path) and the
/// number of its codings. The row holds the code weakly: once the code is gone it shows an
/// empty label, count 0, level 0 and the stock red bar. GUI thread only.
class PaintedCode : public PaintedEntity {
public:
    static constexpr int DEFAULT_TOOL_TIP_MAX_CHARS = 360;

    PaintedCode(std::weak_ptr<Code> code, bool withClose, Theme theme);
    PaintedCode(Styles* styles, std::weak_ptr<Code> code, bool withClose);
    /// The entity row's copy plus the code, the path flag and the tool-tip limit.
    PaintedCode(const PaintedCode& other);
    PaintedCode* clone() const override { return new PaintedCode(*this); }

    const std::weak_ptr<Code>& getCode() const { return code; }
    /// Re-targets the row; nothing is laid out again.
    void setCode(std::weak_ptr<Code> value) { code = std::move(value); }
    void setLabelWithPath(bool value) { labelWithPath = value; }
    bool isLabelWithPath() const { return labelWithPath; }
    void setToolTipMaxChars(int value) { toolTipMaxChars = value; }
    int getToolTipMaxChars() const { return toolTipMaxChars; }

    wxString getLabel() const override;
    std::shared_ptr<Memoable> getMemoableShPtr() const override;

protected:
    std::optional<wxString> useProvideToolTip(ScopeId scopeId) override;
    void drawLabel(const InnerScope& labelRect) override;
    wxColour useProvideColorBarColor() override;
    /// The memo code counts the memos on comments, the AI memo code the AI impulses on AI
    /// comments; any other code its codings, a collapsed one with those of its descendants.
    unsigned useProvideItemCount() override;
    unsigned useProvideLevel() override;

private:
    void initialiseCode();

    std::weak_ptr<Code> code;
    NameLabel nameLabel;
    bool labelWithPath = false;
    int toolTipMaxChars = DEFAULT_TOOL_TIP_MAX_CHARS;
};

/// The row of the project's AI memo code: a code row labelled with the emphasised "AI
/// impulses" text whatever the code's name. It keeps the code row's type.
class PaintedAIMemoCode : public PaintedCode {
public:
    using PaintedCode::PaintedCode;
    PaintedAIMemoCode(const PaintedAIMemoCode& other)
        : TypedObjectBase(other), ScalingSupport(), PaintedCode(other) {}
    PaintedAIMemoCode* clone() const override { return new PaintedAIMemoCode(*this); }
    /// The program's own text for the AI memos, its emphasis marks included.
    wxString getLabel() const override;
    bool labelHoldsEmphasis() const override { return true; }
};
