// The change kind of each revision, from its state, its number and its predecessor.

#include "converters/cvs/CVSAnalysisEngine.h"
#include "converters/cvs/CVSRevisionNumber.h"

#include <algorithm>

namespace vantrel::converters::cvs {

using framework::CommonChangeKind;
using framework::CommonChangesetType;

namespace {

// Fragments searched for inside the comments that cvs writes itself when a file is added on a
// branch. They must match its wording exactly, spaces included.
constexpr const char* InitiallyAddedText = " was initially added on branch ";
constexpr const char* AddedOnBranchText = " was added on branch ";

} // namespace

// Needs a dead revision with an automatic comment. A file's first revision must say it was
// initially added on a branch; one with a predecessor must be the first on its branch and say it
// was added there.
bool CVSAnalysisEngine::LooksLikePlaceholder(const CVSHistoryItem& item, const std::string& comment) {
    if (!item.IsDead() || !comment.starts_with(CVSAnalysisProvider::AutoCommentStart)) {
        return false;
    }
    if (!item.PreviousRevision()) {
        return comment.find(InitiallyAddedText) != std::string::npos;
    }
    const auto parts = CVSRevisionNumber::Split(item.Revision());
    return parts.size() >= 4 && parts.back() == "1" && comment.find(AddedOnBranchText) != std::string::npos;
}

// Works in separate passes. The placeholders of all changesets are collected first, because the
// kind of a revision also depends on whether its predecessor is one. They are removed last, since
// the kinds are computed from the links to them.
void CVSAnalysisEngine::ComputeChangeKinds(ChangesetList& changesets) {
    m_placeholders.clear();
    for (const ChangesetPtr& changeset : changesets) {
        if (changeset->Type() != CommonChangesetType::File) {
            continue;
        }
        for (const ItemPtr& file : changeset->ReadOnlyFiles()) {
            if (LooksLikePlaceholder(*file, changeset->Comment())) {
                m_placeholders.insert(file.get());
            }
        }
    }
    for (const ChangesetPtr& changeset : changesets) {
        auto& files = changeset->Files();
        std::sort(files.begin(), files.end(), framework::HistoryItemSecondaryComparer::Instance);
        for (const ItemPtr& file : files) {
            file->SetChangeKind(ComputeChangeKind(*file));
        }
    }
    if (m_placeholders.empty()) {
        return;
    }
    // A placeholder changes nothing: it leaves the history, and the file arrives with the next
    // live revision.
    for (const ChangesetPtr& changeset : changesets) {
        auto& files = changeset->Files();
        for (const ItemPtr& file : files) {
            // The next live revision loses its link to the placeholder, so it stands as the first
            // one of its file, in line with the Add that ComputeChangeKind gave it. A dead
            // successor keeps its link.
            if (file->PreviousRevision() && IsPlaceholderRevision(*file->PreviousRevision()) &&
                !file->IsDead()) {
                file->SetPreviousRevision(nullptr);
            }
        }
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&](const ItemPtr& file) { return IsPlaceholderRevision(*file); }),
                    files.end());
    }
    // A changeset that held placeholders alone is now empty and goes with them.
    changesets.erase(
        std::remove_if(changesets.begin(), changesets.end(),
                       [](const ChangesetPtr& changeset) { return changeset->ReadOnlyFiles().empty(); }),
        changesets.end());
}

// The changeset's type decides first; revision numbers matter for File changesets only. An item
// without a changeset is treated as belonging to one of those.
CommonChangeKind CVSAnalysisEngine::ComputeChangeKind(const CVSHistoryItem& file) const {
    const auto changeset = file.Changeset();
    const CommonChangesetType type = changeset ? changeset->Type() : CommonChangesetType::File;
    if (type == CommonChangesetType::Tag) {
        return CommonChangeKind::Label;
    }
    if (type == CommonChangesetType::Branch) {
        return CommonChangeKind::Branch;
    }
    if (type != CommonChangesetType::File) {
        return CommonChangeKind::None;
    }
    // cvs's placeholders say the file is not there yet: no change, and the next live revision
    // brings the file.
    if (IsPlaceholderRevision(file)) {
        return CommonChangeKind::None;
    }
    const ItemPtr& previous = file.PreviousRevision();
    // Tested before the number rules, or a live revision after a dead placeholder would be taken
    // for a branch or an undelete.
    if (!file.IsDead() && previous && IsPlaceholderRevision(*previous)) {
        return CommonChangeKind::Add;
    }
    const auto rules = m_store
                           ? m_store->RulesFor(file.Name())
                           : CVSAnalysisProvider::RevisionRules{CVSAnalysisProvider::DefaultInitialRevision,
                                                                CVSAnalysisProvider::BranchStartSuffixText};
    // A file's first revision is not always 1.1: after `cvs commit -r 2.0` cvs starts the folder's
    // new files at 2.1.
    const bool initial = file.Revision() == rules.InitialRevision || !previous;
    // A branch start needs a predecessor to branch from; without one, the revision already counts
    // as initial above.
    const bool branchStart = file.Revision().ends_with(rules.BranchStartSuffix) && previous;
    if (!file.IsDead()) {
        if (initial) {
            return CommonChangeKind::Add;
        }
        if (branchStart) {
            return CommonChangeKind::Branch;
        }
        // The file comes back after a removal. The line counts tell whether its content changed as
        // well: with 0 added and 0 removed it is a plain undelete.
        if (previous && previous->IsDead()) {
            return file.LinesAdded != 0 || file.LinesRemoved != 0
                       ? CommonChangeKind::Edit | CommonChangeKind::Undelete
                       : CommonChangeKind::Undelete;
        }
        return CommonChangeKind::Edit;
    }
    // A first revision that is already dead both adds and deletes the file, so the path gets a
    // history without a live version.
    if (initial) {
        return CommonChangeKind::Add | CommonChangeKind::Delete;
    }
    if (branchStart) {
        return CommonChangeKind::Branch | CommonChangeKind::Delete;
    }
    return CommonChangeKind::Delete;
}

} // namespace vantrel::converters::cvs
