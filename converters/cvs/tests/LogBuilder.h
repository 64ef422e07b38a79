#pragma once

// Writes cvs 1.12.13 log text for parser and consolidation tests, file by file, as `cvs log` of a
// sandbox prints it.

#include <string>
#include <utility>
#include <vector>

namespace vantrel::converters::cvs::test {

struct LogRevision {
    std::string Number;
    std::string Date; // as the log prints it
    std::string Author = "ann";
    std::string State = "Exp";
    std::string CommitId;
    std::string Comment = "change";
    std::string Extra; // further pairs, such as "lines: +1 -0;  "
};

struct LogFile {
    std::string Path;
    std::vector<std::pair<std::string, std::string>> Symbols;
    std::vector<LogRevision> Revisions; // newest first on each line, as cvs lists them
    std::string Keyword = "kv";
};

inline std::string BuildLog(const std::vector<LogFile>& files) {
    std::string log;
    for (const LogFile& file : files) {
        log += "\nRCS file: /repo/mod/" + file.Path + ",v\nWorking file: " + file.Path +
               "\nhead: 1.1\nbranch:\nlocks: strict\naccess list:\nsymbolic names:\n";
        for (const auto& [name, number] : file.Symbols)
            log += "\t" + name + ": " + number + "\n";
        log += "keyword substitution: " + file.Keyword + "\n";
        const std::string count = std::to_string(file.Revisions.size());
        log += "total revisions: " + count + ";\tselected revisions: " + count + "\ndescription:\n";
        for (const LogRevision& revision : file.Revisions) {
            log += "----------------------------\nrevision " + revision.Number + "\ndate: " + revision.Date +
                   ";  author: " + revision.Author + ";  state: " + revision.State + ";  " + revision.Extra;
            if (!revision.CommitId.empty())
                log += "commitid: " + revision.CommitId + ";";
            log += "\n" + revision.Comment + "\n";
        }
        log += std::string(77, '=') + "\n";
    }
    return log;
}

} // namespace vantrel::converters::cvs::test
