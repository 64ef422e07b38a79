#pragma once

#include "configuration/common/detail/ToolkitSignal.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::configuration {

// One TFS collection the configuration file knows: sessions name it by Name.
struct TfsServerEntry {
    std::string Name;
    std::string Uri;
    bool UseStoredCredentials = false;
};

// The TFS servers of the open configuration file. The entries are one list for the whole process,
// behind a lock (the window thread adds while a browser's loader reads); which file they were
// loaded from belongs to that list too, so a page built later for another session of the same file
// keeps servers added but not yet saved. Each instance raises its own events.
class TfsServerList {
public:
    // A copy of the shared entries, in list order.
    std::vector<TfsServerEntry> Servers() const;
    // The first entry whose name (or URI) equals the text exactly, else -1.
    int IndexOfName(const std::string& name) const;
    int IndexOfUri(const std::string& uri) const;
    // The entry of that name, when listed.
    bool FindByName(const std::string& name, TfsServerEntry& entry) const;
    // Appends an entry and raises ServerAdded with it.
    void Add(const std::string& name, const std::string& uri, bool useStoredCredentials);
    // Sets the flag of every entry of that name, then raises ServerChanged for every entry.
    void SetUseStoredCredentials(const std::string& name, bool useStoredCredentials);
    // The name, or the name with the first free " (2)", " (3)" ... suffix when it is taken: names
    // are keys, and two entries of one name would send a session to whichever is listed first.
    std::string UniqueName(const std::string& name) const;

    // Fills the shared list from the file's servers container, unless the list already holds this
    // file (then it keeps its unsaved additions). Raises no events.
    void Load(pugi::xml_document& document, const std::string& sessionId);
    // Writes every entry into the servers container (creating it), by name; other server elements
    // of the file stay.
    void Save(pugi::xml_document& document, const std::string& sessionId);

    toolkit::Signal<const TfsServerEntry&> ServerAdded;
    toolkit::Signal<const TfsServerEntry&> ServerChanged;

    static constexpr const char* ContainerElement = "TfsServers";
    static constexpr const char* ServerElement = "Server";
    static constexpr const char* NameAttribute = "Name";
    static constexpr const char* UriElement = "Uri";
    static constexpr const char* StoredCredentialsElement = "UseStoredCredentials";
};

} // namespace vantrel::configuration
