/*
 * Lists repository folders and files by running the LS command and leaving the output in the
 * client's text members. Each method that takes paths checks them before it builds a command line
 * for Run. ListFiles may need several runs, and since it reads the members after each one, it
 * gathers the texts itself and stores the joined result at the end. SplitMergedStreams does the
 * opposite job for merged output: it sorts the lines of m_combined back into the two separate
 * texts.
 */
#include "cvsclient/CVSClient.h"

#include "cvsclient/detail/Command.h"
#include "cvsclient/detail/Operands.h"
#include "cvsclient/detail/RunSettings.h"

#include <algorithm>
#include <unistd.h>

namespace vantrel::cvs {
namespace {

// Bytes of operands per command: far below ARG_MAX, which also has to hold the environment.
std::size_t BatchLimit() {
    long argMax = ::sysconf(_SC_ARG_MAX);
    // sysconf gives -1 when there is no fixed limit, hence the 16 KiB fallback. An ARG_MAX of 2
    // MiB gives 256 KiB here, which the clamp then cuts to 128 KiB.
    std::size_t limit = argMax > 0 ? static_cast<std::size_t>(argMax) / 8 : 16 * 1024;
    return std::clamp<std::size_t>(limit, 4 * 1024, 128 * 1024);
}

// Drops a single leading slash: for module "m", "/a/b" gives "m/a/b", while "" and "/" give "m"
// itself.
std::string Below(const std::string& module, std::string path) {
    if (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    return path.empty() ? module : module + "/" + path;
}

} // namespace

bool CVSClient::ListAll() {
    RunSettings settings;
    settings.Folder = RunFolder();
    settings.Timeout = m_commandTimeout;
    return Run(detail::CommandLine{detail::Command::LS, {}, {}, true}, settings);
}

bool CVSClient::ListDirectory(const std::string& module, const std::string& path, bool recursive) {
    detail::CheckRepositoryPath(module, "module");
    std::string target = Below(module, path);
    detail::CheckRepositoryPath(target, "path");
    // Not quiet: the "Listing module:" headers tell whose entries follow.
    detail::CommandLine line{detail::Command::LS, {"-e"}, {target}, false};
    if (recursive)
        line.Options.emplace_back("-R");
    RunSettings settings;
    settings.Folder = RunFolder();
    settings.Timeout = m_commandTimeout;
    settings.MergeStreams = true;
    return Run(line, settings);
}

bool CVSClient::ListFiles(const std::string& module, const std::vector<std::string>& names) {
    detail::CheckRepositoryPath(module, "module");
    std::vector<std::string> targets;
    for (const auto& name : names) {
        targets.push_back(Below(module, name));
        detail::CheckRepositoryPath(targets.back(), "path");
    }
    RunSettings settings;
    settings.Folder = RunFolder();
    settings.Timeout = m_commandTimeout;
    settings.MergeStreams = true;
    // An empty list must not reach cvs: LS without operands is what ListAll runs, not a request
    // for no files.
    if (targets.empty()) {
        ResetTexts();
        m_exitCode = 0;
        return true;
    }

    std::string out, err, combined;
    bool ok = true;
    const std::size_t limit = BatchLimit();
    for (std::size_t next = 0; next < targets.size();) {
        detail::CommandLine line{detail::Command::LS, {"-e"}, {}, false};
        std::size_t bytes = 0;
        // The first operand is taken whatever its size, so a path above the limit gets a batch of
        // its own and the outer loop still advances. The extra 1 counts the NUL that ends each
        // argument.
        while (next < targets.size() &&
               (line.Operands.empty() || bytes + targets[next].size() + 1 <= limit)) {
            bytes += targets[next].size() + 1;
            line.Operands.push_back(targets[next++]);
        }
        // Run stands left of && so that later batches still run after one has failed.
        ok = Run(line, settings) && ok;
        out += m_stdout;
        err += m_stderr;
        combined += m_combined;
    }
    m_stdout = std::move(out);
    m_stderr = std::move(err);
    m_combined = std::move(combined);
    // m_exitCode holds the code of the last batch. If the first batch fails and the last exits 0,
    // this keeps the code from reading as success beside a false result.
    if (!ok && m_exitCode == 0)
        m_exitCode = 1;
    return ok;
}

void CVSClient::SplitMergedStreams() {
    m_stdout.clear();
    m_stderr.clear();
    std::size_t start = 0;
    while (start < m_combined.size()) {
        std::size_t end = m_combined.find('\n', start);
        // `end` lies one past the newline, so each line keeps it; a last line without one runs to
        // the end of the text.
        end = end == std::string::npos ? m_combined.size() : end + 1;
        const std::string_view line(m_combined.data() + start, end - start);
        (line.starts_with("cvs ") ? m_stderr : m_stdout).append(line);
        start = end;
    }
}

} // namespace vantrel::cvs
