#pragma once

#include "dnd/DropInterfaces.h"
#include "dnd/DropSourceBase.h"
#include "gui/Themeable.h"
#include "gui/scaling/ElementStyle.h"

#include <memory>

class KaCanvas;
class DropTarget;
class PaintedButton;
class PaintedLineDropIndicator;

/// The drop indicators. None draws itself: each lays out one painted element (a thin orange
/// line, or an orange copy of the button under the drop) and hands one of its scopes to the
/// canvas as the drop indicator area, which the canvas paints over everything else until it is
/// cleared. Every update clears the area first; an indicator that goes clears the area when it
/// still shows one of its elements. The canvas is not owned and must outlive the indicator; the
/// drop target that the indicator is given to owns it. GUI thread only.

/// The thickness of indicator lines: the filter item space of the element style, scaled. The
/// finders place their lines by it and the indicators draw them with it.
int dropIndicatorThickness(ElementStyle style, double scaleFactor);
/// The same for the canvas's element style and scale.
int dropIndicatorThickness(const KaCanvas* canvas);

/// A line beside the neighbour, placed from the neighbour's rectangle alone: above or below it
/// in vertical box sizers (kept inside the canvas at the bottom), left or right of it
/// otherwise, as long as the neighbour (or as high, when the neighbour is turned by -90
/// degrees). Without a neighbour it stands at the drop area's corner with its previous size.
class LineDropIndicator : public DropIndicator {
public:
    explicit LineDropIndicator(KaCanvas* canvas);
    ~LineDropIndicator() override;
    LineDropIndicator(const LineDropIndicator&) = delete;
    LineDropIndicator& operator=(const LineDropIndicator&) = delete;
    void updateIndicator(const DropPosition& position, wxDragResult suggested) override;
    void stopIndicator() override;
    PaintedLineDropIndicator* getLine() const { return line.get(); }

private:
    KaCanvas* canvas;
    std::unique_ptr<PaintedLineDropIndicator> line;
};

/// A line at the finder's indicator point, as wide as the neighbour; nothing without a
/// neighbouring element or indicator point. The base of the manager lines.
class MnemonicManagerDropIndicator : public DropIndicator {
public:
    explicit MnemonicManagerDropIndicator(KaCanvas* canvas);
    ~MnemonicManagerDropIndicator() override;
    MnemonicManagerDropIndicator(const MnemonicManagerDropIndicator&) = delete;
    MnemonicManagerDropIndicator& operator=(const MnemonicManagerDropIndicator&) = delete;
    void updateIndicator(const DropPosition& position, wxDragResult suggested) override;
    void stopIndicator() override;
    PaintedLineDropIndicator* getLine() const { return line.get(); }

protected:
    /// The line's width for the neighbour's rectangle and the indicator point.
    virtual int lineWidth(const wxRect& neighbor, const wxPoint& point) const;
    /// How far right of the indicator point the line starts.
    virtual int lineShift(const DropPosition& position) const;

    KaCanvas* canvas;

private:
    std::unique_ptr<PaintedLineDropIndicator> line;
};

/// As the mnemonic line, moved right over an indented row by the row's indentation (and its
/// collapse toggle below the top level); the width stays the row's.
class TextManagerLineDropIndicator : public MnemonicManagerDropIndicator {
public:
    using MnemonicManagerDropIndicator::MnemonicManagerDropIndicator;

protected:
    int lineShift(const DropPosition& position) const override;
};

/// A line from the indicator point (the indentation of the level the code would get) to the
/// last pixel column of the neighbouring row.
class CodeManagerLineDropIndicator : public MnemonicManagerDropIndicator {
public:
    using MnemonicManagerDropIndicator::MnemonicManagerDropIndicator;

protected:
    int lineWidth(const wxRect& neighbor, const wxPoint& point) const override;
};

/// A copy of the button under the drop in the orange drop theme, made on the first drop onto a
/// button and reused for every later one. Nothing when the drop area is not a button's.
class ButtonDropIndicator : public DropIndicator {
public:
    static constexpr Theme DROP_THEME = Theme::DROP_INDICATOR;

    explicit ButtonDropIndicator(KaCanvas* canvas);
    ~ButtonDropIndicator() override;
    ButtonDropIndicator(const ButtonDropIndicator&) = delete;
    ButtonDropIndicator& operator=(const ButtonDropIndicator&) = delete;
    void updateIndicator(const DropPosition& position, wxDragResult suggested) override;
    void stopIndicator() override;
    PaintedButton* getButtonCopy() const { return buttonCopy.get(); }

private:
    KaCanvas* canvas;
    std::unique_ptr<PaintedButton> buttonCopy;
};

/// The text manager's: the merge button's copy over the merge button, a line between rows.
class TextManagerDropIndicator : public DropIndicator {
public:
    static constexpr ScopeId MERGE_BUTTON_SCOPE = 5009;

    explicit TextManagerDropIndicator(KaCanvas* canvas);
    ~TextManagerDropIndicator() override;
    void updateIndicator(const DropPosition& position, wxDragResult suggested) override;
    void stopIndicator() override;

private:
    KaCanvas* canvas;
    std::unique_ptr<TextManagerLineDropIndicator> lineIndicator;
    std::unique_ptr<ButtonDropIndicator> buttonIndicator;
};

/// The code manager's: a button copy for drops without neighbour relation (onto the merge
/// button), the code line before or after a row.
class CodeManagerDropIndicator : public DropIndicator {
public:
    explicit CodeManagerDropIndicator(KaCanvas* canvas);
    ~CodeManagerDropIndicator() override;
    void updateIndicator(const DropPosition& position, wxDragResult suggested) override;
    void stopIndicator() override;

private:
    KaCanvas* canvas;
    std::unique_ptr<CodeManagerLineDropIndicator> lineIndicator;
    std::unique_ptr<ButtonDropIndicator> buttonIndicator;
};

/// The group manager's: by the kind of the drag (its source id at the target) a line between
/// group rows, the merge button's or the add button's copy. Only drags of handle-carrying drop
/// sources show anything. The target is not owned.
class GroupManagerDropIndicator : public DropIndicator {
public:
    static constexpr ScopeId ADD_BUTTON_SCOPE = 5004;
    static constexpr ScopeId MERGE_BUTTON_SCOPE = 5009;
    static constexpr DropSourceId AI_DIALOG_SOURCE = 1;
    static constexpr DropSourceId GROUP_SOURCE = 3;
    static constexpr DropSourceId TEXT_SOURCE = 7;

    GroupManagerDropIndicator(KaCanvas* canvas, DropTarget* target);
    ~GroupManagerDropIndicator() override;
    void updateIndicator(const DropPosition& position, wxDragResult suggested) override;
    void stopIndicator() override;

private:
    KaCanvas* canvas;
    std::unique_ptr<TextManagerLineDropIndicator> lineIndicator;
    DropTarget* target;
    std::unique_ptr<ButtonDropIndicator> mergeButtonIndicator;
    std::unique_ptr<ButtonDropIndicator> addButtonIndicator;
};
