// The check-out of one file revision, by view name, item id and view version.
#include "converters/starteam/StarTeamMigrationItem.h"
#include "converters/starteam/StarTeamProvider.h"
#include "platform/core/Abort.h"
#include "platform/starteam/Exceptions.h"
#include "platform/starteam/Server.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"

#include <thread>

namespace vantrel::converters::starteam {

using toolkit::TraceManager;
namespace st = vantrel::starteam;

namespace {

// The lock status the check-outs ask for (the stand-in keeps it inert).
constexpr int CheckoutLockStatus = 3;

// Names a revision the same way in every trace of the check-out, for example "src/a.c (item 12,
// view Main, view version 3)".
std::string Describe(const std::string& serverPath, const StarTeamMigrationItem& item) {
    return serverPath + " (item " + std::to_string(item.ItemId()) + ", view " + item.View() +
           ", view version " + std::to_string(item.ViewVersion()) + ")";
}

// Takes any exception, so the handlers below can share it. The pointer cast yields null for other
// types, so the error code is added only when the failure is a ServerException.
void TraceFailure(const std::string& what, const std::exception& failure) {
    std::string text = what + ": " + failure.what();
    if (const auto* server = dynamic_cast<const st::ServerException*>(&failure))
        text += " (server error " + server->ErrorCode() + ")";
    TraceManager::TraceError(text);
}

} // namespace

// With a session the wait hangs on its abort token, and an abort that ends it early is thrown from
// here. Without a session there is no token, so the thread sleeps the full time.
void StarTeamProvider::WaitBeforeRetry() {
    if (Session()) {
        if (Session()->AbortToken().WaitFor(m_checkoutRetryWait))
            ThrowIfAborted();
    } else {
        std::this_thread::sleep_for(m_checkoutRetryWait);
    }
}

std::string StarTeamProvider::GetWorkingFilePath(const std::string&, const std::string& localPath) {
    return localPath;
}

// Makes at most two tries, and only an exception leads to the second. A false from CheckOut is
// returned at once, because the methods below it have then already traced the reason and used up
// their own fallbacks. A null item fails the cast just as an item of another type does, and
// neither is tried.
bool StarTeamProvider::PerformDownload(const std::string& workingPath, const std::string& serverPath,
                                       const std::string& revision, const toolkit::IMigrationItem* item) {
    const auto* starTeamItem = dynamic_cast<const StarTeamMigrationItem*>(item);
    if (!starTeamItem) {
        TraceManager::TraceError("Cannot check out " + serverPath + " at " + revision +
                                 ": the download names no StarTeam item.");
        return false;
    }
    try {
        return CheckOut(workingPath, serverPath, *starTeamItem);
    } catch (const toolkit::MigrationAbortedException&) {
        // This handler has to stand before the general one, so that an abort leaves the method
        // instead of being traced as a failure and followed by a retry.
        throw;
    } catch (const std::exception& failure) {
        TraceFailure("The check-out of " + Describe(serverPath, *starTeamItem) + " failed; trying once more",
                     failure);
    }
    // The runtime's memory reclaim between the two waits has no counterpart here.
    WaitBeforeRetry();
    // The two waits add up: at the default 15000 ms the second try starts 30 seconds after the
    // first one failed. Both stand outside the try blocks, so an abort during either goes straight
    // to the caller.
    WaitBeforeRetry();
    try {
        return CheckOut(workingPath, serverPath, *starTeamItem);
    } catch (const toolkit::MigrationAbortedException&) {
        throw;
    } catch (const std::exception& failure) {
        TraceFailure("The second check-out of " + Describe(serverPath, *starTeamItem) + " failed", failure);
        return false;
    }
}

// Looks the item up in the view as it is now and picks the way from the result: a file still there
// is checked out through that view, one that is gone through the view at an earlier time. View and
// item are looked up afresh on each try.
bool StarTeamProvider::CheckOut(const std::string& target, const std::string& serverPath,
                                const StarTeamMigrationItem& item) {
    std::optional<st::View> view = FindView(item.View());
    // A missing view is thrown rather than returned as false, so PerformDownload waits and looks
    // for it once more before giving up.
    if (!view)
        throw toolkit::MigrationException("The StarTeam project " + Project() + " has no view \"" +
                                          item.View() + "\".");
    const st::Type fileType = GetServer().TypeForName(st::TypeNames::FILE);
    if (std::optional<st::Item> found = view->FindItem(fileType, item.ItemId()))
        return CheckOutInView(target, serverPath, *view, st::File(*found), item);
    return CheckOutGone(target, serverPath, *view, item);
}

// Asks for the revision directly first. Only a refusal by the server leads on to the views at past
// times; any other failure returns false, which also means no second try in PerformDownload.
bool StarTeamProvider::CheckOutInView(const std::string& target, const std::string& serverPath,
                                      const st::View& view, const st::File& file,
                                      const StarTeamMigrationItem& item) {
    try {
        file.CheckoutByVersion(target, item.ViewVersion(), CheckoutLockStatus, true, false, false);
        return true;
    } catch (const st::ServerException& failure) {
        // No return here, unlike in the next handler: control runs on to the second way below.
        TraceFailure("The server refused the check-out of " + Describe(serverPath, item), failure);
    } catch (const std::exception& failure) {
        TraceFailure("The check-out of " + Describe(serverPath, item) + " failed", failure);
        return false;
    }
    // Second way: the view as it stood when the file was last modified, then a second later.
    const core::DateTime modified = file.ModifiedTime();
    // A file modified at 10:00:00 is sought in the view at 10:00:00 and then at 10:00:01. The
    // modified time is read outside any try block, so a failure to read it reaches PerformDownload
    // and counts as a failed try.
    for (const core::DateTime& time : {modified, modified.AddSeconds(1)}) {
        try {
            const st::View then(view, st::ViewConfiguration::CreateFromTime(time));
            const st::Type fileType = GetServer().TypeForName(st::TypeNames::FILE);
            std::optional<st::Item> found = then.FindItem(fileType, item.ItemId());
            if (!found) {
                TraceManager::TraceError("The view " + item.View() + " at " + time.ToIsoString() +
                                         " does not hold " + Describe(serverPath, item));
                // Not finding the item at the first time is no final answer; the loop goes on to
                // the later one.
                continue;
            }
            const st::File revision(found->GetFromHistoryByVersion(item.ViewVersion()));
            st::CheckoutManager(then).CheckoutTo(revision, target);
            TraceManager::TraceInformation("Checked out " + Describe(serverPath, item) +
                                           " from the view at " + time.ToIsoString());
            return true;
        } catch (const std::exception& failure) {
            TraceFailure("The check-out of " + Describe(serverPath, item) + " from the view at " +
                             time.ToIsoString() + " failed",
                         failure);
        }
    }
    return false;
}

// Probes by reading the bin's root folder and keeps the answer in the provider, so that a refusal
// is traced once and later calls do not repeat the request.
bool StarTeamProvider::RecycleBinReadable(const st::View& view) {
    if (!m_recycleBinReadable) {
        try {
            (void)view.RecycleBin().RootFolder();
            m_recycleBinReadable = true;
        } catch (const std::exception& failure) {
            TraceFailure("The recycle bin of the view " + view.Name() + " cannot be read", failure);
            m_recycleBinReadable = false;
        }
    }
    return *m_recycleBinReadable;
}

// Chooses the one time at which to look for a file that has left its view. The deletion time is
// preferred, and the item's own revision time serves when the bin is unreadable, the lookup fails
// or the item is not marked deleted.
bool StarTeamProvider::CheckOutGone(const std::string& target, const std::string& serverPath,
                                    const st::View& view, const StarTeamMigrationItem& item) {
    std::optional<core::DateTime> checkTime;
    if (RecycleBinReadable(view)) {
        try {
            const st::Type fileType = GetServer().TypeForName(st::TypeNames::FILE);
            if (auto gone = view.GetDisembodiedItem(item.ItemId(), fileType); gone && gone->IsDeleted())
                checkTime = gone->DeletedTime().AddSeconds(-1);
        } catch (const std::exception& failure) {
            TraceFailure("The deleted item " + Describe(serverPath, item) + " cannot be read", failure);
        }
    }
    // The two times shift in opposite directions. A file deleted at 12:00:00 is sought at
    // 11:59:59, just before it went; a revision made at 12:00:00 is sought at 12:00:01, just after
    // it appeared. The minimum value and StarTeam's "no time" both mean the time is unknown and
    // must not be used.
    if (!checkTime && item.RevisionTime() != core::DateTime::MinValue() && !st::IsNoTime(item.RevisionTime()))
        checkTime = item.RevisionTime().AddSeconds(1);
    if (!checkTime) {
        TraceManager::TraceError("Cannot check out " + Describe(serverPath, item) +
                                 ": the file is not in its view and no time to look for it is known.");
        return false;
    }
    return CheckOutAt(target, serverPath, view, item, *checkTime);
}

// Works in stages: the view at that time, the revision in it, then two ways to check it out. A
// failure in either of the first two stages ends the attempt, since the later ones need their
// results. Each stage catches its own exceptions and returns false, so these failures cause no
// second try in PerformDownload.
bool StarTeamProvider::CheckOutAt(const std::string& target, const std::string& serverPath,
                                  const st::View& view, const StarTeamMigrationItem& item,
                                  const core::DateTime& time) {
    const std::string where = Describe(serverPath, item) + " at " + time.ToIsoString();
    std::optional<st::View> then;
    try {
        then.emplace(view, st::ViewConfiguration::CreateFromTime(time));
    } catch (const std::exception& failure) {
        TraceFailure("No view configuration for " + where, failure);
        return false;
    }
    // Held in an optional, as the view is, so that it can be made inside the try block and still
    // be used by both check-outs after it.
    std::optional<st::File> revision;
    try {
        const st::Type fileType = GetServer().TypeForName(st::TypeNames::FILE);
        std::optional<st::Item> found = then->FindItem(fileType, item.ItemId());
        if (!found) {
            TraceManager::TraceError("The view does not hold " + where);
            return false;
        }
        revision.emplace(found->GetFromHistoryByVersion(item.ViewVersion()));
    } catch (const std::exception& failure) {
        TraceFailure("Cannot find the revision of " + where, failure);
        return false;
    }
    try {
        revision->CheckoutByVersion(target, item.ViewVersion(), CheckoutLockStatus, true, false, false);
        return true;
    } catch (const std::exception& failure) {
        TraceFailure("The check-out of " + where + " failed; trying the view's own check-out", failure);
    }
    // Reached only when the direct check-out threw. It uses the same revision and target, but goes
    // through the past view's check-out manager.
    try {
        st::CheckoutManager(*then).CheckoutTo(*revision, target);
        return true;
    } catch (const std::exception& failure) {
        TraceFailure("The check-out of " + where + " failed", failure);
        return false;
    }
}

} // namespace vantrel::converters::starteam
