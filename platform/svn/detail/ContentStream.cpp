#include "platform/svn/detail/ContentStream.h"

#include "platform/core/Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <svn_error_codes.h>
#include <unistd.h>
#include <utility>

namespace vantrel::svn::detail {

SinkStream::SinkStream(const SvnClient::ContentSink& sink, apr_pool_t* pool)
    : m_sink(sink), m_stream(svn_stream_create(this, pool)) {
    svn_stream_set_write(m_stream, Write);
}

svn_error_t* SinkStream::Write(void* baton, const char* data, apr_size_t* length) {
    auto* self = static_cast<SinkStream*>(baton);
    try {
        self->m_sink(std::string_view(data, *length));
        return SVN_NO_ERROR;
    } catch (...) {
        self->m_exception = std::current_exception();
        return svn_error_create(SVN_ERR_CEASE_INVOCATION, nullptr, "stopped by a failing sink");
    }
}

void SinkStream::RethrowSinkFailure(svn_error_t* error) {
    if (!m_exception)
        return;
    svn_error_clear(error);
    std::rethrow_exception(std::exchange(m_exception, nullptr));
}

OutputFile::OutputFile(std::string path)
    : m_path(std::move(path)),
      m_fd(::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644)) {
    if (m_fd < 0)
        throw core::Error("Cannot create '" + m_path + "': " + std::strerror(errno));
}

OutputFile::~OutputFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void OutputFile::Write(std::string_view data) {
    while (!data.empty()) {
        ssize_t written = ::write(m_fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw core::Error("Cannot write '" + m_path + "': " + std::strerror(errno));
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

void OutputFile::Close() {
    if (::close(std::exchange(m_fd, -1)) != 0)
        throw core::Error("Cannot write '" + m_path + "': " + std::strerror(errno));
}

} // namespace vantrel::svn::detail
