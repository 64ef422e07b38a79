// Labels found through the views that own them (LabelDiscoveryMode LabelViewBased): each label's
// configuration is opened and its mapped items, linked to the view's changes, become one Tag
// changeset.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamMappingHelper.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/starteam/Exceptions.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace vantrel::converters::starteam {

using framework::CommonChangesetType;
using framework::CommonItemType;
using toolkit::TraceManager;
namespace st = vantrel::starteam;

// Looks for the marker and reads the date and time straight after it, with a blank between the
// two. A missing marker, a text that is too short or one that cannot be parsed gives no date, and
// the caller then keeps the label's own time.
std::optional<core::DateTime>
StarTeamAnalysisProvider::ReadLabelDescriptionDate(const std::string& description) {
    const std::size_t marker = description.find(LabelDateMarker);
    if (marker == std::string::npos)
        return std::nullopt;
    std::string text = description.substr(marker + std::string_view(LabelDateMarker).size(), 20);
    if (text.size() < 19)
        return std::nullopt;
    // The twentieth character is optional. A 'Z' there makes the time UTC; with anything else, or
    // nothing, it is taken as local time.
    const bool utc = text.size() == 20 && text[19] == 'Z';
    text.resize(19);
    if (text[10] != ' ')
        return std::nullopt;
    text[10] = 'T';
    // The added "Z" makes the parser take the digits as they stand, without a shift. A local time
    // is converted afterwards from the same ticks: on a machine two hours ahead of UTC, 05:06:07
    // becomes 03:06:07 UTC.
    const std::optional<core::DateTime> read = core::DateTime::TryParseIso(text + "Z");
    if (!read)
        return std::nullopt;
    return utc ? *read : core::DateTime(read->Ticks(), core::DateTimeKind::Local).ToUtc();
}

StarTeamAnalysisProvider::ItemList
StarTeamAnalysisProvider::CollectViewContentsAt(const st::View& view, const core::DateTime& date) {
    const st::Folder root = view.RootFolder();
    // The files must be loaded before the folders are walked and are discarded once the items have
    // been collected, so that one view's files do not stay in memory.
    root.PopulateNow(FileType().Name(), FilePropertyList(), -1);
    ItemList items;
    CollectFolderContents(root, view, date, items, {}, true);
    root.DiscardItems(FileType().Name(), -1);
    return items;
}

// Handles each label by itself: open the view as the label shows it, collect the items, link them
// to the changes already analysed, and store the rest as a Tag changeset under the label's name. A
// label that fails is reported and passed over, and the loop goes on with the next one.
void StarTeamAnalysisProvider::DiscoverViewLabelSnapshots(const st::View& given,
                                                          const ChangesetList& viewChangesets,
                                                          LabelMap& labels) {
    if (LabelDiscoveryMode != LabelDiscoveryModeType::LabelViewBased)
        return;
    // A working copy, because a renewed connection brings a new view object that must replace this
    // one.
    st::View view = given;
    m_linkIndex = {};
    const bool verbose = LoggingMode() == LoggingModeType::Verbose;
    ProgressLine("Reading the labels of the view " + view.Name());
    const std::vector<st::Label> viewLabels = view.Labels();
    for (const st::Label& label : viewLabels)
        DetailLine("Label " + label.Name() + " (" + std::to_string(label.ID()) + ")");
    // Shared by the link calls of all labels of this view.
    LinkKeyMap keys;
    int counter = 0;
    for (const st::Label& label : viewLabels) {
        m_session.ThrowIfAborted();
        // With an interval of 3, labels one to three use the first connection and the fourth
        // renews it. The counter goes back to 1 and not 0, because the current label is already
        // the first on the new connection.
        if (++counter > m_labelRecycleInterval) {
            counter = 1;
            view = *RecycleConnection(view);
        }
        try {
            bool deleted = false;
            try {
                // A label that cannot tell whether it is deleted counts as not deleted. If it
                // really cannot be read, the outer handler reports it.
                deleted = label.IsDeleted();
            } catch (const std::exception&) {
            }
            // When no filter is set, every label that is not deleted passes.
            if (deleted || (PassesLabelFilter && !PassesLabelFilter(label.Name()))) {
                if (verbose)
                    DetailLine("The label " + label.Name() + " is passed over (" +
                               (deleted ? "deleted" : "filtered out") + ")");
                continue;
            }
            // A revision label is read through its configuration too, which holds exactly the
            // attached revisions, also of items deleted since: the view's live items would miss those.
            const bool revisionLabel = label.IsRevisionLabel();
            core::DateTime time = revisionLabel ? label.RevisionTime() : label.Time();
            // A revision label may carry no revision time; its plain time then serves instead.
            if (time == st::NoTime())
                time = label.Time();
            // The view is opened in the label's configuration, so the folders and files below are
            // those the label holds and not the current ones.
            const st::View labelled(view, st::ViewConfiguration::CreateFromLabel(label.ID()));
            const st::Folder root = labelled.RootFolder();
            const auto started = std::chrono::steady_clock::now();
            root.PopulateNow(FileType().Name(), FilePropertyList(), -1);
            root.PopulateNow(FolderType().Name(), FolderPropertyList(), -1);
            if (verbose)
                DetailLine("The label " + label.Name() + " was populated in " +
                           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - started)
                                              .count()) +
                           " ms");
            ItemList items;
            // Collecting reads the populated files and folders, so both are loaded before it and
            // discarded only after it.
            CollectFolderContents(root, labelled, time, items, {}, true);
            root.DiscardItems(FileType().Name(), -1);
            root.DiscardItems(FolderType().Name(), -1);
            if (revisionLabel) {
                // A revision attached after the label's time dates the label.
                for (const ItemPtr& item : items)
                    time = std::max(time, item->Date());
            } else if (const std::optional<core::DateTime> described =
                           ReadLabelDescriptionDate(label.Description())) {
                // The description gives whole seconds. With one second added, a change made at
                // 05:06:07.4 still lies before a label described as 05:06:07.
                time = described->AddSeconds(1);
            }
            if (items.empty()) {
                SessionMessage(label.Name(), "The label " + label.Name() + " of the view " + view.Name() +
                                                 " holds no mapped item; it is not migrated.");
                continue;
            }
            // Items for which no change was found come back and are taken out below, so the tag
            // refers only to revisions the analysis knows. The limit lies one second after the
            // label's time.
            const ItemList unlinked =
                LinkItemsToChangesets(items, viewChangesets, time.AddSeconds(1), &keys, false);
            for (const ItemPtr& item : unlinked)
                std::erase(items, item);
            if (!unlinked.empty()) {
                std::string names;
                // At most five names are listed; with seven left out, the message shows five and
                // then ", ...".
                for (std::size_t i = 0; i < unlinked.size() && i < 5; ++i)
                    names += (i ? ", " : "") + unlinked[i]->ToString();
                SessionMessage(label.Name(),
                               "The label " + label.Name() + " of the view " + view.Name() + " holds " +
                                   std::to_string(unlinked.size()) + " revisions no analysed change made (" +
                                   names + (unlinked.size() > 5 ? ", ..." : "") + "); they are left out.");
            }
            // Sorted before the items are handed to the tag.
            std::sort(items.begin(), items.end(), framework::HistoryItemTertiaryComparer::Instance);
            auto tag = std::make_shared<StarTeamChangeset>();
            tag->SetType(CommonChangesetType::Tag);
            tag->SetAuthor(LabelUserMapping);
            tag->SetComment(label.Description());
            tag->SetDate(time);
            tag->SetName(label.Name());
            for (const ItemPtr& item : items)
                item->SetChangeset(tag);
            tag->SetFiles(items);
            DetailLine("Label " + label.Name() + ": " + std::to_string(items.size()) + " files, " +
                       std::to_string(unlinked.size()) + " left out, " +
                       std::to_string(m_processedFiles.size()) + " files read");
            labels[label.Name()] = tag;
        } catch (const toolkit::MigrationAbortedException&) {
            // An abort has to end the whole run. This handler stands before the general one, which
            // would report the label as unreadable and carry on.
            throw;
        } catch (const std::exception& failure) {
            std::string server;
            // Server errors carry a message of their own besides what(); other failures add
            // nothing here.
            if (const auto* refused = dynamic_cast<const st::ServerException*>(&failure))
                server = " (server: " + refused->ErrorMessage() + ")";
            SessionMessage(label.Name(), "The label " + label.Name() + " (" + std::to_string(label.ID()) +
                                             ") of the view " + view.Name() + " cannot be read: " +
                                             failure.what() + server + "; it is not migrated.");
            WarningLine("Label " + label.Name() + ": build " + std::to_string(label.IsBuildLabel()) +
                        ", locked " + std::to_string(label.IsLocked()) + ", modified " +
                        std::to_string(label.IsModified()) + ", new " + std::to_string(label.IsNew()) +
                        ", revision " + std::to_string(label.IsRevisionLabel()) + ", view " +
                        std::to_string(label.IsViewLabel()) + ", owning view " +
                        std::to_string(label.OwningViewID()) + ", view " + std::to_string(view.ViewID()));
        }
    }
}

} // namespace vantrel::converters::starteam
