/*
 * Renders one embedded SVG text into square icons when the shared instance is first requested, and
 * files those up to `SMALL_ICON_MAX_SIDE` in a second, smaller bundle as well.
 */
#include "gui/KaIconBundle.h"

#include "gui/KaImageUtils.h"

namespace {

// The logo: a rounded blue square with a white speech mark and an orange bar.
const char* const APP_LOGO_SVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
<rect x="2" y="2" width="60" height="60" rx="12" fill="#044B9B"/>
<path d="M16 18 h32 a4 4 0 0 1 4 4 v16 a4 4 0 0 1 -4 4 h-18 l-8 8 v-8 h-6 a4 4 0 0 1 -4 -4 v-16 a4 4 0 0 1 4 -4 z" fill="#FFFFFF"/>
<rect x="20" y="26" width="24" height="4" rx="2" fill="#F76B32"/>
<rect x="20" y="33" width="16" height="3" rx="1.5" fill="#96C0E8"/>
</svg>)";

} // namespace

KaIconBundle& KaIconBundle::getInstance() {
    static KaIconBundle instance;
    return instance;
}

KaIconBundle::KaIconBundle() {
    for (int side : {16, 32, 48, 64, 128, 256}) {
        const wxBitmap bitmap =
            KaImageUtils::renderBitmapWithAlpha(std::string(APP_LOGO_SVG), wxSize(side, side), 100);
        // A side that fails to render is skipped, so the bundles may hold fewer icons, or none.
        if (bitmap.IsOk()) {
            wxIcon icon;
            icon.CopyFromBitmap(bitmap);
            AddIcon(icon);
            // 64 still passes; 128 and 256 stay out.
            if (side <= SMALL_ICON_MAX_SIDE)
                smallIcons.AddIcon(icon);
        }
    }
}
