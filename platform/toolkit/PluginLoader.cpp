/*
 * Resolves a "module:FactoryClass" reference to a factory object that lives in a shared library.
 * Parse splits the text, then LoadFactory searches the plug-in folders in order, opens the first
 * match and asks its entry function for the named factory. Opened modules are cached by path for
 * the life of the process. Failures surface as MigrationException.
 */
#include "platform/toolkit/PluginLoader.h"

#include "platform/core/Text.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace vantrel::toolkit {

namespace {

// Guards g_modules and stays held while a module's initialisers and entry function run. Neither
// may call LoadFactory, as this mutex is not recursive.
std::mutex g_lock;
// Closing a handle could unmap the code behind factories already handed out.
std::map<std::string, void*> g_modules; // path -> handle, never closed

// stat follows symbolic links, so a link to a library counts, while a folder or a dangling link
// does not.
bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ProgramFolder() {
    char buffer[PATH_MAX];
    // readlink adds no terminating null, so the string is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) {
        return {};
    }
    std::string path(buffer, static_cast<std::size_t>(length));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string DescribeFolders(const std::vector<std::string>& folders) {
    return folders.empty() ? std::string("(no folder)") : core::Join(folders, ", ");
}

} // namespace

// Splits at the first colon only: " a : b:c " gives module "a" and class "b:c". Both parts are
// non-empty on return, which LoadFactory relies on.
ProviderTypeReference ProviderTypeReference::Parse(std::string_view text) {
    std::string trimmed = core::Trim(text);
    auto colon = trimmed.find(':');
    ProviderTypeReference reference;
    if (colon != std::string::npos) {
        reference.Module = core::Trim(std::string_view(trimmed).substr(0, colon));
        reference.ClassName = core::Trim(std::string_view(trimmed).substr(colon + 1));
    }
    if (reference.Module.empty() || reference.ClassName.empty()) {
        throw MigrationException("The provider type '" + trimmed +
                                 "' is not of the form \"module:FactoryClass\" (for example "
                                 "\"vantrel_converter_subversion:SVNProviderFactory\").");
    }
    return reference;
}

// Folders from the environment come first, so a module there wins over one of the same name in the
// lib folder beside the program's own.
std::vector<std::string> PluginLoader::SearchFolders() {
    std::vector<std::string> folders;
    if (const char* path = std::getenv("VANTREL_PLUGIN_PATH")) {
        for (const auto& entry : core::Split(path, ':')) {
            // A relative entry would depend on the current folder: ignore it.
            if (!entry.empty() && entry.front() == '/') {
                folders.push_back(entry);
            }
        }
    }
    std::string program = ProgramFolder();
    // Without this check an unknown program folder would add "/../lib", which is the system's
    // /lib.
    if (!program.empty()) {
        folders.push_back(program + "/../lib");
    }
    return folders;
}

IConfigFactory& PluginLoader::LoadFactory(const std::string& providerId, const ProviderTypeReference& type) {
    const std::string& module = type.Module;
    const auto folders = SearchFolders();
    const std::string what =
        "provider '" + providerId + "' (module '" + module + "', factory '" + type.ClassName + "')";
    // The module names a file in the plug-in folders, never a path of its own.
    if (module.find('/') != std::string::npos || module.front() == '.' ||
        module.find('\0') != std::string::npos) {
        throw MigrationException("The " + what + " must name a plug-in module by name, without a folder.");
    }
    // "foo" is tried as libfoo.so, then foo.so; "foo.so" is taken as written. Folder order
    // outranks name order: foo.so in the first folder beats libfoo.so in the second.
    std::vector<std::string> names;
    if (core::EndsWith(module, ".so")) {
        names.push_back(module);
    } else {
        names.push_back("lib" + module + ".so");
        names.push_back(module + ".so");
    }

    std::lock_guard guard(g_lock);
    std::string found;
    for (const auto& folder : folders) {
        for (const auto& name : names) {
            std::string candidate = folder + "/" + name;
            if (IsRegularFile(candidate)) {
                found = candidate;
                break;
            }
        }
        if (!found.empty()) {
            break;
        }
    }
    if (found.empty()) {
        throw MigrationException("The plug-in module of " + what + " was not found; searched " +
                                 DescribeFolders(folders) +
                                 ". Install the converter or add its folder to VANTREL_PLUGIN_PATH.");
    }

    void* handle = nullptr;
    if (auto loaded = g_modules.find(found); loaded != g_modules.end()) {
        handle = loaded->second;
    } else {
        // RTLD_NOW makes unresolved symbols fail here rather than at a first call in mid-run.
        // RTLD_LOCAL keeps a module's symbols from satisfying references in modules loaded later.
        handle = ::dlopen(found.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = ::dlerror();
            throw MigrationException("The plug-in module '" + found + "' of " + what +
                                     " cannot be loaded: " + (error ? error : "unknown error") +
                                     " (searched " + DescribeFolders(folders) + ").");
        }
        // Only a successful open is stored, so a later call tries a failed module again.
        g_modules.emplace(found, handle);
        TraceManager::TraceInformation("loaded plug-in module " + found);
    }

    ::dlerror();
    // The lookup goes through this module's handle because every plug-in exports its entry under
    // the same name.
    void* symbol = ::dlsym(handle, ConfigFactoryEntryName);
    if (!symbol) {
        throw MigrationException(
            "The module '" + found + "' of " + what + " has no entry '" + ConfigFactoryEntryName +
            "': it is not a converter plug-in of this system (searched " + DescribeFolders(folders) + ").");
    }
    auto entry = reinterpret_cast<ConfigFactoryEntry>(symbol);
    IConfigFactory* factory = entry(type.ClassName.c_str());
    if (!factory) {
        throw MigrationException("The module '" + found + "' of " + what + " has no factory named '" +
                                 type.ClassName + "'; check the provider type in the configuration.");
    }
    // The factory is handed out by reference and never deleted here.
    return *factory;
}

} // namespace vantrel::toolkit
