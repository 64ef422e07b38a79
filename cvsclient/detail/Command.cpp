/*
 * Turns a CommandLine into the argument vector for cvs, and such a vector into one line for a
 * trace. The order is fixed by cvs: global options stand before the command word, the command's
 * own options after it.
 */
#include "cvsclient/detail/Command.h"

namespace vantrel::cvs::detail {

std::string_view CommandWord(Command command) {
    switch (command) {
    case Command::Checkout:
        return "checkout";
    case Command::Login:
        return "login";
    case Command::Log:
        return "log";
    case Command::LS:
        return "rls";
    case Command::Update:
        return "update";
    case Command::Version:
        return "version";
    }
    // Every enumerator returns above, so only a value cast from outside the enum gets here.
    return "version";
}

std::vector<std::string> BuildArguments(const std::string& executable, const std::string& root,
                                        const CommandLine& line) {
    std::vector<std::string> arguments{executable, "-f", "-d", root};
    if (line.Quiet)
        arguments.emplace_back("-q");
    arguments.emplace_back(CommandWord(line.Verb));
    arguments.insert(arguments.end(), line.Options.begin(), line.Options.end());
    // The "--" is added only with operands, so commands such as login end at their options.
    if (!line.Operands.empty()) {
        arguments.emplace_back("--");
        arguments.insert(arguments.end(), line.Operands.begin(), line.Operands.end());
    }
    return arguments;
}

std::string DescribeArguments(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& argument : arguments) {
        if (!text.empty())
            text += ' ';
        // An empty argument is quoted too, or it would vanish from the line: {"cvs", "", "it's"}
        // is shown as cvs '' 'it'\''s'.
        bool plain = !argument.empty() && argument.find_first_of(" \t\n'\"\\") == std::string::npos;
        if (plain) {
            text += argument;
            continue;
        }
        text += '\'';
        for (char c : argument) {
            if (c == '\'')
                text += "'\\''";
            else
                text += c;
        }
        text += '\'';
    }
    return text;
}

} // namespace vantrel::cvs::detail
