/*
 * Prepares the CVS endpoint for a run, then lets the framework's engine migrate while hooking into
 * each change group and each batch download. Run hands the settings to the session's provider and
 * creates the look-ahead; ProcessChangeGroup starts the fetching at the first group and moves the
 * look-ahead on before each migration. Batch downloads are queued through a mode switch on the
 * same provider and flushed together, so that switch has to be off again whenever a batch ends.
 */
#include "converters/cvs/CVSMigrationEngine.h"

#include "converters/cvs/CVSEncodings.h"
#include "converters/cvs/CVSLookAhead.h"
#include "converters/cvs/CVSMigrationItem.h"
#include "converters/cvs/CVSProvider.h"
#include "converters/cvs/CVSVersionControlSession.h"
#include "converters/cvs/ResourceStrings.h"
#include "platform/core/Text.h"
#include "platform/toolkit/BatchingContext.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>

namespace vantrel::converters::cvs {

CVSMigrationEngine::CVSMigrationEngine(CVSVersionControlSession& session,
                                       toolkit::ChangeGroupingMananger& manager,
                                       std::shared_ptr<framework::SessionMessageLog> log)
    : CommonMigrationEngine(session, manager, std::move(log)), m_cvsSession(session) {
    InitializeCommentModifier(ResourceStrings::DefaultMigrationCommentModifier());
}

// Defined here because the header only forward-declares CVSLookAhead, and the unique_ptr needs the
// complete type to destroy it.
CVSMigrationEngine::~CVSMigrationEngine() = default;

std::map<std::string, bool> CVSMigrationEngine::ParseBinaryOverrides(const std::string& text) {
    std::map<std::string, bool> extensions;
    std::string lower = text;
    // Only A to Z are shifted, whatever the locale, so the bytes of multi-byte characters pass
    // unchanged.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    for (const std::string& part : core::Split(lower, ';')) {
        const std::string entry = core::Trim(part);
        if (entry.empty()) {
            continue;
        }
        // For example, "JPG; .Bin;;" gives the keys ".jpg" and ".bin"; a repeated extension just
        // sets its key again.
        extensions[entry.starts_with(ExtensionPrefix) ? entry : ExtensionPrefix + entry] = true;
    }
    return extensions;
}

void CVSMigrationEngine::Run() {
    CVSProvider* provider = m_cvsSession.Provider();
    if (!provider) {
        throw toolkit::MigrationException("The session " + m_cvsSession.Id() +
                                          " has no CVS source endpoint.");
    }
    const auto& settings = m_cvsSession.Settings();
    if (settings.GetBool(SkipInitializeSettingKey, false)) {
        provider->MarkConnected();
    }
    provider->SetBinaryExtensions(ParseBinaryOverrides(settings.GetValue(BinaryOverridesSettingKey)));
    provider->SetClientOutputEncoding(
        CVSEncodings::FromSetting(settings, CVSEncodings::ClientOutputEncodingSettingKey));

    const int ahead = settings.GetInt(FetchAheadSettingKey, DefaultFetchAhead);
    // Tested before the cast to std::size_t below, which would turn -1 into the largest possible
    // limit.
    if (ahead < 0) {
        throw toolkit::MigrationException("The setting " + std::string(FetchAheadSettingKey) +
                                          " of session " + m_cvsSession.Id() + " must be 0 or more, not " +
                                          std::to_string(ahead) + ".");
    }
    m_fetchAheadLimits.MaxFiles = static_cast<std::size_t>(ahead);
    // Reset for each run, because the guard below stops the fetching when a run ends and the next
    // one has to start it again.
    m_fetchAheadStarted = false;
    if (ahead > 0 && !provider->UsePlaceHolders()) {
        m_lookAhead = std::make_unique<CVSLookAhead>(*provider, Database(), Manager());
    }
    // However the run ends, the workers stop (a running cvs is ended) and their folder goes.
    struct StopFetchingAhead {
        CVSMigrationEngine& Engine;
        CVSProvider& Provider;
        ~StopFetchingAhead() {
            Provider.StopFetchAhead();
            Engine.m_lookAhead.reset();
        }
    } stop{*this, *provider};
    // The guard is already in place here, so its destructor also runs when the framework's run
    // throws.
    CommonMigrationEngine::Run();
}

void CVSMigrationEngine::ProcessChangeGroup(const std::shared_ptr<toolkit::ChangeGrouping>& group) {
    // Without a look-ahead (the setting is 0 or place holders are in use) the group goes straight
    // to the framework.
    if (m_lookAhead && group) {
        CVSProvider* provider = m_cvsSession.Provider();
        if (!m_fetchAheadStarted && provider) {
            // At the first group, not before: a run with nothing to migrate prepares no sandbox.
            m_fetchAheadStarted = true;
            // The flag is already set, so a failed start is not repeated for later groups. Advance
            // returns at once while the provider has no fetch-ahead, and the migration goes on
            // without it.
            try {
                provider->StartFetchAhead(m_fetchAheadLimits);
            } catch (const std::exception& failure) {
                // The downloads connect again and report what is wrong.
                toolkit::TraceManager::TraceVerbose(std::string("No fetching ahead: ") + failure.what());
            }
        }
        m_lookAhead->Advance(group->ChangeGroupId());
    }
    CommonMigrationEngine::ProcessChangeGroup(group);
}

void CVSMigrationEngine::InitializeBatchingContext(toolkit::BatchingContext& context) {
    CommonMigrationEngine::InitializeBatchingContext(context);
    // The handler captures this, so the engine has to outlive the connection.
    context.Hold(context.OnDownloadItems.Connect(
        [this](const std::vector<toolkit::BatchedItem>& items, const std::vector<std::string>& paths) {
            DownloadBatchItems(items, paths);
        }));
}

void CVSMigrationEngine::DownloadBatchItems(const std::vector<toolkit::BatchedItem>& items,
                                            const std::vector<std::string>& paths) {
    CVSProvider* provider = m_cvsSession.Provider();
    if (!provider) {
        throw toolkit::MigrationException("The session " + m_cvsSession.Id() +
                                          " has no CVS source endpoint.");
    }
    // The files are queued (a cached one is copied at once) and then fetched together; folders
    // and items of other kinds are put in place one by one.
    provider->SetBatchDownloads(true);
    try {
        // Item i belongs to paths[i]; the loop ends with the shorter list, and a null item is
        // passed over without shifting the pairing.
        for (std::size_t i = 0; i < items.size() && i < paths.size(); ++i) {
            const auto& item = items[i].Item;
            if (!item) {
                continue;
            }
            if (item->IsDirectory() || !dynamic_cast<CVSMigrationItem*>(item.get())) {
                provider->SetBatchDownloads(false);
                item->Download(paths[i]);
                provider->SetBatchDownloads(true);
                continue;
            }
            item->Download(paths[i]);
        }
    } catch (...) {
        // What was queued before the failure is still flushed. A second error from that flush is
        // swallowed, so the caller sees the first one.
        provider->SetBatchDownloads(false);
        try {
            provider->FlushDownloads();
        } catch (...) {
        }
        throw;
    }
    provider->SetBatchDownloads(false);
    provider->FlushDownloads();
}

std::string CVSMigrationEngine::GetChangesetIdentifier(const toolkit::IMigrationItem& item) {
    // The pointer form of the cast gives null for another kind of item, where the reference form
    // would throw.
    const auto* cvsItem = dynamic_cast<const CVSMigrationItem*>(&item);
    return cvsItem ? cvsItem->ChangesetIdentifier() : std::string();
}

} // namespace vantrel::converters::cvs
