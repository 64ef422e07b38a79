#pragma once

#include <stdexcept>
#include <string>

namespace vantrel::core {

// Base of every failure the platform layer raises; the layers above derive their own
// (the framework's MigrationException among them) so that a caller can catch one type.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// A path built from outside text would leave its base folder, or names no usable file.
class PathError : public Error {
public:
    using Error::Error;
};

// A child process could not be started or failed in a way its caller must see.
class ProcessError : public Error {
public:
    using Error::Error;
};

// Text in an unknown or invalid encoding.
class EncodingError : public Error {
public:
    using Error::Error;
};

// A protected secret that cannot be read back.
class SecretError : public Error {
public:
    using Error::Error;
};

// A cooperative abort was requested while the operation ran.
class AbortedError : public Error {
public:
    using Error::Error;
};

} // namespace vantrel::core
