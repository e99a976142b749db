#pragma once

#include "dialogs/KaDialogShells.h"

class KaOptionCanvas;
class PaintedBoxSizer;
class Styles;

/// A read-only popup of short explanations on the dark dialog background: titled infos (a title
/// with its text below), paragraphs and bullet lines, top to bottom in the order they were
/// added. Its owner fills it once and attaches it to an info button (`setTrigger`); before each
/// opening the content is laid out 300 scaled pixels wide and the popup takes the content's
/// height (at most that of the first 20 entries). Emphasised words of paragraphs and bullets
/// are drawn in the AI accent colour. Nothing is removed once added. GUI thread only.
class AutomaticFunctionsInfos : public KaPopupWindow {
public:
    static constexpr int CONTENT_SIZER_ID = 100;
    static constexpr int BULLET_SIZER_ID = 2;

    explicit AutomaticFunctionsInfos(wxTopLevelWindow* parent);

    /// A title with its text; after any earlier entry a spacer of 9 stands above it.
    void addInfo(const wxString& title, const wxString& text);
    void addParagraph(const wxString& text);
    /// A line of its own behind a bullet mark.
    void addBullet(const wxString& text);

    KaOptionCanvas* getCanvas() const { return canvas; }
    PaintedBoxSizer* getContentColumn() const { return column; }
    int getLayoutWidth() const { return *layoutWidth; }

protected:
    void beforeOpen() override;

private:
    Styles* makeStyles(bool expand, int top, int bottom, int right);

    KaOptionCanvas* canvas = nullptr;
    PaintedBoxSizer* column = nullptr;
    Styles* titleStyles = nullptr;
    Styles* textStyles = nullptr;
    Styles* bulletMarkStyles = nullptr;
    Styles* bulletTextStyles = nullptr;
    Styles* paragraphStyles = nullptr;
    bool hasContent = false;
    int* layoutWidth = nullptr;
};
