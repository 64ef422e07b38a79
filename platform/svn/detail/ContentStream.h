#pragma once

#include "platform/svn/SvnClient.h"

#include <svn_io.h>

#include <exception>
#include <string>

namespace vantrel::svn::detail {

// An svn_stream_t that hands every write to a ContentSink. libsvn never sees a local file name,
// so nothing is converted through the process locale.
class SinkStream {
public:
    SinkStream(const SvnClient::ContentSink& sink, apr_pool_t* pool);
    SinkStream(const SinkStream&) = delete;
    SinkStream& operator=(const SinkStream&) = delete;

    svn_stream_t* Get() const { return m_stream; }
    // Rethrows what the sink threw (clearing error), so the sink's failure is the one reported.
    void RethrowSinkFailure(svn_error_t* error);

private:
    static svn_error_t* Write(void* baton, const char* data, apr_size_t* length);
    const SvnClient::ContentSink& m_sink;
    std::exception_ptr m_exception;
    svn_stream_t* m_stream;
};

// A file created (or truncated) for writing, never through a symbolic link; closed on scope exit.
class OutputFile {
public:
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(std::string_view data);
    void Close(); // reports a failed close, which can be the first sign of a full disk

private:
    std::string m_path;
    int m_fd;
};

} // namespace vantrel::svn::detail
