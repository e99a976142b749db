#pragma once

class Project;

/// The registries that keep entries under a project's address say here how to look for them.
/// In debug builds a project that is being destroyed asks, and stops the program when a
/// registry still holds entries under its address: a later project at the same address would
/// take them for its own.
namespace ProjectKeyedRegistries {

/// Whether the registry holds entries under the project's address. Called without any lock of
/// the project layer held; it takes the registry's own lock.
using Holds = bool (*)(const Project* project);

/// Adds a registry (once, when its state is made); `name` is static text.
void add(const char* name, Holds holds);

/// The name of the first registry that still holds entries under the project's address, or
/// null.
const char* holding(const Project* project);

/// In debug builds: stops the program with a message naming the registry when one still holds
/// entries under the project's address. Does nothing in release builds.
void checkReleased(const Project* project);

} // namespace ProjectKeyedRegistries
