// ststore: creates server stores, registers them, applies fixture scripts and shows what a store holds.
#include "platform/core/CommandLine.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/starteam/Exceptions.h"
#include "platform/starteam/FixtureScript.h"
#include "platform/starteam/Registry.h"
#include "platform/starteam/Server.h"
#include "platform/starteam/StoreBuilder.h"

#include "platform/starteam/detail/Store.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace vantrel;
using namespace vantrel::starteam;

namespace {

// Printed to standard output for --help and to standard error after a usage error. A command added
// to Run needs its line here as well.
constexpr const char* Usage = R"(Usage: ststore COMMAND DIR [ARGUMENTS]
DIR is a server store folder. VIEW is a view name unique in the store, PROJECT/VIEW or #ID;
VIEW:PATH names an item below the view's root folder ('/' or '\' between names).

  create DIR                  create an empty server store
  register DIR ADDRESS PORT   list the store in the server registry as ADDRESS:PORT
  apply DIR SCRIPT            apply a fixture script (see docs/starteam-store.md); all or nothing
  projects DIR                id, name
  views DIR                   id, project, parent id, name, kind, base configuration
  tree DIR VIEW [--at ISO|--label NAME] [--deleted]
                              path, item id, dot notation, view version (--deleted: the recycle
                              bin too, deleted items marked)
  history DIR VIEW:PATH       view version, dot notation, time, user id, view id, name, comment
  locations DIR VIEW:PATH     time, user id, folder id, view id, branch flag, object time
  labels DIR VIEW             id, name, kind, time, flags, number of items held
  label DIR VIEW NAME         the label's items: path, item id, dot notation
  recycle-bin DIR VIEW        deleted items: path, item id, deleted time
  cat DIR VIEW:PATH [--version N|--at ISO|--label NAME]
                              a file's bytes
  users DIR                   id, log-on name, display name, flags
  --help                      this text
)";

using core::Arguments;
using core::Number;
using core::UsageError;

// A malformed time counts as a usage error, so the tool ends with code 2 and prints the usage
// text.
core::DateTime Time(const std::string& text) {
    auto time = core::DateTime::TryParseIso(text);
    if (!time)
        throw UsageError("'" + text + "' is not a time (2024-01-02T10:00:00Z)");
    return *time;
}

// A missing time becomes "-" so that the tab-separated columns stay filled, for instance for the
// object time of a floating item.
std::string Iso(const core::DateTime& time) {
    return IsNoTime(time) ? std::string("-") : time.ToIsoString();
}

// Accepts three forms: "#12" selects by id, "Proj/Child" by project and view, and a bare "Child"
// searches every project. Names are compared without regard to case.
View FindView(Server& server, const std::string& text) {
    std::optional<int> id;
    std::string project, name = text;
    if (text.starts_with("#"))
        id = Number(text.substr(1), "view id");
    else if (auto slash = text.find('/'); slash != std::string::npos)
        project = text.substr(0, slash), name = text.substr(slash + 1);
    // Gathers all matches instead of stopping at the first, because view names need to be unique
    // only among siblings.
    std::vector<View> found;
    for (const auto& p : server.Projects()) {
        // An empty project name lets every project through, which is how the bare name and the #ID
        // form search the whole store.
        if (!project.empty() && !core::EqualsIgnoreCase(p.Name(), project))
            continue;
        for (const auto& view : p.Views())
            if (id ? view.ViewID() == *id : core::EqualsIgnoreCase(view.Name(), name))
                found.push_back(view);
    }
    if (found.empty())
        throw core::Error("There is no view " + text + " in the store.");
    // Refuses to guess between views of the same name. The #ID form settles it, also where two
    // views of one project share a name.
    if (found.size() > 1)
        throw core::Error("Several views are named " + text + "; name one by #ID or PROJECT/VIEW.");
    return found.front();
}

// Walks down from the root folder one name at a time, ignoring case. A missing name gives an empty
// result, and the caller words the error.
std::optional<Item> FindPath(const View& view, const std::string& path) {
    Folder folder = view.RootFolder();
    auto parts = core::Split(core::ReplaceAll(path, "\\", "/"), '/');
    // Dropping empty parts makes leading, trailing and doubled separators harmless: "/src//a.txt"
    // becomes "src" and "a.txt". The paths "" and "/" leave no parts at all and mean the root
    // folder.
    std::erase(parts, std::string());
    if (parts.empty())
        return folder;
    auto fileType = Type(TypeNames::FILE, 31, {});
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::optional<Item> next;
        for (auto& sub : folder.SubFolders())
            if (core::EqualsIgnoreCase(sub.Name(), parts[i]))
                next = sub;
        // Files are tried for the last part alone and just when no folder matched, so a folder
        // wins over a file of the same name.
        if (!next && i + 1 == parts.size())
            for (auto& file : folder.GetItems(fileType))
                if (core::EqualsIgnoreCase(file.Name(), parts[i]))
                    next = file;
        if (!next)
            return std::nullopt;
        if (i + 1 == parts.size())
            return next;
        folder = Folder(*next);
    }
    return std::nullopt;
}

// Splits at the first colon, so "Proj/Child:src/a.txt" gives the view and the path, and further
// colons belong to the path. The view is returned too, because cat looks up labels in it.
std::pair<View, Item> Place(Server& server, const std::string& text) {
    auto colon = text.find(':');
    if (colon == std::string::npos)
        throw UsageError("'" + text + "' is no VIEW:PATH");
    auto view = FindView(server, text.substr(0, colon));
    auto item = FindPath(view, text.substr(colon + 1));
    if (!item)
        throw core::Error("The view " + view.Name() + " has no item at '" + text.substr(colon + 1) + "'.");
    return {view, *item};
}

// Prints depth first: a folder, then what is below it, and the files of a level after its
// subfolders. The starting folder itself gets no line. Paths are built up through the prefix, and
// a trailing slash tells folders from files.
void PrintTree(const Folder& folder, const std::string& prefix, bool markDeleted) {
    auto fileType = Type(TypeNames::FILE, 31, {});
    // Adds a further column to deleted items, and just when asked, so that ordinary listings keep
    // four columns.
    auto mark = [&](const Item& item) {
        return markDeleted && item.IsDeleted() ? std::string("\tdeleted") : std::string();
    };
    for (auto& sub : folder.SubFolders()) {
        std::cout << prefix << sub.Name() << "/\t" << sub.ItemID() << '\t' << sub.DotNotation() << '\t'
                  << sub.ViewVersion() << mark(sub) << '\n';
        PrintTree(sub, prefix + sub.Name() + "/", markDeleted);
    }
    for (auto& file : folder.GetItems(fileType))
        std::cout << prefix << file.Name() << '\t' << file.ItemID() << '\t' << file.DotNotation() << '\t'
                  << file.ViewVersion() << mark(file) << '\n';
}

// Goes down into live folders as well as deleted ones, since a deleted item can lie below a folder
// that still exists.
void PrintDeleted(const Folder& folder, const std::string& prefix) {
    auto fileType = Type(TypeNames::FILE, 31, {});
    for (auto& sub : folder.SubFolders()) {
        if (sub.IsDeleted())
            std::cout << prefix << sub.Name() << "/\t" << sub.ItemID() << '\t' << Iso(sub.DeletedTime())
                      << '\n';
        PrintDeleted(sub, prefix + sub.Name() + "/");
    }
    for (auto& file : folder.GetItems(fileType))
        if (file.IsDeleted())
            std::cout << prefix << file.Name() << '\t' << file.ItemID() << '\t' << Iso(file.DeletedTime())
                      << '\n';
}

// Passes over deleted labels, so a name matches just a label still in use. It throws rather than
// returning a special id.
int LabelId(const View& view, const std::string& name) {
    for (auto& label : view.Labels())
        if (!label.IsDeleted() && core::EqualsIgnoreCase(label.Name(), name))
            return label.ID();
    throw core::Error("The view " + view.Name() + " has no label '" + name + "'.");
}

// Runs one command and returns the exit code 0; failures leave as exceptions, which main turns
// into codes 1 and 2.
int Run(Arguments& args) {
    if (args.Flag("--help")) {
        std::cout << Usage;
        return 0;
    }
    if (args.Positional().empty())
        throw UsageError("no command");
    // Read once here for all commands; tree and cat are the ones that use them.
    auto at = args.Option("--at");
    auto labelName = args.Option("--label");
    auto version = args.Option("--version");
    bool deleted = args.Flag("--deleted");
    const auto& p = args.Positional();
    const std::string& command = p[0];
    // The count includes the command and DIR, so expect(3) means one argument after the folder.
    auto expect = [&](std::size_t count) {
        if (p.size() != count)
            throw UsageError("wrong arguments for '" + command + "'");
    };
    if (p.size() < 2)
        throw UsageError("'" + command + "' needs a store folder");
    const std::string& dir = p[1];
    // The commands that create, register or change a store come before OpenStore below, as create
    // has no store to open yet.
    if (command == "create") {
        expect(2);
        StoreBuilder::Create(dir);
        return 0;
    }
    if (command == "register") {
        expect(4);
        StoreBuilder::Open(dir); // refuses a folder that is no store
        // The path is stored absolute and normalized, so the entry still holds when a program is
        // started from another working directory.
        RegisterServer(RegistryEntry{p[2], Number(p[3], "port"),
                                     std::filesystem::absolute(dir).lexically_normal().string()});
        return 0;
    }
    if (command == "apply") {
        expect(3);
        auto builder = StoreBuilder::Open(dir);
        FixtureScript(builder).ApplyFile(p[2]);
        return 0;
    }
    // Opens the folder directly, without a registered address or a log-on. The commands from here
    // on just read.
    auto server = Server::OpenStore(dir);
    if (command == "projects") {
        expect(2);
        for (auto& project : server->Projects())
            std::cout << project.ID() << '\t' << project.Name() << '\n';
        return 0;
    }
    if (command == "views") {
        expect(2);
        for (auto& project : server->Projects())
            for (auto& view : project.Views()) {
                // The root view has no parent and shows 0 in that column.
                auto parent = view.ParentView();
                // The order matters: a blank view also reports that it does not branch, so it must
                // be recognized before the last case, which would call it a reference.
                std::string kind = view.IsRoot()            ? "root"
                                   : view.IsNonDerived()    ? "blank"
                                   : view.IsBranchAll()     ? "branch"
                                   : view.IsBranchOnShare() ? "branch-on-share"
                                                            : "reference";
                std::cout << view.ViewID() << '\t' << project.Name() << '\t'
                          << (parent ? parent->ViewID() : 0) << '\t' << view.Name() << '\t' << kind << '\t'
                          << view.BaseConfiguration().ToString() << '\n';
            }
        return 0;
    }
    if (command == "tree") {
        expect(3);
        auto view = FindView(*server, p[2]);
        if (at && labelName)
            throw UsageError("tree takes --at or --label, not both");
        // Rebuilds the same view as of the given time; the listing below then works on it without
        // knowing about the option.
        if (at)
            view = View(view, ViewConfiguration::CreateFromTime(Time(*at)));
        if (labelName)
            view = View(view, ViewConfiguration::CreateFromLabel(LabelId(view, *labelName)));
        // The bin keeps its active items here, so live and deleted entries appear in one tree and
        // the mark tells them apart.
        if (deleted) {
            auto bin = view.RecycleBin();
            PrintTree(bin.RootFolder(), "", true);
        } else {
            PrintTree(view.RootFolder(), "", false);
        }
        return 0;
    }
    if (command == "history") {
        expect(3);
        auto [view, item] = Place(*server, p[2]);
        // One line per revision, newest first. The view id is that of the view where the revision
        // was made, so the history of a branched copy can show several.
        for (auto& revision : item.History())
            std::cout << revision.ViewVersion() << '\t' << revision.DotNotation() << '\t'
                      << Iso(revision.ModifiedTime()) << '\t' << revision.ModifiedBy() << '\t'
                      << revision.Get(PropertyNames::VIEW_ID).AsNumber() << '\t' << revision.Name() << '\t'
                      << revision.Comment() << '\n';
        return 0;
    }
    if (command == "locations") {
        expect(3);
        auto [view, item] = Place(*server, p[2]);
        // One line per location record, newest first. A "-" in the last column marks an item that
        // floats.
        for (auto& record : item.ItemRevisions())
            std::cout << Iso(record.Time) << '\t' << record.UserID << '\t' << record.LocationItemID << '\t'
                      << record.ViewID << '\t' << record.BranchFlag << '\t' << Iso(record.ObjectTime) << '\n';
        return 0;
    }
    if (command == "labels") {
        expect(3);
        auto view = FindView(*server, p[2]);
        for (auto& label : view.Labels()) {
            // Starts with the kind of label and appends what applies, giving for example
            // "revision,build,locked".
            std::string flags = std::string(label.IsViewLabel() ? "view" : "revision") +
                                (label.IsBuildLabel() ? ",build" : "") + (label.IsLocked() ? ",locked" : "") +
                                (label.IsDeleted() ? ",deleted" : "");
            std::cout << label.ID() << '\t' << label.Name() << '\t' << flags << '\t' << Iso(label.Time())
                      << '\t' << label.Description() << '\n';
        }
        return 0;
    }
    if (command == "label") {
        expect(4);
        auto view = FindView(*server, p[2]);
        // Shows the view as the label holds it, with the same output as tree with --label.
        View labelled(view, ViewConfiguration::CreateFromLabel(LabelId(view, p[3])));
        PrintTree(labelled.RootFolder(), "", false);
        return 0;
    }
    if (command == "recycle-bin") {
        expect(3);
        auto view = FindView(*server, p[2]);
        auto bin = view.RecycleBin();
        // Without live items in the bin the walk is limited to deleted items and the folders that
        // lead to them.
        bin.SetIncludeActiveItems(false);
        PrintDeleted(bin.RootFolder(), "");
        return 0;
    }
    if (command == "cat") {
        expect(3);
        auto [view, item] = Place(*server, p[2]);
        // Counts the options given, because each picks a revision in its own way and two could
        // disagree. With none, the revision the view shows is used.
        int selectors = (version ? 1 : 0) + (at ? 1 : 0) + (labelName ? 1 : 0);
        if (selectors > 1)
            throw UsageError("cat takes one of --version, --at and --label");
        if (!item.IsFile())
            throw core::Error(p[2] + " is a folder.");
        // Starts with the item as the view shows it; each look-up below replaces it and may come
        // back empty, which is reported before anything is written.
        std::optional<Item> chosen = item;
        if (version)
            chosen = item.GetFromHistoryByVersion(Number(*version, "version"));
        if (at)
            chosen = item.GetFromHistoryByDate(Time(*at));
        if (labelName)
            chosen = item.GetFromHistoryByLabelID(LabelId(view, *labelName));
        if (!chosen)
            throw core::Error(p[2] + " has no revision there.");
        // The checkout writes to a path and not to a stream, so the bytes pass through a temporary
        // file on their way to standard output.
        core::TemporaryFolder scratch;
        auto target = scratch.Path() + "/content";
        File(*chosen).CheckoutByVersion(target, chosen->ViewVersion(), 0, false, false, false);
        std::cout << core::ReadFile(target);
        return 0;
    }
    if (command == "users") {
        expect(2);
        // Reads the accounts from the store itself, not through the server object used by the
        // commands above.
        for (const auto& user : detail::Store::Open(dir)->Users()) {
            // The later pieces begin with a space, so a disabled user who is no administrator
            // gives " disabled"; Trim removes that space when the line is printed.
            std::string flags = std::string(user.Admin ? "admin" : "") + (user.Account ? "" : " no-account") +
                                (user.Disabled ? " disabled" : "");
            std::cout << user.Id << '\t' << (user.Account ? user.LogOnName : std::string("-")) << '\t'
                      << user.Name << '\t' << core::Trim(flags) << '\n';
        }
        return 0;
    }
    // Reached after the store was opened, so a folder that cannot be opened is reported ahead of
    // an unknown command.
    throw UsageError("unknown command '" + command + "'");
}

} // namespace

// Ends with 0 on success, 2 when the command line was wrong and 1 for other errors. Messages go to
// standard error, which keeps them out of output that is piped on.
int main(int argc, char** argv) {
    // The arguments are read inside the try as well, so an error raised there is reported like the
    // others. UsageError is caught first, before the general handler could take it and drop the
    // usage text.
    try {
        Arguments args(argc, argv);
        return Run(args);
    } catch (const UsageError& e) {
        std::cerr << "ststore: " << e.what() << "\n" << Usage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "ststore: " << e.what() << '\n';
        return 1;
    }
}
