// An imported file's trunk. `cvs import` makes 1.1 and 1.1.1.1 of one date and sets the vendor
// branch as the file's default branch, so `cvs checkout` (with or without -D) gives the vendor
// revisions until the first trunk commit after 1.1 clears it. Those vendor revisions are the
// trunk's: 1.1.1.1 is its add (with the keywords cvs expands for it), later ones its edits, and
// the first trunk commit follows the last of them. 1.1 leaves the list of changes.

#include "converters/cvs/CVSAnalysisEngine.h"
#include "converters/cvs/CVSRevisionNumber.h"

#include <algorithm>

namespace vantrel::converters::cvs {

namespace {

constexpr const char* VendorBranchNumber = "1.1.1";

bool IsVendorRevision(const std::string& revision) {
    return CVSRevisionNumber::Split(revision).size() == 4 &&
           CVSRevisionNumber::IsOnBranch(revision, VendorBranchNumber);
}

} // namespace

void CVSAnalysisEngine::ApplyVendorTrunk(ChangesetList& parsed) {
    std::set<const CVSChangeset*> dropped;
    for (auto& [path, revisions] : m_store->FileRevisions) {
        if (m_store->RulesFor(path).InitialRevision != CVSAnalysisProvider::VendorImportRevision) {
            continue;
        }
        ItemPtr first;
        ItemPtr firstTrunkCommit;
        std::vector<ItemPtr> vendor;
        for (const ItemPtr& revision : revisions) {
            const auto parts = CVSRevisionNumber::Split(revision->Revision());
            if (revision->Revision() == CVSAnalysisProvider::DefaultInitialRevision) {
                first = revision;
            } else if (parts.size() == 2) {
                if (!firstTrunkCommit || CVSRevisionNumber::CompareNumerically(
                                             revision->Revision(), firstTrunkCommit->Revision()) < 0) {
                    firstTrunkCommit = revision;
                }
            } else if (IsVendorRevision(revision->Revision())) {
                vendor.push_back(revision);
            }
        }
        std::sort(vendor.begin(), vendor.end(), [](const ItemPtr& a, const ItemPtr& b) {
            return CVSRevisionNumber::CompareNumerically(a->Revision(), b->Revision()) < 0;
        });
        if (!first || vendor.empty() ||
            vendor.front()->Revision() != CVSAnalysisProvider::VendorImportRevision) {
            continue;
        }
        // The vendor revisions made while the vendor branch was the default one.
        std::size_t effective = 0;
        while (effective < vendor.size() &&
               (!firstTrunkCommit || vendor[effective]->Date() < firstTrunkCommit->Date())) {
            ++effective;
        }
        if (effective == 0) {
            continue;
        }
        for (std::size_t i = 0; i < effective; ++i) {
            vendor[i]->SetBranch("");
            m_vendorTrunk.insert(vendor[i].get());
        }
        vendor.front()->SetPreviousRevision(nullptr);
        if (firstTrunkCommit && firstTrunkCommit->PreviousRevision() == first) {
            firstTrunkCommit->SetPreviousRevision(vendor[effective - 1]);
        }
        if (const auto changeset = first->Changeset()) {
            dropped.insert(changeset.get());
        }
    }
    if (dropped.empty()) {
        return;
    }
    // A one-revision changeset of 1.1 holds that revision alone.
    parsed.erase(std::remove_if(parsed.begin(), parsed.end(),
                                [&](const ChangesetPtr& changeset) {
                                    return dropped.count(changeset.get()) &&
                                           changeset->ReadOnlyFiles().size() == 1;
                                }),
                 parsed.end());
}

} // namespace vantrel::converters::cvs
