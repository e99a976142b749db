#pragma once

#include <wx/affinematrix2d.h>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/defs.h>
#include <wx/gdicmn.h>
#include <wx/geometry.h>
#include <wx/string.h>

#include <cstdint>
#include <utility>
#include <vector>

class wxDC;
class KaImageResource;
class TextMeasurer;
enum class FontName;
enum class ElementStyle : std::uint8_t;

/// What a paint hands to the drawing support: the device context (absent outside a paint), its
/// DPI scale and the half-pixel offset for crisp lines. Owned by whoever paints.
struct DrawingSupportContext {
    double retinaTranslation = 0.5;
    wxDC* dc = nullptr;
    double dpiScale = 1.0;
};

/// The drawing service of owner-drawn windows and painted elements: borders, lines, filled and
/// rounded rectangles, circles, bitmaps and texts on the device context of the current paint,
/// with cached pens and brushes and the named fonts; and the wrapped text layout with a small
/// emphasis markup ("<em>...</em>", no nesting, no escaping), also used to measure without
/// drawing. Drawing operations without a device context do nothing. GUI thread only.
class DrawingSupport {
public:
    struct EmphasisRange {
        int start; ///< position in the plain text
        int end;   ///< exclusive
        bool operator==(const EmphasisRange&) const = default;
    };

    /// The result of a layout.
    struct TokenInfo {
        struct Token {
            wxString text;
            int width = 0;
            bool emphasized = false;
        };
        struct Line {
            int firstToken = 0;
            int endToken = 0; ///< one past the last token
            int width = 0;
        };
        std::vector<Token> tokens;
        std::vector<Line> lines;
        int maxWidth = 0;
        int lineHeight = 0;
        bool ellipsized = false;
        int lineCount = 0;
        bool ok = false;

        bool isMultiLine() const { return lineCount > 1; }
        bool isOk() const { return ok; }
    };

    virtual ~DrawingSupport() = default;

    void setDrawingContext(DrawingSupportContext* context) { drawingContext = context; }
    DrawingSupportContext* getDrawingContext() const { return drawingContext; }
    wxDC* getDc() const { return drawingContext ? drawingContext->dc : nullptr; }
    double getDpiScale() const { return drawingContext ? drawingContext->dpiScale : 1.0; }
    bool hasDpiScale() const { return getDpiScale() > 1.0; }
    void enableRetinaTranslation();
    void disableRetinaTranslation();

    void setTransformMatrix(const wxAffineMatrix2D& matrix);
    wxAffineMatrix2D getTransformMatrix() const;
    /// False without a device context; true otherwise (resetting only a non-identity matrix).
    bool resetTransformMatrix();

    // Shapes, with solid pens and brushes from the caches.
    void drawLine(const wxPoint& from, const wxPoint& to, const wxColour& colour, int width = 1);
    /// Draws the flagged sides (wxTOP, wxBOTTOM, wxLEFT, wxRIGHT) when sides != 0 and the colour
    /// is valid.
    void drawBorder(const wxRect& rect, const wxColour& colour, int sides, int width = 1);
    void drawBorderOnDc(const wxRect& rect, const wxColour& colour, int sides, int width = 1);
    void drawRectangle(const wxRect& rect, const wxColour& fill, const wxColour& border);
    void drawRectangle(const wxRect& rect, const wxColour& colour);
    /// Antialiased rounded rectangle; the corners of the flagged sides are drawn square.
    void drawRoundedRectangle(const wxRect& rect, const wxColour& colour, double radius,
                              int squareSides = 0);
    /// Antialiased rounded rectangle filled with the fill colour and outlined borderWidth pixels
    /// wide in the border colour; a border width of 0 (or below) draws no outline.
    void drawRoundedRectangle(const wxRect& rect, const wxColour& fill, const wxColour& border,
                              double radius, int borderWidth);
    void drawCircle(const wxPoint& centre, int radius, const wxColour& fill,
                    const wxColour& border);
    void drawCircle(const wxPoint& centre, int radius, const wxColour& colour);

    /// Draws the preferred bitmap when valid, else the bitmap when valid, else nothing.
    void drawBitmap(const wxPoint& point, const wxBitmap& bitmap,
                    const wxBitmap& preferred = wxNullBitmap);
    /// The image resource rendered with alpha at the size and opacity (through its cache);
    /// a null resource draws nothing.
    void drawBitmap(KaImageResource* image, const wxSize& size, int opacity, const wxPoint& point);

    // Texts.
    /// The text in the named font and colour, centred in the box (0, 0, size).
    void drawText(const wxString& text, FontName font, const wxColour& colour, const wxSize& size);
    /// The same centred in the rectangle.
    void drawText(const wxString& text, FontName font, const wxColour& colour, const wxRect& rect);
    /// The plain text at the point in the named font and colour.
    void drawText(const wxString& text, FontName font, const wxColour& colour,
                  const wxPoint& point);
    /// Maximal width below 1: the plain text at the point; otherwise the wrapped layout of the
    /// markup, left-aligned, without accent colour.
    void drawText(const wxString& text, const wxPoint& point, int maxWidth, int maxLines);

    /// As above on a given device context; returns the extent. With measureOnly nothing is drawn.
    static wxSize drawText(wxDC& dc, bool measureOnly, const wxString& text, const wxPoint& point,
                           int maxWidth, int maxLines);
    /// parseEmphasis, then layoutTokens.
    static TokenInfo tokenizeText(wxDC& dc, const wxString& markup, int maxWidth, int maxLines);
    /// The same layout measured by a text measurer in the named font: no device context is
    /// needed (layout without a display).
    static TokenInfo tokenizeText(TextMeasurer& measurer, FontName font, ElementStyle style,
                                  double scale, const wxString& markup, int maxWidth, int maxLines);
    /// The extent a layout made by the measurer takes when drawn.
    static wxSize measureTokens(TextMeasurer& measurer, FontName font, ElementStyle style,
                                double scale, const TokenInfo& info);
    /// Lays the plain text out into at most maxLines lines of at most maxWidth pixels in the
    /// device context's current font, cutting with an ellipsis what does not fit. A maxLines
    /// below 1 means no limit.
    static TokenInfo layoutTokens(wxDC& dc, const wxString& text,
                                  const std::vector<EmphasisRange>& ranges, int maxWidth,
                                  int maxLines);
    /// Draws (or measures) a layout at the point, aligned left, centred
    /// (wxALIGN_CENTER_HORIZONTAL) or right (wxALIGN_RIGHT) within the layout's width;
    /// emphasized tokens use the accent colour when it is valid. Returns the drawn extent.
    static wxSize drawText(wxDC& dc, const TokenInfo& info, bool measureOnly, const wxPoint& point,
                           wxAlignment alignment, const wxColour& accent);

    static void parseEmphasis(const wxString& markup, wxString& plain,
                              std::vector<EmphasisRange>& ranges);
    static std::vector<std::pair<wxString, bool>>
    splitTokenByEmphasis(const wxString& token, int offset,
                         const std::vector<EmphasisRange>& ranges);
    static bool isPositionEmphasized(int position, const std::vector<EmphasisRange>& ranges);

    /// Width of the ellipsis in the device context's current font (through the text-size cache).
    static int ellipsisWidth(wxDC& dc);

private:
    DrawingSupportContext* drawingContext = nullptr;
};

/// Each coordinate truncated toward zero.
wxPoint toWxPoint(const wxPoint2DDouble& point);
wxPoint transformPoint(const wxAffineMatrix2D& matrix, const wxPoint& point);
wxSize invertSize(const wxSize& size);
wxRect invertSize(const wxRect& rect);
