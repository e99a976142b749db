#pragma once

#include "editorcore/EditorTextMeasurer.h"
#include "editorcore/Geometry.h"
#include "utils/CoreColour.h"
#include "utils/kastr.h"

class PersonToken;
class TimestampToken;
class TokenImage;

/// The images a block draws besides its text: the play and stop buttons of a quote line (grey,
/// and dark while the mouse lies on them) and the pin of a linked quote.
enum class BlockImage { PLAY_GREY, PLAY_DARK, STOP_GREY, STOP_DARK, PIN };

/// What a block draws onto, in pixels of the surface (the block's position already added). The
/// editor window implements it on the toolkit's device context; tests record the calls. A
/// block draws only through this interface and measures only through its measurer, so the
/// layout never depends on the surface. GUI thread.
class BlockPainter {
public:
    virtual ~BlockPainter() = default;

    /// One line of text with its top-left corner at the point.
    virtual void drawText(const kastr& text, CorePoint at, const TextFont& font,
                          const CoreColour& colour) = 0;
    /// A rectangle filled in the colour, without border.
    virtual void fillRect(const CoreRect& rect, const CoreColour& colour) = 0;
    /// A one-pixel line from one point to the other (the end excluded).
    virtual void drawLine(CorePoint from, CorePoint to, const CoreColour& colour) = 0;
    /// A token's cached rendering with its top-left corner at the point.
    virtual void drawTokenImage(const TokenImage& image, CorePoint at) = 0;
    /// One of the block's images scaled into the rectangle.
    virtual void drawImage(BlockImage image, const CoreRect& rect) = 0;
    /// A timestamp token in the font, hovered while the mouse lies on it.
    virtual void drawTimestamp(const TimestampToken& token, CorePoint at, const TextFont& font,
                               bool hovered) = 0;
    /// A speaker token in the font, highlighted while it can be chosen anew.
    virtual void drawPerson(const PersonToken& token, CorePoint at, const TextFont& font,
                            bool highlighted) = 0;
    /// True in the transcription mode of the program, where speaker tokens react to the mouse
    /// and the caret.
    virtual bool isTranscriptionMode() const = 0;
};
