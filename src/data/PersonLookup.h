#pragma once

#include <memory>
#include <vector>

class Document;
class MetaInfoRange;
class Person;

/// The person at a position as `PersonRegistry::getPerson` finds it (the first person range of
/// the document that holds the position), with the ranges read once: writing out a long text
/// asks for every speaker marker. When the ranges do not overlap, at most one holds a position
/// and a binary search finds it; otherwise the ranges are scanned in registry order. A snapshot:
/// later changes of the registry are not seen. Thread of the project data.
class PersonLookup {
public:
    explicit PersonLookup(const Document* document);
    ~PersonLookup();

    /// The person whose range holds the position; null when none.
    std::shared_ptr<Person> at(int pos) const;

private:
    std::vector<std::shared_ptr<MetaInfoRange>> ranges_;
    std::vector<std::shared_ptr<MetaInfoRange>> sorted_;
    bool disjoint_ = true;
};
