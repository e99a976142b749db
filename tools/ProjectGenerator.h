#pragma once

#include <memory>

class Project;

/// What `generateProject` builds.
struct ProjectGeneratorOptions {
    int texts = 10;
    int words = 1000; ///< per text
    int codes = 20;
    int codings = 100; ///< over all texts
    unsigned seed = 1;
};

/// Builds a synthetic, registered project for tests, benchmarks and reviews: texts with
/// paragraphs, timestamps, stylings, speakers (persons with their ranges) and media files shared
/// between texts, a code tree with code memos, codings, comments with memos, groups of texts and
/// codes with memos and a project-wide memo. The same options give the same project. The caller
/// removes it with `ProjectRegistry::remove`. GUI (or main) thread.
std::shared_ptr<Project> generateProject(const ProjectGeneratorOptions& options);
