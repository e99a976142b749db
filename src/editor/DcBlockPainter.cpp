/*
 * Turns editor tokens into masked bitmaps and draws the parts of a block onto a device context.
 * The renderer and the painter both take their fonts from a DcTextMeasurer, so text is drawn in
 * the font it was measured in. A rendered image comes back to the painter through drawTokenImage.
 * Images and their renderer share one byte counter, which Editor reads to decide how many lines
 * around the view keep their images.
 */
#include "editor/DcBlockPainter.h"

#include "editor/DcTextMeasurer.h"
#include "editorcore/PersonToken.h"
#include "editorcore/TimestampToken.h"
#include "gui/CachedBrushList.h"
#include "gui/CachedPenList.h"
#include "gui/DrawingSupport.h"
#include "gui/GuiColours.h"
#include "gui/ImageResources.h"
#include "gui/TimestampPainter.h"
#include "utils/Timestamp.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>

#include <algorithm>

namespace {

wxColour toWx(const CoreColour& colour) {
    return wxColour(colour.red(), colour.green(), colour.blue());
}

wxPoint toWx(CorePoint point) {
    return wxPoint(point.x, point.y);
}

} // namespace

// Five bytes a pixel: an 11 × 21 picture counts 231 × 5 = 1155. An invalid bitmap counts 0. The
// counter is reached through this->held, since the parameter of the same name has been moved from.
BitmapTokenImage::BitmapTokenImage(wxBitmap image, std::shared_ptr<std::size_t> held)
    : bitmap(std::move(image)), held(std::move(held)) {
    bytes =
        bitmap.IsOk() ? std::size_t(bitmap.GetWidth()) * std::size_t(bitmap.GetHeight()) * 5 : 0;
    if (this->held)
        *this->held += bytes;
}

// Takes off exactly what the constructor added; copying is deleted, so no image is subtracted
// twice. The shared counter stays alive even when the image outlives its renderer.
BitmapTokenImage::~BitmapTokenImage() {
    if (held)
        *held -= bytes;
}

// Returns null for what has no bitmap: empty text, speaker labels, tabs, and sizes that are not
// positive or too large.
std::shared_ptr<TokenImage> BitmapTokenRenderer::render(const StyledToken& token,
                                                        const TextFont& font) {
    int width = token.getWidth();
    int height = token.getHeight();
    // A timestamp shows its text in the configured notation: the image holds all of it, also
    // where a fixed width gives the stamp fewer cells than its text takes.
    const wxString shown =
        token.hasTimeStamp()
            ? static_cast<const TimestampToken&>(token).getTimestamp().getRenderString()
            : DcTextMeasurer::toWxString(token.getText());
    // The reference stays valid through the measuring below: that may add fonts to the measurer's
    // map but drops none.
    const wxFont& textFont = measurer.fontFor(font);
    if (token.hasTimeStamp()) {
        if (shown.empty())
            return nullptr;
        const TextExtent extent = measurer.getTextExtent(
            static_cast<const TimestampToken&>(token).getDisplayString(), font);
        width = std::max(width, extent.width);
        height = std::max(height, extent.height);
    }
    // A token wider or taller than the largest image the drawing library makes (one word of
    // thousands of letters) is drawn as text instead.
    constexpr int MAX_IMAGE_SIDE = 32767;
    // The bitmap is one pixel larger than the token each way, so a side of 32766 still fits and
    // 32767 is refused.
    if (token.getText().empty() || token.hasPerson() || token.isTab() || width <= 0 ||
        height <= 0 || width >= MAX_IMAGE_SIDE || height >= MAX_IMAGE_SIDE)
        return nullptr;
    const wxColour text =
        token.getTextColour().isSet() ? toWx(token.getTextColour()) : EDITOR_TXT_CLR;
    wxColour background = token.getBgColour().isSet() ? toWx(token.getBgColour()) : EDITOR_BG_CLR;
    // The mask takes every pixel of the background colour out: a text drawn in the same colour
    // would vanish, so the background then moves one step away.
    if (background == text)
        background = wxColour(background.Red() ^ 1, background.Green(), background.Blue());
    wxBitmap bitmap(width + 1, height + 1, 24);
    {
        // The inner scope ends the memory context, and with it the bitmap's selection, before the
        // mask is made from the bitmap's pixels.
        wxMemoryDC dc(bitmap);
        dc.SetBrush(
            CachedBrushList::getInstance().findOrCreateBrush(background, wxBRUSHSTYLE_SOLID));
        // The outline has the background's colour too, so the mask also clears the border pixels.
        dc.SetPen(CachedPenList::getInstance().findOrCreatePen(background, 1, wxPENSTYLE_SOLID));
        dc.DrawRectangle(0, 0, width + 1, height + 1);
        dc.SetFont(textFont);
        dc.SetTextForeground(text);
        dc.DrawText(shown, 0, 0);
    }
    // The bitmap takes ownership of the mask.
    bitmap.SetMask(new wxMask(bitmap, background));
    return std::make_shared<BitmapTokenImage>(std::move(bitmap), held);
}

// Keeps references only: the context and the measurer must outlive the painter.
DcBlockPainter::DcBlockPainter(wxDC& dc, DcTextMeasurer& measurer, bool transcriptionMode)
    : dc(dc), measurer(measurer), transcriptionMode(transcriptionMode) {}

void DcBlockPainter::drawText(const kastr& text, CorePoint at, const TextFont& font,
                              const CoreColour& colour) {
    dc.SetFont(measurer.fontFor(font));
    dc.SetTextForeground(toWx(colour));
    dc.DrawText(DcTextMeasurer::toWxString(text), toWx(at));
}

void DcBlockPainter::fillRect(const CoreRect& rect, const CoreColour& colour) {
    if (rect.width <= 0 || rect.height <= 0)
        return;
    dc.SetBrush(CachedBrushList::getInstance().findOrCreateBrush(toWx(colour), wxBRUSHSTYLE_SOLID));
    // Without this the pen left by an earlier call would outline the rectangle in its own colour.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect.x, rect.y, rect.width, rect.height);
}

// The toolkit leaves the end point out: a line from x 0 to x 10 covers the pixels 0 to 9.
void DcBlockPainter::drawLine(CorePoint from, CorePoint to, const CoreColour& colour) {
    dc.SetPen(CachedPenList::getInstance().findOrCreatePen(toWx(colour), 1, wxPENSTYLE_SOLID));
    dc.DrawLine(toWx(from), toWx(to));
}

void DcBlockPainter::drawTokenImage(const TokenImage& image, CorePoint at) {
    // Another kind of token image is passed over without drawing. The last argument turns the mask
    // on, so the background already painted shows through.
    if (const auto* bitmap = dynamic_cast<const BitmapTokenImage*>(&image))
        dc.DrawBitmap(bitmap->getBitmap(), toWx(at), true);
}

void DcBlockPainter::drawImage(BlockImage image, const CoreRect& rect) {
    KaImageResource* resource = nullptr;
    switch (image) {
    case BlockImage::PLAY_GREY:
        resource = ImageResources::PLAY_GREY;
        break;
    case BlockImage::PLAY_DARK:
        resource = ImageResources::PLAY_DARK;
        break;
    case BlockImage::STOP_GREY:
        resource = ImageResources::STOP_GREY;
        break;
    case BlockImage::STOP_DARK:
        resource = ImageResources::STOP_DARK;
        break;
    case BlockImage::PIN:
        resource = ImageResources::PIN_DARK;
        break;
    }
    // A value outside the cases above leaves the resource null and draws nothing, as does an empty
    // rectangle.
    if (rect.width <= 0 || rect.height <= 0 || !resource)
        return;
    // The support draws through a pointer to this context, so both live on the stack until the
    // bitmap is drawn.
    DrawingSupportContext context;
    context.dc = &dc;
    DrawingSupport support;
    support.setDrawingContext(&context);
    support.drawBitmap(resource, wxSize(rect.width, rect.height), 255, wxPoint(rect.x, rect.y));
}

void DcBlockPainter::drawTimestamp(const TimestampToken& token, CorePoint at, const TextFont& font,
                                   bool hovered) {
    Timestamp timestamp = token.getTimestamp();
    // The stamp draws in the context's text colour: set here, it never shows the colour of
    // whatever the paint drew before it (a paragraph number's grey in a part of the window).
    dc.SetTextForeground(token.getTextColour().isSet() ? toWx(token.getTextColour())
                                                       : EDITOR_TXT_CLR);
    TimestampPainter::render(timestamp, dc, false, measurer.fontFor(font), toWx(at), hovered);
}

void DcBlockPainter::drawPerson(const PersonToken& token, CorePoint at, const TextFont& font,
                                bool highlighted) {
    TextFont bold = font;
    // Bit 1 is the measurer's bold bit; the others stay, so an italic style of 2 becomes 3.
    bold.style |= 1;
    const wxFont& labelFont = measurer.fontFor(bold);
    dc.SetFont(labelFont);
    const wxString label = DcTextMeasurer::toWxString(token.getDisplayString());
    dc.SetTextForeground(token.getTextColour().isSet() ? toWx(token.getTextColour())
                                                       : EDITOR_TXT_CLR);
    if (highlighted) {
        // Measured after the bold font is set, so the orange covers the label as drawn. The
        // rectangle has to come before the text, which it would otherwise hide.
        const wxSize extent = dc.GetTextExtent(label);
        dc.SetBrush(
            CachedBrushList::getInstance().findOrCreateBrush(KA_ORANGE, wxBRUSHSTYLE_SOLID));
        dc.SetPen(CachedPenList::getInstance().findOrCreatePen(KA_ORANGE, 1, wxPENSTYLE_SOLID));
        dc.DrawRectangle(toWx(at), extent);
    }
    dc.DrawText(label, toWx(at));
}
