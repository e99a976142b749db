/*
 * Numbers mnemonics from 1 through an atomic counter; copies keep their id.
 */
#include "data/Mnemonic.h"

#include <atomic>

namespace {
std::atomic<int> nextMnemonicId{1};
}

Mnemonic::Mnemonic(const kastr& abbreviation, const kastr& text)
    : id_(nextMnemonicId.fetch_add(1)), abbreviation_(abbreviation), text_(text) {}
