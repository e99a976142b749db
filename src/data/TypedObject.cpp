/*
 * Keeps one entry per enumeration key and finds it by trying the inline slot first, then a linear
 * search of the list.
 */
#include "data/TypedObject.h"

bool TypedObjectBase::findAspect(size_t key, uint64_t& mask, uint64_t& own) const {
    if (hasFirst_ && first_.key == key) {
        mask = first_.mask;
        own = first_.own;
        return true;
    }
    for (const Aspect& a : more_) {
        if (a.key == key) {
            mask = a.mask;
            own = a.own;
            return true;
        }
    }
    // On a miss the outputs keep the caller's values, so callers set them beforehand.
    return false;
}

void TypedObjectBase::initTypeAspect(size_t key, uint64_t mask, uint64_t own) {
    if (!hasFirst_ || first_.key == key) {
        first_ = {key, mask, own};
        hasFirst_ = true;
        return;
    }
    for (Aspect& a : more_) {
        if (a.key == key) {
            a.mask = mask;
            a.own = own;
            return;
        }
    }
    more_.push_back({key, mask, own});
}
