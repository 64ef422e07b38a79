#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vantrel::setwright::starbase {

// What the StarBase browser asks of the StarBase client: a server made by a factory from an
// address and a port, its projects, their views (each with an identity, since names repeat),
// folders and the descriptor properties of the file and folder types. No such client exists on
// this system: the program is given a factory that says so (StarBaseProductClient.h), the tests
// an in-memory one. The calls may throw any std::exception; the browser reports its words.

struct StProperty {
    std::string Name;
    bool PrimaryDescriptor = false;
    bool Descriptor = false;
};

struct StType {
    std::string Name;
    std::vector<StProperty> Properties;
};

// The names of the two item types the browser populates with.
struct StTypeNames {
    std::string File;
    std::string Folder;
};

class StFolder {
public:
    virtual ~StFolder() = default;
    virtual std::string Name() const = 0;
    // The folder's identity: a folder shared into its own subtree is met again with the same one.
    virtual int ItemID() const = 0;
    virtual std::vector<std::shared_ptr<StFolder>> SubFolders() const = 0;
    // Fetches the items of the type, with those properties, `depth` levels down (-1: all).
    virtual void PopulateNow(const std::string& typeName, const std::vector<std::string>& propertyNames,
                             int depth) = 0;
};

class StView {
public:
    virtual ~StView() = default;
    virtual std::string Name() const = 0;
    virtual int ViewID() const = 0;
    // None for a view without parent.
    virtual std::shared_ptr<StView> ParentView() const = 0;
    virtual std::shared_ptr<StFolder> RootFolder() const = 0;
};

class StProject {
public:
    virtual ~StProject() = default;
    virtual std::string Name() const = 0;
    virtual std::vector<std::shared_ptr<StView>> Views() const = 0;
};

class StServer {
public:
    virtual ~StServer() = default;
    virtual void LogOn(const std::string& user, const std::string& password) = 0;
    // May come from another thread while LogOn runs, which then fails.
    virtual void Disconnect() = 0;
    virtual std::vector<std::shared_ptr<StProject>> Projects() const = 0;
    virtual StTypeNames TypeNames() const = 0;
    virtual StType TypeForName(const std::string& name) const = 0;
};

class StServerFactory {
public:
    virtual ~StServerFactory() = default;
    virtual std::shared_ptr<StServer> Create(const std::string& address, int port) = 0;
};

} // namespace vantrel::setwright::starbase
