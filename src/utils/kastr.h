#pragma once

#include <string>

/// The program's own wide string: UTF-16 code units on every platform. Document text, names
/// and titles are kastr; every position and length counts UTF-16 code units (a character
/// outside the basic plane counts two), as the stored project files do.
///
/// wchar_t and wxString hold UTF-32 on Linux: never build one straight from a kastr, convert
/// through Converter.
using kastr = std::u16string;
using kachar = char16_t;
