#pragma once

#include "dnd/DropInterfaces.h"

#include <any>
#include <typeinfo>

/// Accepts exactly the drag data that holds a value of precisely the type T: a weak pointer to
/// a memoable item for entity rows (an expired one is accepted all the same), an int for
/// mnemonic ids. Empty data and any other content are refused; nothing is an error.
template <typename T> class InternalDropDataValidator : public IInternalDropDataValidator {
public:
    bool validateDropData(std::any data) override {
        return data.has_value() && data.type() == typeid(T);
    }
};
