/*
 * Ties a range to a shared document and decides whether ranges may grow, merge or count as
 * neighbours. The setters store the new range first and then pass the old one to the registry
 * through one shared step. Trimming and widening search with local positions and call a setter at
 * most once. The merge and neighbour tests combine exact type, document object and range, and read
 * the document's text where ranges merely touch or leave a gap.
 */
#include "data/Passage.h"

#include "data/Document.h"
#include "data/PassageRegistry.h"
#include "data/SpeakerLayout.h"
#include "utils/HashCode.h"
#include "utils/Markers.h"

Passage::Passage(const std::shared_ptr<Document>& document, const Range& range,
                 PassagePolicy policy)
    : document_(document), range_(range), policy_(policy) {
    initType(0, PassageType::Passage);
}

// The life cycle is default-constructed, so the copy starts its own instead of taking over the
// source's times.
Passage::Passage(const Passage& other)
    : TypedObjectBase(other), TypedObject<PassageType>(other), DataItem(other), LifeCycle(),
      document_(other.document_), range_(other.range_), policy_(other.policy_) {}

Passage& Passage::operator=(const Passage& other) {
    if (this != &other) {
        TypedObject<PassageType>::operator=(other);
        DataItem::operator=(other);
        document_ = other.document_;
        range_ = other.range_;
        policy_ = other.policy_;
    }
    return *this;
}

Passage::~Passage() = default;

std::shared_ptr<Passage> Passage::clone() const {
    return std::make_shared<Passage>(*this);
}

bool Passage::mergeable(const std::shared_ptr<Passage>& partner) const {
    return mergeable(partner.get());
}

bool Passage::mergeable(const Passage* partner) const {
    return partner && mergeable(*partner, partner->getRange());
}

bool Passage::mergeable(const Passage& partner, const Range& r) const {
    return getExactType() == partner.getExactType() && document_ == partner.document_ &&
           range_.mergeable(r);
}

// Built from the range and the document, so the value changes when the passage moves; a container
// hashing by it must not hold the passage during a move.
int Passage::hashCode() const {
    HashCode h;
    h.add(range_.hashCode());
    addToHash(h, document_.get());
    return h.getHashCode();
}

std::string Passage::toString() const {
    return "Passage " + std::to_string(getId()) + " (" + std::to_string(getStart()) + ", " +
           std::to_string(getLength()) + ")";
}

bool Passage::isLessThen(const Passage& other) const {
    return range_ < other.range_;
}

std::shared_ptr<Project> Passage::getProject() const {
    return document_ ? document_->getProject() : DataItem::getProject();
}

// Must run after range_ has its new value: the registry gets the passage as it is now and the old
// range separately.
void Passage::rangeChanged(const Range& before) {
    touch();
    PassageRegistry::passageRangeChanged(*this, before);
}

void Passage::setRange(const Range& range) {
    const Range before = range_;
    range_ = range;
    rangeChanged(before);
}

void Passage::setStart(int start) {
    const Range before = range_;
    range_.setStart(start);
    rangeChanged(before);
}

void Passage::setLength(int length) {
    const Range before = range_;
    range_.setLength(length);
    rangeChanged(before);
}

void Passage::trim() {
    if (!document_ || getStart() >= document_->getContentLength())
        return;
    int s = getStart();
    int e = getEnd();
    while (s < e && document_->isInvisiblePosition(s))
        ++s;
    // If everything is invisible, s has already reached e and this loop does not run: 4 to 7
    // becomes start 7 with length 0.
    while (e > s && document_->isInvisiblePosition(e - 1))
        --e;
    // An unchanged range is not set again, which spares the time stamp and the registry call.
    if (s != getStart() || e != getEnd())
        setRange(Range(s, e - s));
}

void Passage::trimParSign() {
    if (!document_ || getStart() >= document_->getContentLength())
        return;
    int s = getStart();
    int e = getEnd();
    while (s < e && document_->isParSign(s))
        ++s;
    while (e > s && document_->isParSign(e - 1))
        --e;
    if (s != getStart() || e != getEnd())
        setRange(Range(s, e - s));
}

void Passage::extendEmptyPassage() {
    if (!document_ || getLength() > 0)
        return;
    const int len = document_->getContentLength();
    for (int p = std::max(0, getStart()); p < len; ++p) {
        if (!document_->isInvisiblePosition(p)) {
            setRange(Range(p, 1));
            return;
        }
    }
    // A start beyond the content is clamped: with start 12 and length 10 the first loop finds
    // nothing and this one begins at 9. If no character is visible, the passage stays as it is.
    for (int p = std::min(getStart(), len) - 1; p >= 0; --p) {
        if (!document_->isInvisiblePosition(p)) {
            setRange(Range(p, 1));
            return;
        }
    }
}

bool Passage::isInvisible() const {
    return !document_ || document_->isInvisibleRange(range_);
}

// For a passage from 5 to 8, text inserted at 8 extends it under PERSON but not under DEFAULT;
// text inserted at 5 extends it under neither.
bool Passage::appendPolicyMet(const Range& r) const {
    if (policy_ == PassagePolicy::PERSON)
        return getStart() < r.getStart() && r.getStart() <= getEnd();
    return getStart() < r.getStart() && r.getStart() < getEnd();
}

bool Passage::mergePolicyMet(const Passage&, const Range& r) const {
    if (policy_ == PassagePolicy::DEFAULT)
        return true;
    if (range_.intersects(r))
        return true;
    // Position where the two ranges meet, whichever comes first; −1 means there is a gap between
    // them.
    int touch = -1;
    if (getEnd() == r.getStart())
        touch = r.getStart();
    else if (r.getEnd() == getStart())
        touch = getStart();
    if (touch < 0)
        return false;
    // Must come before the look at the preceding character, which would otherwise read index −1.
    if (touch == 0)
        return true;
    // A separator just before the meeting point ends the earlier paragraph. With ranges 0 to 6 and
    // 6 to 9, a separator at 5 keeps them apart. The length test guards the index when the ranges
    // lie beyond the content.
    if (document_ && touch - 1 < document_->getContentLength() &&
        document_->getContent()[touch - 1] == PAR_CHAR)
        return false;
    // Neither do they where a turn begins: at a speaker marker after the timestamps that open
    // its paragraph.
    return !(document_ && SpeakerLayout::opensParagraph(*document_, touch));
}

// Reads the document of a alone, so both passages must belong to the same one and a must be the
// earlier. Overlapping ranges leave no gap to scan and give true.
bool Passage::onlyBlockSeparatorsBetweenPassages(const Passage& a, const Passage& b) {
    const auto& doc = a.getDocument();
    if (!doc)
        return false;
    const kastr& content = doc->getContent();
    const int to = std::min(b.getStart(), doc->getContentLength());
    for (int p = std::max(0, a.getEnd()); p < to; ++p) {
        const kachar c = content[p];
        if (c != PAR_CHAR && c != u'\r' && c != u'\n')
            return false;
    }
    return true;
}

bool Passage::isDirectNeighbour(const Passage& other) const {
    if (this == &other)
        return true;
    if (!document_ || document_ != other.document_)
        return false;
    if (getExactType() == other.getExactType() && range_.mergeable(other.range_))
        return true;
    // The passage that starts first goes first, as the scan runs forward from its end. Kinds are
    // not compared here, so overlapping passages of different kinds are neighbours too.
    return getStart() <= other.getStart() ? onlyBlockSeparatorsBetweenPassages(*this, other)
                                          : onlyBlockSeparatorsBetweenPassages(other, *this);
}

kastr Passage::buildReference() const {
    return document_ ? document_->getReferenceString(range_) : kastr();
}

// Both pointers must be non-null; the order itself comes from the virtual isLessThen of a.
bool Passage::compare(const std::shared_ptr<Passage>& a, const std::shared_ptr<Passage>& b) {
    return a->isLessThen(*b);
}

bool Passage::operator==(const Passage& other) const {
    return document_ == other.document_ && range_ == other.range_;
}
