/*
 * Finds placeholder files in a server folder's listing and replaces each with the real content
 * from the source endpoint, in a local folder. Run drives the loop on the calling thread: it reads
 * a file through the job's parser, hands a recognised placeholder to FetchOne, and turns what
 * FetchOne throws into either the end of the run or one counted failure. The parser carries state
 * from the read to the fetch, so the two must alternate for one file at a time. PrepareSource
 * changes the endpoint's settings and belongs before Run.
 */
#include "support/ItemRefetch.h"

#include "configuration/common/ResourceStrings.h"
#include "framework/CommonProvider.h"
#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Uuid.h"
#include "platform/tfs/Item.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/VersionControlSession.h"
#include "support/PlaceholderReader.h"

#include "support/QtSafeVersionControlServer.h"

#include <filesystem>
#include <set>
#include <stdexcept>

namespace vantrel::support {

namespace {

using framework::CommonProvider;

std::string Format(const char* pattern, std::initializer_list<std::string> values) {
    return configuration::ResourceStrings::Format(pattern, values);
}

// Uses the error_code overload so that it cannot replace the exception being reported; a file that
// was never created is no error here.
void RemoveQuietly(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Fetches one placeholder's content to its local path below the output folder; throws with the
// reason when it cannot.
void FetchOne(RefetchJob& job, const PlaceholderLines& lines, std::set<std::string>& written) {
    // Outside text: an empty, "." or ".." segment is refused and the path stays below the folder.
    const std::string relative = CommonProvider::RelativePathFor(lines.ServerPath);
    const std::string local = core::SafeJoin(job.OutputFolder, relative);
    // The set holds finished files of this run only. A file left by an earlier run is not in it
    // and is replaced by the rename below.
    if (written.contains(local)) {
        throw std::runtime_error(Format(ItemRefetcher::AlreadyWrittenReason, {local}));
    }
    // "a/b/c.txt" gives "a/b" to create; "c.txt" has no parent and goes straight into the output
    // folder.
    const auto parent = std::filesystem::path(relative).parent_path().string();
    if (!parent.empty()) {
        core::CreateFoldersBelow(job.OutputFolder, parent);
    }
    // BuildItem takes no argument: it relies on what the parser took from the placeholder just
    // read, so it must run before the next Read.
    auto item = job.Parser->BuildItem();
    // The temporary file sits beside its final name so that the rename need not cross file
    // systems. For "out/a/x.txt" it is "out/a/.x.txt.refetch-" plus a fresh id, which keeps it
    // apart from other leftovers.
    const std::string temporary = std::filesystem::path(local).parent_path().string() + "/." +
                                  std::filesystem::path(local).filename().string() + ".refetch-" +
                                  core::NewUuid();
    bool fetched = false;
    try {
        fetched = job.Source->DownloadFile(temporary, lines.ServerPath, lines.Revision, std::move(item));
    } catch (...) {
        RemoveQuietly(temporary);
        throw;
    }
    std::error_code error;
    // A true return is not enough: something must exist under the temporary name. symlink_status
    // does not follow links, so a link there is refused as well.
    if (!fetched || !std::filesystem::is_regular_file(std::filesystem::symlink_status(temporary, error))) {
        RemoveQuietly(temporary);
        throw std::runtime_error(ItemRefetcher::NothingFetchedReason);
    }
    std::filesystem::rename(temporary, local, error);
    if (error) {
        RemoveQuietly(temporary);
        throw std::runtime_error("cannot put it at " + local + ": " + error.message());
    }
    // Recorded only after the rename, so a failed fetch does not block a later placeholder that
    // maps to the same path.
    written.insert(local);
}

} // namespace

void ItemRefetcher::PrepareSource(CommonProvider& source, const toolkit::SettingsSection& settings) {
    // Comes first so that the setters below override whatever the settings hold.
    source.ApplyDownloadSettings(settings);
    // A failed fetch must say so: skipping it would leave an empty file that looks re-fetched.
    source.SetSkipFileDownloadFailures(false);
    source.SetUsePlaceHolders(false);
    source.SetBatchDownloads(false);
    source.SetDownloadCacheDirectory({});
}

// Found counts all listed files, Placeholders only those tried. With 10 files and 3 placeholders
// of which one fails, the result is Found 10, Placeholders 3, Fetched 2, Failed 1. A fetch that is
// cancelled in flight counts in Placeholders but in neither of the last two.
RefetchResult ItemRefetcher::Run(RefetchJob& job, const RefetchCallbacks& callbacks) {
    RefetchResult result;
    const auto progress = [&](int count, const std::string& text) {
        if (callbacks.Progress) {
            callbacks.Progress(count, result.Found, text);
        }
    };
    const auto cancelled = [&] { return callbacks.Cancelled && callbacks.Cancelled(); };
    progress(0, StartText);
    const auto items =
        job.Server->GetItems(job.TargetPath, tfs::VersionSpec::Latest(), tfs::RecursionType::Full,
                             tfs::DeletedState::NonDeleted, tfs::ItemType::File, true);
    // Every fetch goes to the source: a cache entry is what a placeholder run may have left.
    job.Source->SetDownloadCacheDirectory({});
    result.Found = static_cast<int>(items.size());
    std::set<std::string> written;
    for (const auto& item : items) {
        const auto content = item.OpenContent();
        const auto lines = PlaceholderReader::Read(*content, *job.Parser);
        if (!lines) {
            continue;
        }
        if (cancelled()) {
            result.Cancelled = true;
            break;
        }
        // Reported before the increment, so the count leaves out the file being fetched: the first
        // fetch shows 0.
        progress(result.Placeholders, FetchText + lines->ServerPath);
        ++result.Placeholders;
        try {
            FetchOne(job, *lines, written);
            ++result.Fetched;
        } catch (const toolkit::MigrationAbortedException&) {
            // The abort types are caught ahead of std::exception, so a cancelled fetch ends the
            // loop without a failure message.
            result.Cancelled = true;
            break;
        } catch (const core::AbortedError&) {
            result.Cancelled = true;
            break;
        } catch (const std::exception& failure) {
            if (cancelled()) {
                // The abort ended the fetch; that is no failure of the file.
                result.Cancelled = true;
                break;
            }
            ++result.Failed;
            if (callbacks.Failure) {
                callbacks.Failure(
                    Format(FailureMessage, {lines->ServerPath, lines->Revision, failure.what()}));
            }
        }
    }
    progress(result.Placeholders, result.Cancelled ? CancelledText : EndText);
    return result;
}

} // namespace vantrel::support
