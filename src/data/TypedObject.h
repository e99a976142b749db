#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

/// Run-time kind tags, one "aspect" per tag enumeration. An aspect holds the object's own bit
/// and a mask of its own bit or'ed with its bases' bits. The first aspect is kept inline; an
/// object tagged by more enumerations (a comment is a passage kind and a data item kind) keeps
/// the others in a list. Shared as a virtual base by every `TypedObject<E>` of an object.
class TypedObjectBase {
public:
    virtual ~TypedObjectBase() = default;

    /// Reads the aspect of the enumeration whose key is given; false when the object has none.
    bool findAspect(size_t key, uint64_t& mask, uint64_t& own) const;

protected:
    /// Sets or overwrites the aspect of one enumeration.
    void initTypeAspect(size_t key, uint64_t mask, uint64_t own);

private:
    struct Aspect {
        size_t key = 0;
        uint64_t mask = 0;
        uint64_t own = 0;
    };
    Aspect first_;
    bool hasFirst_ = false;
    std::vector<Aspect> more_;
};

template <class E> inline size_t typeAspectKey() {
    return typeid(E).hash_code();
}

/// The kind tags of one enumeration E. Constructors of the concrete kinds call `initType`.
template <class E> class TypedObject : public virtual TypedObjectBase {
public:
    /// True when the object has an aspect for E and its own bit equals the value.
    bool matchesExactType(E value) const {
        uint64_t mask = 0, own = 0;
        return findAspect(typeAspectKey<E>(), mask, own) && own == static_cast<uint64_t>(value);
    }
    /// True when the object's mask shares a bit with the given bits.
    bool matchesType(uint64_t bits) const {
        uint64_t mask = 0, own = 0;
        return findAspect(typeAspectKey<E>(), mask, own) && (mask & bits) != 0;
    }
    /// The own bit; 0 when the object has no aspect for E.
    uint64_t getExactType() const {
        uint64_t mask = 0, own = 0;
        return findAspect(typeAspectKey<E>(), mask, own) ? own : 0;
    }
    uint64_t getTypeMask() const {
        uint64_t mask = 0, own = 0;
        return findAspect(typeAspectKey<E>(), mask, own) ? mask : 0;
    }

protected:
    void initType(uint64_t mask, E own) {
        initTypeAspect(typeAspectKey<E>(), mask | static_cast<uint64_t>(own),
                       static_cast<uint64_t>(own));
    }
};

/// A test of objects by their kind tags of enumeration E. The default filter accepts every
/// object; `of` accepts objects whose mask shares a bit with the given bits; `exact` those whose
/// own bit equals the value; `||` accepts what either side accepts. An object without an
/// aspect for E is rejected by `of` and `exact`.
template <class E> class TypeFilter {
public:
    TypeFilter() { clauses_.push_back({Kind::All, 0}); }

    static TypeFilter of(uint64_t bits) { return TypeFilter(Kind::Of, bits); }
    static TypeFilter exact(E value) {
        return TypeFilter(Kind::Exact, static_cast<uint64_t>(value));
    }

    TypeFilter operator||(const TypeFilter& other) const {
        TypeFilter result = *this;
        result.clauses_.insert(result.clauses_.end(), other.clauses_.begin(), other.clauses_.end());
        return result;
    }

    bool accepts(const TypedObjectBase& object) const {
        uint64_t mask = 0, own = 0;
        const bool has = object.findAspect(typeAspectKey<E>(), mask, own);
        for (const Clause& c : clauses_) {
            if (c.kind == Kind::All)
                return true;
            if (!has)
                continue;
            if (c.kind == Kind::Of && (mask & c.bits) != 0)
                return true;
            if (c.kind == Kind::Exact && own == c.bits)
                return true;
        }
        return false;
    }
    bool operator()(const TypedObjectBase& object) const { return accepts(object); }

private:
    enum class Kind { All, Of, Exact };
    struct Clause {
        Kind kind;
        uint64_t bits;
    };
    TypeFilter(Kind kind, uint64_t bits) { clauses_.push_back({kind, bits}); }
    std::vector<Clause> clauses_;
};
