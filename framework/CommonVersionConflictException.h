#pragma once

#include "platform/tfs/Exceptions.h"
#include "platform/tfs/Failure.h"

#include <string>

namespace vantrel::framework {

// A TFS failure of one item that the session hands to the migration engine, which resolves it
// for that item (skip, change to add, drop the path). It keeps the workspace's failure report.
class CommonVersionConflictException : public tfs::VersionConflictException {
public:
    CommonVersionConflictException(tfs::ExceptionEventArgs args, const std::string& message)
        : tfs::VersionConflictException(message, CodeOf(args), ServerItemOf(args)), m_args(std::move(args)) {}

    const tfs::ExceptionEventArgs& EventArgs() const { return m_args; }
    void SetEventArgs(tfs::ExceptionEventArgs args) { m_args = std::move(args); }

private:
    static std::string CodeOf(const tfs::ExceptionEventArgs& args) {
        return args.Failure ? args.Failure->Code : std::string(tfs::FailureCodes::VersionConflict);
    }
    static std::string ServerItemOf(const tfs::ExceptionEventArgs& args) {
        return args.Failure ? args.Failure->ServerItem : std::string();
    }

    tfs::ExceptionEventArgs m_args;
};

} // namespace vantrel::framework
