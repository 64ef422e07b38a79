/*
 * Turns a fixture script into calls on a StoreBuilder, one line at a time. Apply opens a
 * transaction, has core::ForEachFixtureLine split the text, and passes each line through Parse
 * into a Runner, whose Run picks the command by its first word. Run checks the word count,
 * resolves view, path, user and time references through small helpers, and only then calls the
 * builder. A problem in a line is thrown as a LineError, which unwinds to Apply, where the
 * transaction is rolled back. Lines take effect in script order, so a view or user has to exist
 * before a later line names it.
 */
#include "platform/starteam/FixtureScript.h"

#include "platform/core/DateTime.h"
#include "platform/core/FixtureLines.h"
#include "platform/core/Text.h"
#include "platform/starteam/StoreBuilder.h"

#include <charconv>
#include <map>
#include <optional>

namespace vantrel::starteam {

namespace {

using LineError = core::FixtureLineError;

// Turns the empty result of TryParseIso into a LineError that quotes the text, so a bad at= or
// time= stops the script instead of falling back to some default time.
core::DateTime ToTime(const std::string& text) {
    auto time = core::DateTime::TryParseIso(text);
    if (!time)
        throw LineError("'" + text + "' is not a time (2024-01-02T10:00:00.000Z)");
    return *time;
}

// Deterministic bytes of every value, so "size=N" files are binary and reproducible.
std::string Generated(int size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // The size is mixed into the start value, so files of different sizes differ from their first
    // state on. The shifts and XORs below would keep a zero state at zero for good; the constant
    // has its top bit set, and a size of zero or more cannot clear that bit, so the state starts
    // non-zero.
    std::uint32_t state = 2463534242u ^ static_cast<std::uint32_t>(size);
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xff);
    }
    return bytes;
}

// Reads two digits per byte: "0aff" gives the two bytes 0x0A and 0xFF. An empty string gives no
// bytes and is no error. The odd-length check has to come first, because the loop reads digits i
// and i + 1 together.
std::string FromHex(const std::string& hex) {
    if (hex.size() % 2)
        throw LineError("hex:" + hex + " has an odd number of digits");
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // from_chars stops quietly at the first character it cannot use: for "4g" it reports
        // success with the value 4. Only comparing end with the end of the pair reveals the
        // leftover character.
        if (ec != std::errc() || end != hex.data() + i + 2)
            throw LineError("hex:" + hex + " holds a character that is no hex digit");
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// One line split into its command, positional words, key=value options and bare flags.
struct Line {
    std::string Command;
    std::vector<std::string> Words;
    std::map<std::string, std::string> Options;

    // An absent key gives nullopt while "comment=" gives an empty string, so callers can tell an
    // option that was left out from one set to nothing.
    std::optional<std::string> Option(const std::string& key) const {
        auto found = Options.find(key);
        return found == Options.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    // Removes the word it finds, so flags have to be taken before count checks the positional
    // words and before Words is read by index. One call removes one occurrence; a repeated flag
    // stays behind as a positional word.
    bool Flag(const std::string& name) {
        for (auto it = Words.begin(); it != Words.end(); ++it)
            if (*it == name) {
                Words.erase(it);
                return true;
            }
        return false;
    }
};

// Keys a line may carry; anything else with '=' is an error, so a typo never passes silently.
const char* const OptionKeys[] = {"at",      "by",    "comment", "description", "password",
                                  "parent",  "kind",  "time",    "label",       "state",
                                  "version", "count", "size",    "name",        "build"};

// Expects at least one word, the command. Words with a listed key become options and the rest stay
// positional in their order. A misspelt key therefore remains in Words: "mkdir V:a tme=x" has two
// positional words where mkdir takes one, and count refuses it. When a key is repeated, the last
// value wins.
Line Parse(const std::vector<std::string>& words) {
    Line line;
    line.Command = words[0];
    for (std::size_t i = 1; i < words.size(); ++i) {
        auto eq = words[i].find('=');
        bool option = false;
        // The split is at the first '=', so "comment=a=b" gives the value "a=b". A word that
        // starts with '=' has no key and stays positional.
        if (eq != std::string::npos && eq > 0)
            for (const char* key : OptionKeys)
                option = option || (std::string_view(key).size() == eq && words[i].compare(0, eq, key) == 0);
        if (option)
            line.Options[words[i].substr(0, eq)] = words[i].substr(eq + 1);
        else
            line.Words.push_back(words[i]);
    }
    return line;
}

// Applies the lines of one script. It keeps a reference to the builder, which must outlive it, and
// remembers the users this script has added.
class Runner {
public:
    explicit Runner(StoreBuilder& builder) : m_builder(builder) {}

    // Returns whether the line counts as a change in the total that Apply reports. The line is
    // taken by value because Flag removes words from it.
    bool Run(Line w) {
        const auto& c = w.Command;
        // Both bounds are inclusive and concern positional words only; options are not counted.
        auto count = [&](std::size_t min, std::size_t max, const char* usage) {
            if (w.Words.size() < min || w.Words.size() > max)
                throw LineError(std::string("usage: ") + usage);
        };
        if (c == "step") {
            count(1, 1, "step MILLISECONDS");
            m_builder.SetStep(core::FixtureNumber(w.Words[0], "step"));
            // Changes how the builder treats later lines, not the store's content, so it is not
            // counted.
            return false;
        }
        if (c == "server") {
            count(0, 0, "server [build=TEXT] [description=TEXT]");
            if (auto build = w.Option("build"))
                m_builder.SetServerBuild(*build);
            if (auto description = w.Option("description"))
                m_builder.SetDescription(*description);
            return true;
        }
        if (c == "feature") {
            count(2, 2, "feature NAME on|off|failing");
            const auto& state = w.Words[1];
            if (state != "on" && state != "off" && state != "failing")
                throw LineError("a feature is on, off or failing, not '" + state + "'");
            m_builder.SetFeature(w.Words[0], state == "on"    ? FeatureState::On
                                             : state == "off" ? FeatureState::Off
                                                              : FeatureState::Failing);
            return true;
        }
        if (c == "user") {
            bool admin = w.Flag("admin"), noAccount = w.Flag("no-account"), disabled = w.Flag("disabled");
            count(1, 2, "user LOGON [\"Display Name\"] [password=PW] [admin] [no-account] [disabled]");
            // With no-account the logon is left empty, and the first word serves as display name
            // unless a second word gives one.
            UserSpec user{noAccount ? std::string() : w.Words[0],
                          w.Words.size() > 1 ? w.Words[1] : w.Words[0],
                          w.Option("password").value_or(""),
                          admin,
                          !noAccount,
                          disabled};
            int id = m_builder.AddUser(user);
            // Stored under the first word even for a user without an account, so a later by= can
            // still name that user although the logon is empty. The key is case-folded, and User
            // folds its text the same way before looking it up.
            m_users[core::FoldCase(w.Words[0])] = id;
            return true;
        }
        if (c == "default-user") {
            count(1, 1, "default-user USER");
            m_builder.SetDefaultUser(User(w.Words[0]));
            return false;
        }
        if (c == "project") {
            count(1, 1, "project NAME [at=ISO] [by=USER] [description=TEXT]");
            auto change = ChangeOf(w);
            // For a project the description takes the place of the comment that ChangeOf read, so
            // comment= has no effect on this line.
            change.Comment = w.Option("description").value_or("");
            m_builder.AddProject(w.Words[0], change);
            return true;
        }
        if (c == "view") {
            count(1, 1,
                  "view NAME parent=VIEW [kind=branch|branch-on-share|reference|blank] "
                  "[time=ISO|label=L|state=S] "
                  "[description=TEXT]");
            auto parent = w.Option("parent");
            if (!parent)
                throw LineError("a view needs parent=VIEW");
            ViewSpec spec;
            spec.ParentViewId = View(*parent);
            spec.Name = w.Words[0];
            spec.Description = w.Option("description").value_or("");
            auto kind = w.Option("kind").value_or("branch");
            if (kind == "branch")
                spec.Type = ViewType::BranchAll;
            else if (kind == "branch-on-share")
                spec.Type = ViewType::BranchOnShare;
            else if (kind == "reference")
                spec.Type = ViewType::Reference;
            else if (kind == "blank")
                spec.Type = ViewType::Blank;
            else
                throw LineError("a view kind is branch, branch-on-share, reference or blank, not '" + kind +
                                "'");
            // Each of the three options overwrites spec.Config, so the last one present would win.
            // Counting them lets the check below refuse a line such as "time=... label=L" before
            // the view is added.
            int configurations = 0;
            if (auto time = w.Option("time"))
                spec.Config = {ConfigSpec::Kind::Time, ToTime(*time), {}}, ++configurations;
            if (auto label = w.Option("label"))
                spec.Config = {ConfigSpec::Kind::Label, {}, *label}, ++configurations;
            if (auto state = w.Option("state"))
                spec.Config = {ConfigSpec::Kind::PromotionState, {}, *state}, ++configurations;
            if (configurations > 1)
                throw LineError("a view takes one of time=, label= and state=");
            m_builder.AddView(spec, ChangeOf(w));
            return true;
        }
        if (c == "promotion-state") {
            count(2, 2, "promotion-state VIEW NAME label=LABEL");
            auto label = w.Option("label");
            if (!label)
                throw LineError("a promotion state needs label=LABEL");
            m_builder.AddPromotionState(View(w.Words[0]), w.Words[1], *label);
            return true;
        }
        if (c == "mkdir") {
            count(1, 1, "mkdir VIEW:PATH");
            auto [view, path] = Place(w.Words[0]);
            m_builder.Mkdir(view, path, ChangeOf(w));
            return true;
        }
        if (c == "add" || c == "edit") {
            bool empty = w.Flag("empty");
            auto size = w.Option("size");
            // The content comes from one source: the empty flag, size=N or a second positional
            // word. With either of the first two only VIEW:PATH may remain, so "add V:a.txt text
            // size=10" is refused.
            count(empty || size ? 1 : 2, empty || size ? 1 : 2,
                  "add|edit VIEW:PATH \"TEXT\"|hex:BYTES|empty|size=N [at=ISO] [by=USER] [comment=TEXT]");
            // Stays empty for the empty flag. A text starting with "hex:" is decoded, so
            // "hex:4142" stores the two bytes "AB"; other text is stored as it stands.
            std::string bytes;
            if (size)
                bytes = Generated(core::FixtureNumber(*size, "size"));
            else if (!empty)
                bytes = w.Words[1].starts_with("hex:") ? FromHex(w.Words[1].substr(4)) : w.Words[1];
            auto [view, path] = Place(w.Words[0]);
            if (c == "add")
                m_builder.Add(view, path, bytes, ChangeOf(w));
            else
                m_builder.Edit(view, path, bytes, ChangeOf(w));
            return true;
        }
        if (c == "rename") {
            count(2, 2, "rename VIEW:PATH NEW-NAME");
            auto [view, path] = Place(w.Words[0]);
            m_builder.Rename(view, path, w.Words[1], ChangeOf(w));
            return true;
        }
        if (c == "move") {
            count(2, 2, "move VIEW:PATH VIEW:FOLDER");
            auto [view, path] = Place(w.Words[0]);
            auto [toView, folder] = Place(w.Words[1]);
            // Compares the resolved ids, so two spellings of one view, such as "#5" and its name,
            // pass as the same view.
            if (toView != view)
                throw LineError("a move stays in its view; use share to reach another");
            m_builder.Move(view, path, folder, ChangeOf(w));
            return true;
        }
        if (c == "share") {
            bool branch = w.Flag("branch");
            count(2, 2, "share VIEW:PATH VIEW:FOLDER [branch]");
            auto [view, path] = Place(w.Words[0]);
            auto [toView, folder] = Place(w.Words[1]);
            m_builder.Share(view, path, toView, folder, branch, ChangeOf(w));
            return true;
        }
        if (c == "delete") {
            count(1, 1, "delete VIEW:PATH");
            auto [view, path] = Place(w.Words[0]);
            m_builder.Delete(view, path, ChangeOf(w));
            return true;
        }
        if (c == "label") {
            bool revision = w.Flag("revision"), build = w.Flag("build"), locked = w.Flag("locked");
            // A view label is what results without the revision flag, so the answer is not needed.
            // The call still has to remove the word, or count would find three words instead of
            // two.
            w.Flag("view");
            count(2, 2, "label VIEW NAME [view|revision] [time=ISO] [description=TEXT] [build] [locked]");
            LabelSpec spec{w.Words[1],  w.Option("description").value_or(""), revision, build, locked,
                           std::nullopt};
            if (auto time = w.Option("time"))
                spec.Time = ToTime(*time);
            m_builder.AddLabel(View(w.Words[0]), spec, ChangeOf(w));
            return true;
        }
        if (c == "attach" || c == "detach") {
            count(2, 2, "attach|detach LABEL VIEW:PATH [version=N]");
            auto [view, path] = Place(w.Words[1]);
            if (c == "attach") {
                // Stays nullopt without version=, which tells the builder that the script chose no
                // version.
                std::optional<int> version;
                if (auto v = w.Option("version"))
                    version = core::FixtureNumber(*v, "version");
                m_builder.Attach(view, w.Words[0], path, version);
            } else {
                m_builder.Detach(view, w.Words[0], path);
            }
            return true;
        }
        if (c == "delete-label") {
            count(2, 2, "delete-label VIEW LABEL");
            m_builder.DeleteLabel(View(w.Words[0]), w.Words[1]);
            return true;
        }
        if (c == "fail") {
            count(1, 2, "fail CALL [VIEW:PATH] [count=N]");
            // 0 tells the builder that the line names no item, just as -1 below says that it gives
            // no count.
            int item = 0;
            if (w.Words.size() == 2) {
                auto [view, path] = Place(w.Words[1]);
                item = m_builder.ItemAt(view, path);
            }
            int times = w.Option("count") ? core::FixtureNumber(*w.Option("count"), "count") : -1;
            m_builder.Fail(w.Words[0], item, times);
            return true;
        }
        if (c == "purge-revision") {
            count(1, 1, "purge-revision VIEW:PATH version=N");
            auto version = w.Option("version");
            if (!version)
                throw LineError("purge-revision needs version=N");
            auto [view, path] = Place(w.Words[0]);
            m_builder.PurgeRevision(view, path, core::FixtureNumber(*version, "version"));
            return true;
        }
        if (c == "drop-property") {
            count(2, 2, "drop-property TYPE NAME");
            m_builder.DropProperty(w.Words[0], w.Words[1]);
            return true;
        }
        // Reached only when no command above matched, since each of their branches returns or
        // throws.
        throw LineError("unknown command '" + c + "'");
    }

private:
    // VIEW is "#ID", "PROJECT/VIEW" or a view name that is unique in the store.
    int View(const std::string& text) {
        // An id is passed on without a look-up here. The test comes first, so a text starting with
        // '#' is never searched for as a name.
        if (text.starts_with("#"))
            return core::FixtureNumber(text.substr(1), "view id");
        // Splits at the first slash: "P/a/b" means the view "a/b" of project "P". A view whose own
        // name holds a slash can thus be reached only with its project or by id.
        auto slash = text.find('/');
        if (slash != std::string::npos)
            return m_builder.FindView(text.substr(0, slash), text.substr(slash + 1));
        return m_builder.FindViewByName(text);
    }

    // Splits at the first colon, so the path may hold further colons but the view reference may
    // not. "P/Main:src/a.txt" gives the id of view Main in project P and the path "src/a.txt";
    // nothing after the colon gives an empty path.
    std::pair<int, std::string> Place(const std::string& text) {
        auto colon = text.find(':');
        if (colon == std::string::npos)
            throw LineError("'" + text + "' is no VIEW:PATH");
        return {View(text.substr(0, colon)), text.substr(colon + 1)};
    }

    // Accepts "#ID" or a name. Users added by this script are tried before the builder's own
    // search, so they win when both know the name.
    int User(const std::string& text) {
        if (text.starts_with("#"))
            return core::FixtureNumber(text.substr(1), "user id");
        auto found = m_users.find(core::FoldCase(text));
        if (found != m_users.end())
            return found->second;
        auto id = m_builder.FindUser(text);
        if (!id)
            throw LineError("no user '" + text + "'");
        return *id;
    }

    // Collects at=, by= and comment= for a builder call. Without at= or by= the field keeps the
    // default of Change. A bad time or unknown user throws here, before the builder is asked to
    // change anything for the line.
    Change ChangeOf(const Line& w) {
        Change change;
        if (auto at = w.Option("at"))
            change.At = ToTime(*at);
        if (auto by = w.Option("by"))
            change.By = User(*by);
        change.Comment = w.Option("comment").value_or("");
        return change;
    }

    StoreBuilder& m_builder;
    // Folded first word of a user line to user id. It lives as long as the Runner, so a later
    // Apply finds these users only through the builder; adding the same name again replaces the
    // id.
    std::map<std::string, int> m_users;
};

} // namespace

// The script is read before Apply begins its transaction, so a failed read leaves nothing to roll
// back. The path doubles as the file name for error messages.
int FixtureScript::ApplyFile(const std::string& path) {
    return Apply(core::ReadFixtureScript(path), path);
}

int FixtureScript::Apply(const std::string& text, const std::string& fileName) {
    Runner runner(m_builder);
    int changes = 0;
    // Stands outside the try block, so a Begin that throws is not followed by a Rollback of a
    // transaction that was never opened.
    m_builder.Begin();
    try {
        core::ForEachFixtureLine(text, fileName, core::FixtureEscapes::Text,
                                 [&](const std::vector<std::string>& words, const std::vector<bool>&) {
                                     if (runner.Run(Parse(words)))
                                         ++changes;
                                 });
        // Inside the try block, so a commit that throws is rolled back like a bad line.
        m_builder.Commit();
    } catch (...) {
        // Catches everything, including errors that do not come from the script, and rethrows the
        // same exception after the rollback. The count of changes is then lost, as none of them
        // remain.
        m_builder.Rollback();
        throw;
    }
    return changes;
}

} // namespace vantrel::starteam
