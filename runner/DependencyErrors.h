#pragma once

#include <string>

namespace vantrel::runner {

// The dependency checker's messages, one read-only property per key. "{0}" is the label of the
// missing component.
class DependencyErrors {
public:
    DependencyErrors() = delete;

    static const std::string& TFSTFSClientMissing();
    static const std::string& TFSTFSClientIncorrectVersion();
    static const std::string& CVSCVSExecutableMissing();
    static const std::string& CVSTortoiseCVSDownloadURL();
    static const std::string& StarTeamSDKMissing();
    static const std::string& StarTeamSDKIncorrectVersion();
    static const std::string& StarTeamSDKDownloadURL();
    // No check reports these on Linux, where no separate runtime stands behind the SDK.
    static const std::string& StarTeamJSharpMissing();
    static const std::string& StarTeamJSharpIncorrectVersion();
    static const std::string& StarTeamSDKPathNotInstalled();
    static const std::string& StarBaseSDKMissing();
    // Never reported: no check uses it.
    static const std::string& PerforcePerforceExecutableMissing();
};

} // namespace vantrel::runner
