/*
 * Holds the words after the program name and removes options as they are asked for, so callers
 * should read the positional arguments last.
 */
#include "platform/core/CommandLine.h"

#include <charconv>

namespace vantrel::core {

Arguments::Arguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        m_all.emplace_back(argv[i]);
}

bool Arguments::Flag(const std::string& name) {
    for (auto it = m_all.begin(); it != m_all.end(); ++it)
        if (*it == name) {
            // Erasing invalidates the iterator, so the search stops at the first match; a repeated
            // flag stays in the list.
            m_all.erase(it);
            return true;
        }
    return false;
}

std::optional<std::string> Arguments::Option(const std::string& name) {
    for (auto it = m_all.begin(); it != m_all.end(); ++it)
        if (*it == name) {
            if (it + 1 == m_all.end())
                throw UsageError(name + " needs a value");
            auto value = *(it + 1);
            m_all.erase(it, it + 2);
            return value;
        }
    return std::nullopt;
}

int Number(const std::string& text, const std::string& what) {
    int value = 0;
    // Parsing stops at the first non-digit, so "12x" fails the end check; "-5" passes, while "+5"
    // and " 5" do not.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw UsageError(what + " '" + text + "' is not a number");
    return value;
}

} // namespace vantrel::core
