/*
 * Turns the text of `cvs rlog` into a map from file and revision to second, then uses that map to
 * judge a list of migrated groups. The two functions meet at the key: ReadRevisionDates stores
 * UTF-8 paths without `Attic/`, and ComparableAtTheirSecond looks up each group's revisions under
 * the same form. A key that is not found throws, so a mismatch in naming cannot pass as a
 * comparable group. Dates stay strings throughout, because this fixed-width form sorts by time.
 */
#include "CheckoutSeconds.h"

#include "cvsclient/testing/CvsFixture.h"
#include <algorithm>

#include <sstream>
#include <stdexcept>

namespace vantrel::converters::cvs::test {

namespace {

constexpr std::size_t SecondLength = 19; // "YYYY-MM-DDTHH:MM:SS"

// "<root>/<module>/sub/Attic/f.c,v" -> "sub/f.c", in the bytes of the repository.
std::string ModulePath(const std::string& rcsFile, const std::string& prefix) {
    if (rcsFile.rfind(prefix, 0) != 0 || !rcsFile.ends_with(",v"))
        throw std::runtime_error("rlog names a file outside the module: " + rcsFile);
    std::string path = rcsFile.substr(prefix.size(), rcsFile.size() - prefix.size() - 2);
    const std::size_t name = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    const std::string attic = "Attic/";
    // The min keeps the unsigned subtraction from wrapping for a file at the top, where name is 0.
    // For "sub/Attic/f.c" name is 10 and folder 4, and the erase leaves "sub/f.c"; "myAttic/f.c"
    // stays, as the character before the match is not a slash.
    const std::size_t folder = name - std::min(name, attic.size());
    if (name >= attic.size() && path.compare(folder, attic.size(), attic) == 0 &&
        (folder == 0 || path[folder - 1] == '/'))
        path.erase(folder, attic.size());
    return path;
}

} // namespace

RevisionDates ReadRevisionDates(const std::string& repositoryRoot, const std::string& module,
                                const std::string& scratch) {
    const std::string log = vantrel::cvs::testing::Run(
        {vantrel::cvs::testing::CvsProgram(), "-f", "-q", "-d", repositoryRoot, "rlog", "-N", module},
        scratch, {{"TZ", "UTC"}});
    const std::string prefix = repositoryRoot + "/" + module + "/";
    RevisionDates dates;
    std::istringstream lines(log);
    std::string file;
    std::string previous;
    std::string revision;
    for (std::string line; std::getline(lines, line); previous = line) {
        if (line.rfind("RCS file: ", 0) == 0) {
            file = Latin1ToUtf8(ModulePath(line.substr(10), prefix));
        } else if (previous == "----------------------------" && line.rfind("revision ", 0) == 0) {
            // Held until its date line arrives and then cleared, so a later "date: " line inside
            // the log message is not taken for a date.
            revision = line.substr(9);
        } else if (!revision.empty() && line.rfind("date: ", 0) == 0) {
            // "date: 2027-01-01 05:50:29 +0000;  author: ..."
            if (line.compare(25, 6, " +0000") != 0)
                throw std::runtime_error("rlog gave a date not in UTC: " + line);
            dates[{file, revision}] = line.substr(6, 10) + "T" + line.substr(17, 8);
            revision.clear();
        }
    }
    return dates;
}

std::vector<bool> ComparableAtTheirSecond(const std::vector<MigratedGroup>& groups,
                                          const RevisionDates& dates) {
    // Walked from the end: the earliest second any later group reaches into.
    std::vector<bool> comparable(groups.size(), true);
    std::string earliestLater;
    for (std::size_t i = groups.size(); i-- > 0;) {
        const std::string second = groups[i].ChangeTimeUtc.substr(0, SecondLength);
        // Strictly earlier: with a later file dated 05:50:29, a group at 05:50:29 is not
        // comparable but one at 05:50:28 is. The group's own files join the bound afterwards.
        comparable[i] = earliestLater.empty() || second < earliestLater;
        std::string earliest = second;
        for (const auto& revision : groups[i].Revisions) {
            const auto found = dates.find(revision);
            if (found == dates.end())
                throw std::runtime_error("no revision " + revision.second + " of " + revision.first +
                                         " in rlog");
            earliest = std::min(earliest, found->second);
        }
        if (earliestLater.empty() || earliest < earliestLater)
            earliestLater = earliest;
    }
    return comparable;
}

} // namespace vantrel::converters::cvs::test
