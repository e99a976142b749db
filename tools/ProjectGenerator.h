#pragma once

#include <memory>

class Project;

/// What `generateProject` builds.
struct ProjectGeneratorOptions {
    int texts = 10;
    int words = 1000; ///< per text
    int codes = 20;
    int codeLevels = 4;   ///< the code tree's deepest level (the top level is 1)
    int codings = 100;    ///< over all texts
    int aiDialogs = 0;    ///< AI dialogs, each about a paragraph of a text
    int dialogTurns = 10; ///< paragraphs of each AI dialog, questions and answers alternating
    int aiComments = 0;   ///< AI comments on texts, each with an impulse and a reply
    unsigned seed = 1;
    /// Adds what the code tables count: AI comments with impulses, AI dialogs with codings in
    /// both documents (also members of groups), codings inside comment, text, group and code
    /// memos, and touching and zero-length codings. Drawn from a random stream of their own, so
    /// the rest of the project stays as it is without the flag.
    bool analysis = false;
};

/// Builds a synthetic, registered project for tests, benchmarks and reviews: texts with
/// paragraphs, timestamps, stylings, speakers (persons with their ranges) and media files shared
/// between texts (every other text's paragraphs open with a timestamp and then the speaker, the
/// others open with the speaker and close with a timestamp), a code tree with code memos, codings,
/// comments with memos, groups of texts and codes with memos and a project-wide memo. With AI
/// dialogs or AI comments asked for, also AI content: three AI meta informations with prompt texts
/// (two of one model), dialogs with answers written by them, a comment and memos, AI impulses on
/// every tenth text, AI comments with an impulse and a reply, and the comment on all AI impulses.
/// The same options give the same project. The caller removes it with `ProjectRegistry::remove`.
/// GUI (or main) thread.
std::shared_ptr<Project> generateProject(const ProjectGeneratorOptions& options);
