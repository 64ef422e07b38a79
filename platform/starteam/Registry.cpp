#include "platform/starteam/Registry.h"

#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vantrel::starteam {

namespace {

int ToNumber(const std::string& text, const std::string& where) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        throw core::Error(where + ": '" + text + "' is not a number");
    return value;
}

std::string Format(const RegistryEntry& entry) {
    std::string line = entry.Address + " " + std::to_string(entry.Port) + " " + entry.Store;
    if (entry.Failure == Unreachable::Refused)
        line += " unreachable=refused";
    if (entry.Failure == Unreachable::Timeout)
        line += " unreachable=timeout";
    if (entry.LogOnDelayMs > 0)
        line += " logon-delay=" + std::to_string(entry.LogOnDelayMs);
    return line;
}

} // namespace

std::string RegistryPath() {
    if (const char* file = std::getenv("VANTREL_STARTEAM_REGISTRY"); file && *file)
        return file;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && *config == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        throw core::Error(
            "No server registry: neither VANTREL_STARTEAM_REGISTRY, XDG_CONFIG_HOME nor HOME is set.");
    return base + "/vantrel/starteam-servers";
}

std::vector<RegistryEntry> ReadRegistry(const std::string& path) {
    std::vector<RegistryEntry> entries;
    std::ifstream in(path);
    if (!in)
        return entries;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        auto where = path + ":" + std::to_string(number);
        auto trimmed = core::Trim(line);
        if (trimmed.empty() || trimmed.front() == '#')
            continue;
        std::istringstream words(trimmed);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.size() < 3)
            throw core::Error(where + ": expected ADDRESS PORT STORE");
        RegistryEntry entry{w[0], ToNumber(w[1], where), w[2]};
        for (std::size_t i = 3; i < w.size(); ++i) {
            if (w[i] == "unreachable=refused")
                entry.Failure = Unreachable::Refused;
            else if (w[i] == "unreachable=timeout")
                entry.Failure = Unreachable::Timeout;
            else if (w[i].starts_with("logon-delay="))
                entry.LogOnDelayMs = ToNumber(w[i].substr(12), where);
            else
                throw core::Error(where + ": unknown option '" + w[i] + "'");
        }
        entries.push_back(entry);
    }
    return entries;
}

std::optional<RegistryEntry> FindServer(const std::string& address, int port) {
    for (auto& entry : ReadRegistry(RegistryPath()))
        if (entry.Port == port && core::EqualsIgnoreCase(entry.Address, address))
            return entry;
    return std::nullopt;
}

void RegisterServer(const RegistryEntry& entry, const std::string& path) {
    if (entry.Address.empty() || entry.Address.find_first_of(" \t\n") != std::string::npos)
        throw core::Error("The server address '" + entry.Address + "' is empty or holds a blank.");
    if (entry.Store.find_first_of(" \t\n") != std::string::npos)
        throw core::Error("The store folder '" + entry.Store +
                          "' holds a blank, which the registry cannot keep.");
    std::string text;
    for (const auto& existing : ReadRegistry(path))
        if (!(existing.Port == entry.Port && core::EqualsIgnoreCase(existing.Address, entry.Address)))
            text += Format(existing) + "\n";
    text += Format(entry) + "\n";
    auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        core::CreateDirectories(folder.string());
    core::WriteFileAtomically(path, text, 0600);
}

} // namespace vantrel::starteam
