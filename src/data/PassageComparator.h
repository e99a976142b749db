#pragma once

#include <memory>

class Passage;

/// A strict weak ordering of passages for lists that are written out in reading order: by
/// start, then the longer passage first, then by kind (document ranges with their kinds such as
/// style runs and paragraphs, comments, codings, meta-information ranges, any other passage),
/// then two codings with codes by their codes' coordinates, an ancestor before its
/// descendants. Null sorts after everything; equivalent passages compare false both ways, so a
/// stable sort keeps their order.
struct PassageComparator {
    bool operator()(const std::shared_ptr<Passage>& a, const std::shared_ptr<Passage>& b) const;
};
