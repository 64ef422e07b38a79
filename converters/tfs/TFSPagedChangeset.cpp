// The building of a changeset of more changes than a page, such as a branch, rename or undelete of
// a large folder: its changes are read, built and their folders collapsed a page at a time, and
// only what each page leaves is kept for the changeset's one group, so that memory follows the page
// size rather than the size of the folder.
#include "converters/tfs/TFSAnalysisEngine.h"
#include "converters/tfs/TFSPageCut.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/TraceManager.h"

#include <iterator>
#include <utility>

namespace vantrel::converters::tfs {

TFSAnalysisEngine::ChangesetPtr
TFSAnalysisEngine::BuildChangesetInPages(const vantrel::tfs::Changeset& header, bool& mapped) {
    auto changeset = NewChangeset(header);
    mapped = false;
    int pages = 0;
    const auto addPage = [&](std::vector<vantrel::tfs::Change> changes, bool firstGoesOn) {
        Session()->ThrowIfAborted();
        ++pages;
        auto read = std::make_shared<vantrel::tfs::Changeset>();
        read->ChangesetId = header.ChangesetId;
        read->Owner = header.Owner;
        read->Committer = header.Committer;
        read->Comment = header.Comment;
        read->CreationDate = header.CreationDate;
        read->Changes = std::move(changes);
        for (const auto& change : read->Changes) {
            mapped = mapped || TouchesMappings(change);
        }
        const auto page = BuildChangeset(read, firstGoesOn);
        for (const auto& item : page->ReadOnlyFiles()) {
            // Its own copy of the change, so that the page's changes go with the page.
            if (item->Change()) {
                item->SetChange(std::make_shared<const vantrel::tfs::Change>(*item->Change()));
            }
            item->SetChangeset(changeset);
            changeset->Files().push_back(item);
        }
    };

    const auto pathOf = [](const vantrel::tfs::Change& c) -> const std::string& { return c.Item.ServerItem; };
    const auto isFolder = [](const vantrel::tfs::Change& c) { return c.Item.IsFolder(); };
    const auto size = static_cast<std::size_t>(m_changesetPageSize);
    std::vector<vantrel::tfs::Change> page;
    std::string afterPath;
    int afterId = 0;
    for (bool more = true; more;) {
        auto read =
            m_server->QueryChangesetChanges(header.ChangesetId, afterPath, afterId, m_changesetPageSize);
        more = read.size() == size;
        if (read.empty()) {
            break;
        }
        afterPath = read.back().Item.ServerItem;
        afterId = read.back().Item.ItemId;
        for (auto& change : read) {
            if (page.size() >= size) {
                const std::size_t cut = PageCut(page, change.Item.ServerItem, pathOf, isFolder);
                std::vector<vantrel::tfs::Change> next(std::make_move_iterator(page.begin() + cut),
                                                       std::make_move_iterator(page.end()));
                page.resize(cut);
                const bool firstGoesOn = FirstGoesOn(page, change.Item.ServerItem, pathOf, isFolder);
                addPage(std::move(page), firstGoesOn);
                page = std::move(next);
            }
            page.push_back(std::move(change));
        }
    }
    if (!page.empty()) {
        addPage(std::move(page), false);
    }
    toolkit::TraceManager::TraceInformation("Changeset " + std::to_string(header.ChangesetId) +
                                            " was built in " + std::to_string(pages) + " pages of at most " +
                                            std::to_string(size) + " changes");
    return changeset;
}

} // namespace vantrel::converters::tfs
