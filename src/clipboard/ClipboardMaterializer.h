#pragma once

#include "clipboard/ClipboardCapture.h"
#include "data/StyleList.h"
#include "utils/Range.h"
#include "utils/Timestamp.h"
#include "utils/kastr.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Document;
class Person;

/// A speaker change of materialized content: where in its text the person begins to speak.
struct MaterializedPersonChange {
    int32_t position = 0;
    kastr name;

    bool operator==(const MaterializedPersonChange&) const = default;
};

/// Content ready to be inserted into a target document, all positions in `text`.
struct MaterializedClipboardSelection {
    kastr text; ///< markers resolved for the target
    /// Paragraph starts in `text`: of one selection without prefix or suffix, its snapshot's
    /// starts mapped (0 among them); otherwise the positions just after each U+2029.
    std::vector<int32_t> paragraphStarts;
    StyleList styles;
    /// Timestamps to register at positions of `text`; empty unless the target is a `Text`.
    std::vector<std::pair<int32_t, Timestamp>> timestamps;
    /// Speakers to re-create; empty unless the target is a `Text`.
    std::vector<MaterializedPersonChange> persons;
    /// True when built from captured selections, false for plain text of another program.
    bool rich = false;
};

/// Turns a captured selection into insertable content for a target. Into a `Text` speaker
/// markers leave the text (they come back as person changes, re-created by the paste) and
/// timestamp markers stay, with their values; into anything else, or for no target, every
/// marker becomes its text. Stateless; GUI thread.
class ClipboardMaterializer {
public:
    /// One marker of a captured text and what takes its place.
    struct Replacement {
        int32_t position = 0; ///< the marker's position in the selection's text
        int32_t length = 0;   ///< code units replaced (1 here)
        kastr text;           ///< what is put in their place; may be empty
    };

    /// Maps positions of a text to positions after its replacements were made. Immutable.
    class PositionMap {
    public:
        /// Sorts the replacements by position (stable).
        explicit PositionMap(std::vector<Replacement> replacements);
        /// The position moved by every replacement strictly before it; a position on a marker
        /// maps to where the marker's replacement begins.
        int32_t map(int32_t position) const;
        /// Start and end mapped separately: a range ending on a marker does not take in its
        /// replacement, a range holding it grows or shrinks with it.
        Range map(const Range& range) const;
        const std::vector<Replacement>& getReplacements() const { return replacements_; }

    private:
        std::vector<Replacement> replacements_;
        std::vector<int64_t> shifts_; ///< shifts_[i]: the total change of the first i
    };

    /// The selection for the target (may be empty: no document).
    static MaterializedClipboardSelection materialize(const ClipboardSelection& selection,
                                                      const std::shared_ptr<Document>& target);
    /// The styles `materialize` gives the selection for the target, without building its text.
    static StyleList stylesFor(const ClipboardSelection& selection,
                               const std::shared_ptr<Document>& target);
    /// Each start mapped, same length and order.
    static std::vector<int32_t> mapParagraphs(const std::vector<int32_t>& starts,
                                              const PositionMap& map);
    /// Every style range mapped; ranges of a style that come to touch are joined.
    static StyleList mapStyles(const StyleList& styles, const PositionMap& map);
};

/// Finds the person a pasted speaker change names among the persons of the target document.
class ClipboardPersonResolver {
public:
    /// The first person registered for the document (registry order) whose name equals the
    /// name code unit for code unit; null when none does.
    static std::shared_ptr<Person> findByName(const std::shared_ptr<Document>& document,
                                              const kastr& name);
};
