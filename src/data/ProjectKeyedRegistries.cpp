/*
 * Keeps a process-wide list of registry names with a function each that tells whether the registry
 * has entries for a project's address. The destructor of a project walks it through checkReleased,
 * which aborts in debug builds at the first hit.
 */
#include "data/ProjectKeyedRegistries.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Ledger {
    std::mutex mutex;
    std::vector<std::pair<const char*, ProjectKeyedRegistries::Holds>> registries;
};

// Never destroyed: projects may die late in the process.
Ledger& ledger() {
    static Ledger* l = new Ledger;
    return *l;
}

} // namespace

void ProjectKeyedRegistries::add(const char* name, Holds holds) {
    std::lock_guard lock(ledger().mutex);
    ledger().registries.emplace_back(name, holds);
}

const char* ProjectKeyedRegistries::holding(const Project* project) {
    std::vector<std::pair<const char*, Holds>> registries;
    {
        std::lock_guard lock(ledger().mutex);
        // The callbacks run on a copy, without the ledger's mutex: each takes its registry's own
        // lock, and holding both could deadlock with a registry that adds itself while locked.
        registries = ledger().registries;
    }
    for (const auto& [name, holds] : registries) {
        if (holds(project))
            return name;
    }
    return nullptr;
}

void ProjectKeyedRegistries::checkReleased([[maybe_unused]] const Project* project) {
#ifndef NDEBUG
    if (const char* name = holding(project)) {
        std::fprintf(stderr,
                     "A project is destroyed while the %s registry still holds entries under its "
                     "address; remove it with ProjectRegistry::remove or clear its entries first\n",
                     name);
        std::abort();
    }
#endif
}
