#pragma once

#include <string>
#include <string_view>

class wxString;

/// Reduces HTML that comes from outside (bodies the online service sends: terms, news, agreement
/// documents) to a small set of harmless markup before an HTML view shows it. The markup is
/// parsed with the toolkit's HTML parser; only paragraphs, line breaks, emphasis, headings,
/// lists, tables and links with an https or mailto address are kept, each with the few
/// attributes it needs. Every other tag is dropped with its attributes while its text stays;
/// scripts, style sheets, frames, objects and the document head are dropped with their content.
/// Text comes out escaped, so what the parser read as text is never read as markup again.
/// Markup nested deeper than the parser can take is shown as plain text instead.
/// Any thread (the toolkit's parser keeps no global state); wxBase and the HTML library only.
class HtmlSanitizer {
public:
    /// UTF-8 in, UTF-8 out. Invalid UTF-8 sequences become U+FFFD.
    static std::string sanitize(std::string_view html);
    /// The same on a decoded text.
    static wxString sanitizeMarkup(const wxString& html);

    /// The text with the characters that start markup or entities escaped, for plain texts that
    /// are placed into a page (titles, dates, names). UTF-8 stays as it is.
    static std::string escapeText(std::string_view text);

    /// The bytes as UTF-8, every invalid sequence replaced by U+FFFD.
    static wxString decodeUtf8Lossy(std::string_view bytes);

    /// The deepest nesting of tags the sanitiser parses; deeper markup is shown as plain text.
    static constexpr int MAX_NESTING = 1000;
};
