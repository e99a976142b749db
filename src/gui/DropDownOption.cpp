#include "gui/DropDownOption.h"

int DropDownOption::nextId = 0;

DropDownOption::DropDownOption() : id(++nextId) {}

DropDownOption::DropDownOption(const wxString& title) : title(title), id(++nextId) {}

DropDownOption::DropDownOption(const wxString& title, const wxString& details)
    : title(title), details(details), id(++nextId) {}

template class TypedDropDownOption<wxString>;
template class TypedDropDownOption<int>;
