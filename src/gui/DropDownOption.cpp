/*
 * Strips emphasis marks from texts and numbers options from one shared counter, which the three
 * constructors raise before they store it.
 */
#include "gui/DropDownOption.h"

wxString withoutEmphasisMarks(const wxString& text) {
    if (text.find('<') == wxString::npos)
        return text;
    wxString plain = text;
    plain.Replace("<em>", "");
    plain.Replace("</em>", "");
    return plain;
}

int DropDownOption::nextId = 0;

DropDownOption::DropDownOption() : id(++nextId) {}

DropDownOption::DropDownOption(const wxString& title) : title(title), id(++nextId) {}

DropDownOption::DropDownOption(const wxString& title, const wxString& details)
    : title(title), details(details), id(++nextId) {}

// The header declares these instantiations extern, so their code has to be emitted here; without
// it, users of the type can fail to link.
template class TypedDropDownOption<wxString>;
template class TypedDropDownOption<int>;
template class TypedDropDownOption<CodeFilterOperator>;
