#pragma once

#include "utils/EnumNames.h"

#include <wx/string.h>

#include <utility>

/// The text without the emphasis marks "<em>" and "</em>" of painted texts.
wxString withoutEmphasisMarks(const wxString& text);

/// One entry of a drop-down list or painted menu: a title, an optional details text and an id
/// unique within the run (ids start at 1 and increase by 1 per option made). Options belong to
/// the window that makes them, never to the control or the popup. A title may carry emphasis
/// marks, which the rows paint as emphasis. GUI thread only.
class DropDownOption {
public:
    DropDownOption();
    explicit DropDownOption(const wxString& title);
    DropDownOption(const wxString& title, const wxString& details);
    virtual ~DropDownOption() = default;

    int getId() const { return id; }
    const wxString& getTitle() const { return title; }
    /// The title as rows and text fields show it: without the emphasis marks.
    wxString getShownTitle() const { return withoutEmphasisMarks(title); }
    const wxString& getDetails() const { return details; }
    /// The second line of the entry (a row shows it from its next layout on).
    void setDetails(const wxString& text) { details = text; }

private:
    static int nextId;

    wxString title;
    wxString details;
    int id;
};

/// An option carrying a value of the filling window's own type, handed back when the option
/// is chosen.
template <typename T> class TypedDropDownOption : public DropDownOption {
public:
    TypedDropDownOption(const wxString& title, const wxString& details, T value)
        : DropDownOption(title, details), value(std::move(value)) {}
    T getValue() const { return value; }

private:
    T value;
};

extern template class TypedDropDownOption<wxString>;
extern template class TypedDropDownOption<int>;
extern template class TypedDropDownOption<CodeFilterOperator>;
