#pragma once

#include <string>

namespace vantrel::starteam {

// The client's request log: once a file is set, every request to any server appends one line
// (UTC time, call, arguments). Passwords are never written.
class NetMonitor {
public:
    static void OnFile(const std::string& path);
    static void Off();
    static void Record(const std::string& call, const std::string& arguments);
};

} // namespace vantrel::starteam
