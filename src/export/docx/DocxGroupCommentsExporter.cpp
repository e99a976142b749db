/*
 * Walks the project's groups, writes headings and comment blocks into the inherited builder, and
 * saves the package once the walk is done. Groups and their members pass through the same comment
 * routine, so both get the same separators and the same empty box.
 */
#include "export/docx/DocxGroupCommentsExporter.h"

#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "export/docx/DocxParagraph.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <algorithm>
#include <utility>

DocxGroupCommentsExporter::DocxGroupCommentsExporter(std::shared_ptr<Project> project)
    : project_(std::move(project)) {}

void DocxGroupCommentsExporter::doExport(const std::filesystem::path& target) {
    // The new builder takes the options as they are now and discards the content of an earlier
    // run, so setDocxOptions has to come before this call.
    builder = DocxBuilder(docxOptions_);
    insertHeadingWithAIEmphasis(uiText("EXPORT_GROUP_COMMENTS_TITLE"), 1);
    // Without a project the report holds just its title.
    if (project_)
        for (const auto& group : GroupRegistry::getAllGroups(project_))
            exportGroup(group);
    builder.writeDocx(target);
}

void DocxGroupCommentsExporter::exportGroup(const std::shared_ptr<Group>& group) {
    builder.insertHeading(Converter::kastr2str(group->getName()), 2);
    exportClassicComments(group);
    insertHeadingWithAIEmphasis(uiText("EXPORT_GROUP_COMMENTS_MEMBERS"), 3);
    // The group holds its members weakly; one that no longer exists is passed over.
    for (const auto& member : group->getMember())
        if (auto alive = member.lock())
            exportMember(alive);
}

void DocxGroupCommentsExporter::exportMember(const std::shared_ptr<Groupable>& member) {
    // A member that cannot carry memos gets no heading either.
    const auto owner = std::dynamic_pointer_cast<Memoable>(member);
    if (!owner)
        return;
    if (owner->matchesExactType(DataItemType::AIDialog))
        insertHeadingWithCharStyle(Converter::kastr2wxstr(owner->getName()), 3, "kaAIWordChar");
    else
        builder.insertHeading(Converter::kastr2str(owner->getName()), 3);
    exportClassicComments(owner);
}

void DocxGroupCommentsExporter::exportClassicComments(const std::shared_ptr<Memoable>& owner) {
    const auto memos = owner->getMemos();
    if (memos.empty()) {
        builder.newCommentParagraph();
        return;
    }
    for (std::size_t i = 0; i < memos.size(); ++i) {
        exportComment(memos[i], true);
        // The line of 36 equals signs stands between comments, not after the last: three comments
        // give two lines.
        if (i + 1 < memos.size()) {
            builder.newStandardParagraph();
            builder.addText(std::string(36, '='), DocxParagraph::FLAG_BOLD);
        }
    }
}

void DocxGroupCommentsExporter::insertHeadingWithCharStyle(const wxString& text, int level,
                                                           const std::string& charStyle) {
    builder.newStyleParagraph("kaberschrift" + std::to_string(std::clamp(level, 1, 4)));
    builder.addTextWithCharStyle(Converter::wxstr2str(text), charStyle);
}
