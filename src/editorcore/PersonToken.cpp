/*
 * Builds the speaker label from the person each time it is asked for, but keeps the measured size
 * in the token, so a change of person has to go together with a new measurement.
 */
#include "editorcore/PersonToken.h"

#include "data/Person.h"
#include "data/StyleList.h"
#include "utils/Markers.h"

PersonToken::PersonToken(std::shared_ptr<Person> p)
    : StyledToken(kastr(PERSON_STRING)), person(std::move(p)) {}

bool PersonToken::hasSameRenderAttr(const StyledToken&) const {
    return false;
}

kastr PersonToken::getDisplayString() const {
    return person ? person->getName() + u": " : kastr(u"?: ");
}

void PersonToken::calcAndSetWidth(EditorTextMeasurer& measurer, const TextFont& font,
                                  bool fixedWidth) {
    if (fixedWidth) {
        height = measurer.getCharHeight(font);
        // With the label "Ann: " and an average width of 8, the token is 5 * 8 = 40 wide.
        width = measurer.getAverageCharWidth(font) * static_cast<int>(getDisplayString().size());
        return;
    }
    // The bold flag goes into a copy, so the caller's font stays as it is.
    TextFont bold = font;
    bold.style |= STYLE_BOLD;
    const TextExtent extent = measurer.getTextExtent(getDisplayString(), bold);
    width = extent.width;
    height = extent.height;
}

void PersonToken::setPerson(EditorTextMeasurer& measurer, std::shared_ptr<Person> value,
                            const TextFont& font) {
    person = std::move(value);
    calcAndSetWidth(measurer, font, false);
}
