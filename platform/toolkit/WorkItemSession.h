#pragma once

#include "platform/toolkit/EventArgs.h"
#include "platform/toolkit/IMigrationProvider.h"
#include "platform/toolkit/SettingsSection.h"
#include "platform/toolkit/Signal.h"

#include <atomic>
#include <string>

namespace vantrel::toolkit {

// A work-item session of a configuration. This system migrates version control only: a
// work-item session is read and kept, and starting it runs nothing (it raises its start and
// completion events, so a runner that hooks them sees it end at once).
class WorkItemSession : public IMigrationProvider {
public:
    WorkItemSession(std::string id, std::string providerId, SettingsSection settings)
        : m_id(std::move(id)), m_providerId(std::move(providerId)), m_settings(std::move(settings)) {}

    const std::string& Id() const override { return m_id; }
    const std::string& ProviderId() const { return m_providerId; }
    const SettingsSection& Settings() const { return m_settings; }

    void SynchronizeFull() override { Run(); }
    void Synchronize(SystemType) override { Run(); }
    void Start() override { Run(); }
    void Stop() override {}
    void Abort() override { m_aborted = true; }
    bool IsRunning() const override { return false; }
    bool IsAborted() const override { return m_aborted; }

    Signal<WorkItemSession&, const MigrationEventArgs&> WorkItemMigrationStart;
    Signal<WorkItemSession&, const MigrationEventArgs&> WorkItemMigrationComplete;
    Signal<WorkItemSession&, const MigrationEventArgs&> WorkItemAnalysisComplete;
    Signal<WorkItemSession&, const MigrationEventArgs&> WorkItemMigrationFailed;
    Signal<WorkItemSession&, const MigrationEventArgs&> WorkItemFieldConflict;

private:
    void Run() {
        WorkItemMigrationStart.Raise(*this, MigrationEventArgs("Work-item session '" + m_id + "' starts."));
        WorkItemMigrationComplete.Raise(*this,
                                        MigrationEventArgs("Work-item session '" + m_id +
                                                           "' has nothing to migrate: work items are not "
                                                           "migrated by this system."));
    }

    std::string m_id;
    std::string m_providerId;
    SettingsSection m_settings;
    std::atomic<bool> m_aborted{false};
};

} // namespace vantrel::toolkit
