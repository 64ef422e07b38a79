#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::cvs::detail {

// The cvs commands the client runs. Listings use "rls", which needs no sandbox.
enum class Command { Checkout, Login, Log, LS, Update, Version };

std::string_view CommandWord(Command command);

// One cvs invocation before it becomes an argument vector.
struct CommandLine {
    Command Verb = Command::Version;
    std::vector<std::string> Options;  // after the command word
    std::vector<std::string> Operands; // after "--", so none is read as an option
    bool Quiet = true;                 // "-q": drops the per-folder chatter, keeps real messages
};

// {executable, "-f", "-d", root, ["-q"], command, options..., ["--", operands...]}. "-f" keeps a
// user's ~/.cvsrc from adding options behind our back. The root must already be without password.
std::vector<std::string> BuildArguments(const std::string& executable, const std::string& root,
                                        const CommandLine& line);

// The argument vector as one line for a trace: each argument quoted when it needs it.
std::string DescribeArguments(const std::vector<std::string>& arguments);

} // namespace vantrel::cvs::detail
