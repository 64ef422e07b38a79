/*
 * Keeps one list of servers for the whole process and moves it between the configuration
 * document's XML and its callers. Every instance works on the same static entries, and each access
 * to them is made under one mutex. Load fills the list once per document, lookups and edits then
 * work in memory, and Save merges the result back into the XML. Events are raised after the lock
 * is released, so a handler can call back into the list.
 */
#include "configuration/common/TfsServerList.h"

#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/DocumentIdentity.h"

#include <mutex>

namespace vantrel::configuration {

namespace {

struct SharedServers {
    // Guards both fields below. It is not recursive: a method that holds it must not call another
    // locking method such as Servers(), or it deadlocks.
    std::mutex Lock;
    std::vector<TfsServerEntry> Entries;
    // Identity of the document the entries came from, which Load compares before it reads
    // anything.
    std::uint64_t LoadedDocument = 0;
};

SharedServers& Shared() {
    static SharedServers servers;
    return servers;
}

// The caller must hold the lock. The member pointer picks the field to compare, so names and URIs
// share one exact, case-sensitive search.
int IndexWhere(const std::vector<TfsServerEntry>& entries, const std::string& text,
               std::string TfsServerEntry::*field) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].*field == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

std::vector<TfsServerEntry> TfsServerList::Servers() const {
    std::lock_guard guard(Shared().Lock);
    return Shared().Entries;
}

int TfsServerList::IndexOfName(const std::string& name) const {
    std::lock_guard guard(Shared().Lock);
    return IndexWhere(Shared().Entries, name, &TfsServerEntry::Name);
}

int TfsServerList::IndexOfUri(const std::string& uri) const {
    std::lock_guard guard(Shared().Lock);
    return IndexWhere(Shared().Entries, uri, &TfsServerEntry::Uri);
}

// On a miss the caller's entry is left untouched.
bool TfsServerList::FindByName(const std::string& name, TfsServerEntry& entry) const {
    std::lock_guard guard(Shared().Lock);
    const int index = IndexWhere(Shared().Entries, name, &TfsServerEntry::Name);
    if (index < 0) {
        return false;
    }
    entry = Shared().Entries[index];
    return true;
}

void TfsServerList::Add(const std::string& name, const std::string& uri, bool useStoredCredentials) {
    // A local copy, so the event below never refers into the vector, which another thread could
    // reallocate once the lock is gone.
    const TfsServerEntry entry{name, uri, useStoredCredentials};
    {
        std::lock_guard guard(Shared().Lock);
        Shared().Entries.push_back(entry);
    }
    ServerAdded.Raise(entry);
}

void TfsServerList::SetUseStoredCredentials(const std::string& name, bool useStoredCredentials) {
    std::vector<TfsServerEntry> entries;
    {
        std::lock_guard guard(Shared().Lock);
        for (auto& entry : Shared().Entries) {
            if (entry.Name == name) {
                entry.UseStoredCredentials = useStoredCredentials;
            }
        }
        // Snapshot taken under the lock; the handlers run on it after the lock is released.
        entries = Shared().Entries;
    }
    for (const auto& entry : entries) {
        ServerChanged.Raise(entry);
    }
}

std::string TfsServerList::UniqueName(const std::string& name) const {
    std::lock_guard guard(Shared().Lock);
    std::string candidate = name;
    // The suffix is put on the original name each time: with "Main" and "Main (2)" taken, the
    // result is "Main (3)", not "Main (2) (3)". The name is not reserved, only free at the time of
    // the call.
    for (int suffix = 2; IndexWhere(Shared().Entries, candidate, &TfsServerEntry::Name) >= 0; ++suffix) {
        candidate = name + " (" + std::to_string(suffix) + ")";
    }
    return candidate;
}

void TfsServerList::Load(pugi::xml_document& document, const std::string& /*sessionId*/) {
    const std::uint64_t identity = DocumentIdentity::Of(document);
    std::lock_guard guard(Shared().Lock);
    if (Shared().LoadedDocument == identity) {
        return;
    }
    Shared().LoadedDocument = identity;
    Shared().Entries.clear();
    // A missing container yields a null node with no children, so the list simply ends up empty.
    const pugi::xml_node container = document.document_element().child(ContainerElement);
    for (const pugi::xml_node server : container.children(ServerElement)) {
        TfsServerEntry entry;
        entry.Name = server.attribute(NameAttribute).value();
        entry.Uri = server.child(UriElement).text().get();
        entry.UseStoredCredentials =
            ConverterConfiguration::ReadChildBool(server, StoredCredentialsElement, false);
        Shared().Entries.push_back(std::move(entry));
    }
}

void TfsServerList::Save(pugi::xml_document& document, const std::string& /*sessionId*/) {
    pugi::xml_node root = document.document_element();
    pugi::xml_node container = root.child(ContainerElement);
    if (!container) {
        // Before the database and sessions, where the format places it.
        const pugi::xml_node before = root.child("Database") ? root.child("Database") : root.child("VC");
        container =
            before ? root.insert_child_before(ContainerElement, before) : root.append_child(ContainerElement);
    }
    // Servers() returns a copy, so the lock is not held while the XML is written.
    for (const TfsServerEntry& entry : Servers()) {
        // Matching by name makes a repeated save update the same element instead of appending
        // another.
        pugi::xml_node server =
            container.find_child_by_attribute(ServerElement, NameAttribute, entry.Name.c_str());
        if (!server) {
            server = container.append_child(ServerElement);
            server.append_attribute(NameAttribute).set_value(entry.Name.c_str());
        }
        ConverterConfiguration::SetChildText(server, UriElement, entry.Uri);
        ConverterConfiguration::SetChildText(server, StoredCredentialsElement, entry.UseStoredCredentials);
    }
}

} // namespace vantrel::configuration
