// tfsstore: creates collections, applies fixture scripts and shows what a collection holds.
#include "platform/core/CommandLine.h"
#include "platform/core/Text.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"

#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace vantrel;
using namespace vantrel::tfs;

namespace {

// A raw string, printed as it stands. It goes to standard output for --help and to standard error
// after a wrong call, so it has to be kept in step with the commands in Run.
constexpr const char* Usage = R"(Usage: tfsstore COMMAND COLLECTION [ARGUMENTS]
COLLECTION is a collection folder or its file:/// URI.

  create DIR [--no-backdating] [--server-version 0|1] [--name NAME] [--user DOMAIN\user]
                              create a collection (changeset 1 holds $/)
  apply DIR SCRIPT            apply a fixture script (see docs/tfs-store.md)
  history DIR [PATH] [--max N]
                              changesets touching PATH (default $/), newest first:
                              number, owner, date, comment separated by tabs
                              (comments escaped: \\n \\t \\\\ \\" \\xNN)
  changeset DIR N             one changeset with its changes
  tree DIR [PATH] [--at N] [--deleted] [--hash]
                              items below PATH at changeset N (default latest);
                              --hash adds each file's SHA-256
  cat DIR PATH [--at N] [--deletion ID]
                              a file's content
  labels DIR                  every label: name, scope, owner, number of items
  label DIR NAME [--scope S]  one label's items
  branches DIR [PATH]         branched items and where they came from
  merges DIR [PATH]           recorded merges into the items below PATH
  --help                      this text
)";

using core::Arguments;
using core::Number;
using core::UsageError;

// Comments exactly, on one line: escaped as a quoted fixture text reads them.
std::string OneLine(const std::string& text) {
    // A raw newline or tab in a comment would break the line-based, tab-separated output, so each
    // command that prints a comment passes it through here.
    return EscapeFixtureText(text);
}

std::shared_ptr<TfsTeamProjectCollection> Open(const std::string& where) {
    return TfsTeamProjectCollection::Open(
        core::StartsWithIgnoreCase(where, "file://") ? where : TfsTeamProjectCollection::FolderToUri(where));
}

// Shared by tree and cat, so that --at means the same in both: the given changeset, or the latest
// version if the option is absent.
VersionSpec At(Arguments& args) {
    auto at = args.Option("--at");
    return at ? VersionSpec::Changeset(Number(*at, "changeset")) : VersionSpec::Latest();
}

// Runs one command and returns 0. Failures leave as exceptions, which main turns into exit codes,
// so a branch should throw and not print its own errors.
int Run(const std::string& command, Arguments& args) {
    const auto& p = args.Positional();
    // Checks the number of positional arguments, with the collection counted as the first. It must
    // run before p[0] or p[1] is used. The commands that have options read them before this check.
    auto need = [&](std::size_t min, std::size_t max) {
        if (p.size() < min || p.size() > max)
            throw UsageError("wrong arguments for '" + command + "'");
    };
    if (command == "create") {
        CollectionOptions options;
        // The flag is negative and the option positive: dates at check-in are supported unless the
        // flag is given.
        options.SupportsCheckinDates = !args.Flag("--no-backdating");
        // Options that are not given keep the defaults of CollectionOptions.
        if (auto v = args.Option("--server-version"))
            options.ServerVersion = Number(*v, "server version");
        if (auto n = args.Option("--name"))
            options.Name = *n;
        if (auto u = args.Option("--user"))
            options.AuthenticatedUser = *u;
        need(1, 1);
        // The argument goes to Create as a folder path, without the URI handling of Open. The URI
        // printed next can serve as COLLECTION in later calls.
        auto collection = TfsTeamProjectCollection::Create(p[0], options);
        std::cout << collection->Uri() << "\n";
        return 0;
    }
    // Stands after create, which has its own check, and before the rest. A mistyped command
    // without arguments therefore gets this message, not the one about an unknown command.
    if (p.empty())
        throw UsageError("'" + command + "' needs a collection");
    if (command == "apply") {
        need(2, 2);
        auto collection = Open(p[0]);
        int checkins = FixtureScript(*collection).ApplyFile(p[1]);
        // Prints both the number of changesets the script made and the latest one, since the
        // collection may have held others before.
        std::cout << "applied " << p[1] << ": " << checkins << " changesets, latest "
                  << collection->GetVersionControlServer().GetLatestChangesetId() << "\n";
        return 0;
    }
    if (command == "history") {
        auto max = args.Option("--max");
        need(1, 2);
        auto collection = Open(p[0]);
        auto& s = collection->GetVersionControlServer();
        // Without --max the count passed is 0, so giving --max 0 is the same as leaving it out.
        auto history =
            s.QueryHistory(p.size() > 1 ? p[1] : "$/", VersionSpec::Latest(), 0, RecursionType::Full, {},
                           std::nullopt, std::nullopt, max ? Number(*max, "count") : 0, false, false);
        for (const auto& c : history)
            std::cout << c.ChangesetId << "\t" << c.Owner << "\t" << c.CreationDate.ToIsoString() << "\t"
                      << OneLine(c.Comment) << "\n";
        return 0;
    }
    if (command == "changeset") {
        need(2, 2);
        auto collection = Open(p[0]);
        auto c = collection->GetVersionControlServer().GetChangeset(Number(p[1], "changeset"));
        std::cout << "changeset " << c.ChangesetId << "\nowner: " << c.Owner << "\ncommitter: " << c.Committer
                  << "\ndate: " << c.CreationDate.ToIsoString() << "\ncomment: " << OneLine(c.Comment)
                  << "\n";
        // The token line appears only if there is one, so a reader of this output must not count
        // on a fixed number of header lines.
        if (!c.CheckinToken.empty())
            std::cout << "token: " << c.CheckinToken << "\n";
        for (const auto& change : c.Changes) {
            // A folder is marked by a slash after its path, as in $/P/d/, which tells it from a
            // file of the same name.
            std::cout << "  " << ToString(change.ChangeType) << "\t" << change.Item.ServerItem
                      << (change.Item.IsFolder() ? "/" : "") << "\tid=" << change.Item.ItemId;
            // An id of 0 means the item has no deletion, and the column is left out.
            if (change.Item.DeletionId)
                std::cout << "\tdeletion=" << change.Item.DeletionId;
            // Each merge source adds a column with its range of versions, for example "<-
            // $/P/a@C3..C7".
            for (const auto& m : change.MergeSources)
                std::cout << "\t<- " << m.ServerItem << "@C" << m.VersionFrom << "..C" << m.VersionTo;
            std::cout << "\n";
        }
        return 0;
    }
    if (command == "tree") {
        auto version = At(args);
        bool deleted = args.Flag("--deleted");
        bool hash = args.Flag("--hash");
        need(1, 2);
        auto collection = Open(p[0]);
        // Deleted items are listed only with --deleted, and then together with the existing ones;
        // the deleted= column tells them apart.
        for (const auto& i : collection->GetVersionControlServer().GetItems(
                 p.size() > 1 ? p[1] : "$/", version, RecursionType::Full,
                 deleted ? DeletedState::Any : DeletedState::NonDeleted)) {
            // The root already ends in a slash and is left alone, or it would print as $//.
            std::cout << i.ServerItem << (i.IsFolder() && i.ServerItem != "$/" ? "/" : "")
                      << "\tid=" << i.ItemId << "\tC" << i.ChangesetId;
            if (!i.IsFolder())
                std::cout << "\t" << i.ContentLength << " bytes";
            // Size and hash are printed for files only, so folder lines have fewer columns.
            if (hash && !i.IsFolder())
                std::cout << "\tsha256=" << i.HashValue;
            if (i.DeletionId)
                std::cout << "\tdeleted=" << i.DeletionId;
            std::cout << "\n";
        }
        return 0;
    }
    if (command == "cat") {
        auto version = At(args);
        auto deletion = args.Option("--deletion");
        need(2, 2);
        auto collection = Open(p[0]);
        // Nothing is added after the content, not even a newline, so redirected output holds just
        // what the file holds.
        std::cout << collection->GetVersionControlServer().GetFileContent(
            p[1], version, deletion ? Number(*deletion, "deletion id") : 0);
        return 0;
    }
    if (command == "labels") {
        need(1, 1);
        auto collection = Open(p[0]);
        // The number of items is taken from the list that comes with each label.
        for (const auto& l : collection->GetVersionControlServer().QueryLabels({}, {}, {}, true))
            std::cout << l.Name << "\t" << l.Scope << "\t" << l.OwnerName << "\t" << l.Items.size()
                      << " items\t" << OneLine(l.Comment) << "\n";
        return 0;
    }
    if (command == "label") {
        auto scope = args.Option("--scope");
        need(2, 2);
        auto collection = Open(p[0]);
        auto labels = collection->GetVersionControlServer().QueryLabels(p[1], scope.value_or(""), {}, true);
        if (labels.empty())
            throw LabelNotFoundException("The label " + p[1] + " does not exist.");
        for (const auto& l : labels) {
            // Keeps the labels whose whole name equals the argument, ignoring case. The same name
            // can occur in more than one scope, so several labels may be printed, each headed by
            // its name and scope.
            if (!core::EqualsIgnoreCase(l.Name, p[1]))
                continue;
            std::cout << "label " << l.Name << "@" << l.Scope << "\towner: " << l.OwnerName << "\n";
            for (const auto& i : l.Items)
                std::cout << "  " << i.ServerItem << (i.IsFolder() ? "/" : "") << "\tC" << i.ChangesetId
                          << "\n";
        }
        return 0;
    }
    if (command == "branches") {
        need(1, 2);
        auto collection = Open(p[0]);
        // Each line reads from the branched item back to its source: where it came from, at which
        // changeset, and the changeset that made the branch.
        for (const auto& b : collection->GetVersionControlServer().QueryBranches(p.size() > 1 ? p[1] : "$/"))
            std::cout << b.ServerItem << "\t<- " << b.SourceServerItem << "@C" << b.SourceChangesetId
                      << "\tin C" << b.BranchChangesetId << "\n";
        return 0;
    }
    if (command == "merges") {
        need(1, 2);
        auto collection = Open(p[0]);
        // The source side is left open and PATH is the target, so this lists what was merged into
        // PATH and not what was merged from it.
        auto details = collection->GetVersionControlServer().QueryMergesWithDetails(
            {}, VersionSpec::Latest(), 0, p.size() > 1 ? p[1] : "$/", VersionSpec::Latest(), 0, std::nullopt,
            std::nullopt, RecursionType::Full);
        for (const auto& m : details.MergedItems)
            std::cout << "C" << m.TargetVersionFrom << "\t" << m.TargetServerItem << "\t<- "
                      << m.SourceServerItem << "@C" << m.SourceVersionFrom << "\n";
        return 0;
    }
    throw UsageError("unknown command '" + command + "'");
}

} // namespace

int main(int argc, char** argv) {
    // This first reading of the whole line serves to find a request for help and the command name.
    // The command gets its own Arguments further down.
    Arguments args(argc, argv);
    if (args.Flag("--help") || args.Flag("-h") || argc < 2) {
        std::cout << Usage;
        // A call without arguments prints the usage too but returns 2, as other wrong calls do;
        // asking for help returns 0.
        return argc < 2 ? 2 : 0;
    }
    std::string command = args.Positional().front();
    // Rebuilds the argument list without the command, so that the collection becomes the first
    // positional argument in Run. The program name stays in front, where an argv is expected to
    // have it.
    std::vector<char*> tail{argv[0]};
    bool skipped = false;
    for (int i = 1; i < argc; ++i) {
        // Only the first match is dropped. In "label DIR label" the second word is the label's
        // name and has to stay.
        if (!skipped && command == argv[i]) {
            skipped = true;
            continue;
        }
        tail.push_back(argv[i]);
    }
    // tail holds pointers into argv and outlives commandArgs, as both last until main returns.
    Arguments commandArgs(static_cast<int>(tail.size()), tail.data());
    try {
        return Run(command, commandArgs);
    } catch (const UsageError& e) {
        // A wrong call shows the message with the usage text and returns 2.
        std::cerr << "tfsstore: " << e.what() << "\n" << Usage;
        return 2;
    } catch (const std::exception& e) {
        // Other failures show the message alone and return 1, so a script can tell a wrong call
        // from a command that failed.
        std::cerr << "tfsstore: " << e.what() << "\n";
        return 1;
    }
}
