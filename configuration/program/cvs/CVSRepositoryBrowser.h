#pragma once

#include "configuration/common/RepositoryBrowser.h"
#include "configuration/program/cvs/CVSListingParser.h"
#include "platform/core/Files.h"

#include <memory>
#include <mutex>
#include <string>

namespace vantrel::core {
class AbortToken;
class UserPrompt;
} // namespace vantrel::core

namespace vantrel::cvs {
class CVSClient;
}

namespace vantrel::setwright {

class CVSConnectionPage;

// Browses a CVS repository through the real cvs program: the top-level names (`rls`) for the
// module chooser, and the module's folder tree (`rls -e -R`, or level by level where the server
// refuses -R) for the folder mappings. Log-in happens lazily, once per root, inside a load (a
// worker's thread), with the password asked through the prompt; the listing format is detected
// from the server's version banner at each log-in. Cancel ends the running cvs (its whole
// process group). A root's embedded password reaches the client (for its first log-in) and no
// message, trace or file.
class CVSRepositoryBrowser : public configuration::RepositoryBrowser {
public:
    explicit CVSRepositoryBrowser(CVSConnectionPage* page);
    // Over a given cvs program (tests).
    CVSRepositoryBrowser(CVSConnectionPage* page, std::unique_ptr<cvs::CVSClient> client);
    ~CVSRepositoryBrowser() override;

    bool HasTopLevelNames() const override { return true; }
    bool TopLevelExists(const std::string& name) override;
    bool HasSecondLevel() const override { return false; }
    configuration::RepositoryItemPtr FindByName(const configuration::RepositoryItemPtr& item,
                                                const std::string& name) override;
    bool SecondLevelExists(const std::string& name) override;
    bool TreeDependsOnTopLevel() const override { return false; }
    std::string GetItemPath(const configuration::RepositoryItem& item) override;
    bool Connect() override;
    bool SelectScope() override;
    void Disconnect() override {}
    configuration::RepositoryItemPtr FindChild(const configuration::RepositoryItemPtr& item,
                                               const std::string& path) override;

    // Where the log-in asks for a password (none: the current prompt).
    void SetPrompt(std::shared_ptr<core::UserPrompt> prompt);
    void SetPasswordFile(const std::string& path);
    CVSListingFormat ListingFormat() const { return m_format; }
    // The folder the client runs in when the page names no working directory.
    const std::string& PrivateFolder() const { return m_privateFolder.Path(); }

    static constexpr const char* RootPathText = "/";
    static constexpr const char* NoRootMessage = "Enter the CVS root first.";
    static constexpr const char* NoModuleMessage = "Enter the CVS module first.";
    static constexpr const char* LoginFailedFormat = "The log-in to the CVS server failed: ";
    static constexpr const char* FailureFormat = "The CVS repository cannot be listed: ";
    static constexpr const char* ListingFailedFormat = "cvs could not list the repository: ";
    static constexpr const char* ListAllErrorMarker = "unknown command";
    static constexpr const char* ListAllErrorText =
        "The CVS server cannot list its modules (it has no rls command); type the module name.";
    static constexpr const char* ListErrorMarker = "cannot find module";
    static constexpr const char* ListErrorText = "The module or folder is not in the CVS repository.";
    static constexpr const char* CancelledText = "The CVS listing was cancelled.";

protected:
    std::vector<std::string> GetTopLevelNames() override;
    configuration::RepositoryItemPtr GetRootItem() override;
    configuration::RepositoryItemPtr OnGetFolders(const std::string& scope, const std::string& path,
                                                  const std::optional<std::string>& initialPath) override;
    void InterruptLoad() override;

private:
    // A fresh abort token for the load about to run (already aborted when Cancel came first).
    void ArmAbort();
    bool OpenSession();
    bool ListFilesToDepth(const configuration::RepositoryItemPtr& root,
                          const std::vector<std::string>& folders, int depth);
    // Ends a load of top-level names with its ErrorMessage (or as cancelled).
    [[noreturn]] void FailLoad();
    void ReportListAllError();
    void ReportListError();
    std::string Module() const;
    // The message of a failure: a cancelled command says so; no text holds a password.
    std::string Failure(const std::exception& error) const;

    CVSConnectionPage* m_page;
    std::unique_ptr<cvs::CVSClient> m_client;
    core::TemporaryFolder m_privateFolder;
    mutable std::mutex m_fieldsLock; // Connect and SelectScope run on the window and on loaders
    std::string m_lastRoot;          // as typed (with its password, kept here only)
    std::string m_lastModule;        // the module of the cached trees
    CVSListingFormat m_format = CVSListingFormat::Undetected;
    std::mutex m_abortLock; // the token the window thread's Cancel aborts
    std::shared_ptr<core::AbortToken> m_abort;
};

} // namespace vantrel::setwright
