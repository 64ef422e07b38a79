#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::core {

// A command line the user got wrong: the tool prints the message and its usage text.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A tool's arguments after the program name. Flag and Option take what they find out of the
// list, so that what is left is the positional arguments.
class Arguments {
public:
    Arguments(int argc, char** argv);

    // True (and removed) when `name` stands in the list.
    bool Flag(const std::string& name);
    // The word after `name` (both removed), or nullopt when `name` is absent; UsageError when
    // `name` ends the list.
    std::optional<std::string> Option(const std::string& name);
    const std::vector<std::string>& Positional() const { return m_all; }

private:
    std::vector<std::string> m_all;
};

// The whole of `text` as a decimal int; UsageError naming `what` otherwise.
int Number(const std::string& text, const std::string& what);

} // namespace vantrel::core
