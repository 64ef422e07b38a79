#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::setwright {

// One record of a Perforce command's result: its fields by name.
class PerforceRecord {
public:
    PerforceRecord() = default;
    explicit PerforceRecord(std::map<std::string, std::string> fields) : m_fields(std::move(fields)) {}

    // The field's value; empty when the record has no such field.
    std::string operator[](const std::string& name) const;
    const std::map<std::string, std::string>& Fields() const { return m_fields; }

private:
    std::map<std::string, std::string> m_fields;
};

using PerforceRecordSet = std::vector<PerforceRecord>;

// A connection to a Perforce server, as the browser uses one: set the port ("host:port"), the
// user, the password and the client (workspace), Connect, then run commands with an argument
// vector (never a command line). Connect and Run fail with an exception whose message says why.
// Used by one thread at a time.
class PerforceConnection {
public:
    virtual ~PerforceConnection() = default;

    std::string Port;
    std::string User;
    std::string Password;
    std::string Client;

    virtual void Connect() = 0;
    virtual PerforceRecordSet Run(const std::string& command, const std::vector<std::string>& arguments) = 0;
};

// Makes the browser's connections. The plug-in is given one when it is constructed: the
// product's, which has no client here, or a test's.
class PerforceConnectionFactory {
public:
    virtual ~PerforceConnectionFactory() = default;

    // Whether a Perforce client stands behind this factory; without one nothing is browsed.
    virtual bool Installed() const = 0;
    // A new connection, not yet connected.
    virtual std::unique_ptr<PerforceConnection> Create() const = 0;
};

} // namespace vantrel::setwright
