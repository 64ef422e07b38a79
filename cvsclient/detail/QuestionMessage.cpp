#include "cvsclient/detail/QuestionMessage.h"

#include "platform/core/Error.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::cvs::detail {
namespace {

void PutInt32(std::string& out, std::int32_t value) {
    auto u = static_cast<std::uint32_t>(value);
    out += static_cast<char>((u >> 24) & 0xff);
    out += static_cast<char>((u >> 16) & 0xff);
    out += static_cast<char>((u >> 8) & 0xff);
    out += static_cast<char>(u & 0xff);
}

std::string ReadExactly(int fd, std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, bytes.data() + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw core::Error(n == 0 ? "The askpass channel closed in the middle of a message"
                                     : std::string("Reading the askpass channel failed: ") +
                                           std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

std::int32_t ReadInt32(int fd) {
    std::string b = ReadExactly(fd, 4);
    std::uint32_t u = (std::uint32_t(std::uint8_t(b[0])) << 24) | (std::uint32_t(std::uint8_t(b[1])) << 16) |
                      (std::uint32_t(std::uint8_t(b[2])) << 8) | std::uint32_t(std::uint8_t(b[3]));
    return static_cast<std::int32_t>(u);
}

void ReadHeader(int fd) {
    std::int32_t type = ReadInt32(fd);
    if (type != QuestionType)
        throw core::Error("The askpass channel sent an unknown message type " + std::to_string(type));
    ReadExactly(fd, 1); // flag
}

} // namespace

std::string EncodeQuestion(std::string_view text) {
    std::string out;
    PutInt32(out, QuestionType);
    out += '\0';
    PutInt32(out, static_cast<std::int32_t>(text.size()));
    out.append(text);
    return out;
}

std::string EncodeAnswer(const std::optional<std::string>& answer) {
    std::string out;
    PutInt32(out, QuestionType);
    out += '\0';
    if (!answer) {
        PutInt32(out, 0);
        return out;
    }
    PutInt32(out, static_cast<std::int32_t>(answer->size() + 1));
    out += *answer;
    out += '\0';
    return out;
}

std::string ReadQuestion(int fd) {
    ReadHeader(fd);
    std::int32_t length = ReadInt32(fd);
    if (length < 0 || length > MaxMessageText)
        throw core::Error("The askpass channel sent a question of " + std::to_string(length) + " bytes");
    return ReadExactly(fd, static_cast<std::size_t>(length));
}

std::optional<std::string> ReadAnswer(int fd) {
    ReadHeader(fd);
    std::int32_t length = ReadInt32(fd);
    if (length == 0)
        return std::nullopt;
    if (length < 0 || length > MaxMessageText + 1)
        throw core::Error("The askpass channel sent an answer of " + std::to_string(length) + " bytes");
    std::string bytes = ReadExactly(fd, static_cast<std::size_t>(length));
    bytes.pop_back(); // the terminating 0 byte
    return bytes;
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw core::Error(std::string("Writing the askpass channel failed: ") + std::strerror(errno));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace vantrel::cvs::detail
