#pragma once

#include "platform/core/Error.h"

#include <string>

namespace vantrel::starteam {

// The stable codes every failure of this library carries; callers and tests key on them.
namespace ErrorCodes {
inline constexpr const char* ConnectionRefused = "ConnectionRefused";
inline constexpr const char* ConnectionTimedOut = "ConnectionTimedOut";
inline constexpr const char* StoreUnreadable = "StoreUnreadable";
inline constexpr const char* NotLoggedOn = "NotLoggedOn";
inline constexpr const char* Cancelled = "Cancelled";
inline constexpr const char* NoSuchProperty = "NoSuchProperty";
inline constexpr const char* AccessDenied = "AccessDenied";
inline constexpr const char* ItemNotFound = "ItemNotFound";
inline constexpr const char* NoSuchVersion = "NoSuchVersion";
inline constexpr const char* LabelNotFound = "LabelNotFound";
inline constexpr const char* Injected = "Injected";
inline constexpr const char* LogonFailed = "LogonFailed";
inline constexpr const char* AccountDisabled = "AccountDisabled";
inline constexpr const char* CheckoutFailed = "CheckoutFailed";
inline constexpr const char* InvalidArgument = "InvalidArgument";
} // namespace ErrorCodes

// Base of every failure of the client: a stable code and a message naming what failed.
class StarTeamException : public core::Error {
public:
    StarTeamException(std::string code, const std::string& message)
        : core::Error(message), m_code(std::move(code)) {}
    const std::string& Code() const { return m_code; }

private:
    std::string m_code;
};

// What lies under a runtime failure: its type name tells the kind (ConnectionRefused, ...).
class InnerFailure {
public:
    InnerFailure(std::string typeName, std::string message)
        : m_typeName(std::move(typeName)), m_message(std::move(message)) {}
    const std::string& TypeName() const { return m_typeName; }
    const std::string& Message() const { return m_message; }

private:
    std::string m_typeName;
    std::string m_message;
};

// The client itself failed: no connection, an unreadable store, not logged on, a cancel.
class SDKRuntimeException : public StarTeamException {
public:
    SDKRuntimeException(const std::string& innerType, const std::string& message)
        : StarTeamException(innerType, message), m_inner(innerType, message) {}
    const InnerFailure& InnerException() const { return m_inner; }

protected:
    SDKRuntimeException(const std::string& code, const std::string& innerType, const std::string& message)
        : StarTeamException(code, message), m_inner(innerType, message) {}

private:
    InnerFailure m_inner;
};

// A property name (or id) the item's type does not have.
class NoSuchPropertyException : public SDKRuntimeException {
public:
    NoSuchPropertyException(std::string propertyName, int propertyId, const std::string& message)
        : SDKRuntimeException(ErrorCodes::NoSuchProperty, ErrorCodes::NoSuchProperty, message),
          m_name(std::move(propertyName)), m_id(propertyId) {}
    const std::string& PropertyName() const { return m_name; }
    int PropertyID() const { return m_id; }

private:
    std::string m_name;
    int m_id;
};

// The server refused a request: ErrorCode is one of ErrorCodes, ErrorMessage says why.
class ServerException : public StarTeamException {
public:
    ServerException(const std::string& errorCode, const std::string& message)
        : StarTeamException(errorCode, message) {}
    const std::string& ErrorCode() const { return Code(); }
    std::string ErrorMessage() const { return what(); }
};

// A refused log-on (wrong name or password, disabled account). Deliberately no SDKRuntimeException,
// so a caller can tell a refusal from a connection that could not be made.
class LogonException : public ServerException {
public:
    using ServerException::ServerException;
};

} // namespace vantrel::starteam
