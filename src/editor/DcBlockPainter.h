#pragma once

#include "editorcore/BlockPainter.h"
#include "editorcore/StyledToken.h"

#include <wx/bitmap.h>

#include <memory>

class DcTextMeasurer;
class wxDC;

/// A token's rendering as a bitmap with a transparent background (a mask). While it lives, its
/// memory counts in the counter it is given (shared with its renderer, GUI thread only).
class BitmapTokenImage final : public TokenImage {
public:
    explicit BitmapTokenImage(wxBitmap image, std::shared_ptr<std::size_t> held = nullptr);
    ~BitmapTokenImage() override;
    BitmapTokenImage(const BitmapTokenImage&) = delete;
    BitmapTokenImage& operator=(const BitmapTokenImage&) = delete;
    bool isValid() const override { return bitmap.IsOk(); }
    /// Four bytes a pixel for the picture and one for its mask.
    std::size_t getByteSize() const override { return bytes; }
    const wxBitmap& getBitmap() const { return bitmap; }

private:
    wxBitmap bitmap;
    std::size_t bytes;
    std::shared_ptr<std::size_t> held;
};

/// Renders plain tokens into bitmaps in the measurer's fonts: the text in its colour (the
/// editor's text colour when unset) on its background (the editor's background when unset),
/// which the mask makes transparent. Made and used on the GUI thread only.
class BitmapTokenRenderer final : public TokenRenderer {
public:
    explicit BitmapTokenRenderer(DcTextMeasurer& measurer) : measurer(measurer) {}
    std::shared_ptr<TokenImage> render(const StyledToken& token, const TextFont& font) override;
    /// The memory of the images it made that are still alive (kept by any token).
    std::size_t getHeldBytes() const { return *held; }

private:
    DcTextMeasurer& measurer;
    std::shared_ptr<std::size_t> held = std::make_shared<std::size_t>(0);
};

/// Draws blocks onto a device context: texts in the measurer's fonts, filled rectangles and
/// lines with cached brushes and pens, token bitmaps, the quote line's images, timestamps
/// (orange while hovered) and speaker labels (bold, on orange while highlighted). GUI thread.
class DcBlockPainter final : public BlockPainter {
public:
    DcBlockPainter(wxDC& dc, DcTextMeasurer& measurer, bool transcriptionMode);

    void drawText(const kastr& text, CorePoint at, const TextFont& font,
                  const CoreColour& colour) override;
    void fillRect(const CoreRect& rect, const CoreColour& colour) override;
    void drawLine(CorePoint from, CorePoint to, const CoreColour& colour) override;
    void drawTokenImage(const TokenImage& image, CorePoint at) override;
    void drawImage(BlockImage image, const CoreRect& rect) override;
    void drawTimestamp(const TimestampToken& token, CorePoint at, const TextFont& font,
                       bool hovered) override;
    void drawPerson(const PersonToken& token, CorePoint at, const TextFont& font,
                    bool highlighted) override;
    bool isTranscriptionMode() const override { return transcriptionMode; }

private:
    wxDC& dc;
    DcTextMeasurer& measurer;
    bool transcriptionMode;
};
