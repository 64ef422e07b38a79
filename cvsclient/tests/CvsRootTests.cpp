/*
 * Checks CvsRoot::Parse with two tables, one of roots it must take apart and one of roots it must
 * refuse. Each row runs under a trace with its name, so a failure tells which root it was and the
 * remaining rows still run. A last case makes sure that the error for a refused root does not
 * repeat its password.
 */
#include "cvsclient/CvsRoot.h"

#include <gtest/gtest.h>

namespace vantrel::cvs {
namespace {

// One accepted root and the parts expected from it. A missing user or host is an empty string,
// while a missing password is nullptr, so that it can be told from an empty one. `shown` is the
// normal form ToString gives, which names the method even where the text left it out and drops the
// password.
struct ValidRoot {
    const char* name;
    const char* text;
    AccessMethod method;
    const char* user;
    const char* host;
    int port; // 0: none
    const char* path;
    const char* password; // nullptr: none
    const char* shown;
};

// In "anna:p@ss:w@host" the user ends at the first ':' and the host begins after the last '@',
// which leaves "p@ss:w" as the password. A port may be followed directly by the path, as in
// "host:2401/r".
const ValidRoot validRoots[] = {
    {"plain absolute path is local", "/var/cvs", AccessMethod::Local, "", "", 0, "/var/cvs", nullptr,
     ":local:/var/cvs"},
    {"local method in any case", ":LOCAL:/var/cvs", AccessMethod::Local, "", "", 0, "/var/cvs", nullptr,
     ":local:/var/cvs"},
    {"fork method", ":fork:/srv/r", AccessMethod::Fork, "", "", 0, "/srv/r", nullptr, ":fork:/srv/r"},
    {"pserver with user", ":pserver:anna@cvs.example.org:/cvsroot", AccessMethod::Pserver, "anna",
     "cvs.example.org", 0, "/cvsroot", nullptr, ":pserver:anna@cvs.example.org:/cvsroot"},
    {"pserver with port", ":pserver:anna@host:2402/r", AccessMethod::Pserver, "anna", "host", 2402, "/r",
     nullptr, ":pserver:anna@host:2402/r"},
    {"pserver with port and no colon before path", ":pserver:host:2401/r", AccessMethod::Pserver, "", "host",
     2401, "/r", nullptr, ":pserver:host:2401/r"},
    {"embedded password is split off", ":pserver:anna:s3cret@host:/r", AccessMethod::Pserver, "anna", "host",
     0, "/r", "s3cret", ":pserver:anna@host:/r"},
    {"password holding '@' and ':'", ":pserver:anna:p@ss:w@host:/r", AccessMethod::Pserver, "anna", "host", 0,
     "/r", "p@ss:w", ":pserver:anna@host:/r"},
    {"ext method", ":ext:bob@build.local:/home/cvs", AccessMethod::Ext, "bob", "build.local", 0, "/home/cvs",
     nullptr, ":ext:bob@build.local:/home/cvs"},
    {"host:path is ext", "bob@build.local:/home/cvs", AccessMethod::Ext, "bob", "build.local", 0, "/home/cvs",
     nullptr, ":ext:bob@build.local:/home/cvs"},
    {"surrounding white space is trimmed", "  :pserver:a@h:/r \n", AccessMethod::Pserver, "a", "h", 0, "/r",
     nullptr, ":pserver:a@h:/r"},
};

TEST(CvsRootTest, ParsesEveryRootForm) {
    for (const auto& row : validRoots) {
        SCOPED_TRACE(row.name);
        CvsRoot root = CvsRoot::Parse(row.text);
        EXPECT_EQ(root.Method(), row.method);
        EXPECT_EQ(root.User(), row.user);
        EXPECT_EQ(root.Host(), row.host);
        // 0 can stand for no port, since valid ports start at 1.
        EXPECT_EQ(root.Port().value_or(0), row.port);
        EXPECT_EQ(root.Path(), row.path);
        if (row.password)
            EXPECT_EQ(root.EmbeddedPassword().value_or("<none>"), row.password);
        else
            EXPECT_FALSE(root.EmbeddedPassword());
        EXPECT_EQ(root.ToString(), row.shown);
        EXPECT_EQ(root.NeedsLogin(), row.method == AccessMethod::Pserver);
    }
}

// `reason` is a part of the expected error message, so a root refused for some other cause fails
// the test too.
struct BadRoot {
    const char* name;
    const char* text;
    const char* reason;
};

// The control character's literal is split after \x01 because a hex escape takes every hex digit
// that follows: "\x01b" would be the single character 0x1b.
const BadRoot badRoots[] = {
    {"empty", "   ", "empty"},
    {"relative path", "repo/cvs", "neither an absolute path"},
    {"unknown method", ":gserver:a@h:/r", "not supported"},
    {"method options", ":ext;CVS_RSH=/tmp/evil:a@h:/r", "options in the access method"},
    {"user starting with '-'", ":ext:-oProxyCommand=x@h:/r", "user name begins with '-'"},
    {"host starting with '-'", ":ext:-oProxyCommand=x:/r", "host name begins with '-'"},
    {"user with a space", ":pserver:a b@h:/r", "white space or control"},
    {"host with a newline", ":pserver:a@h\nx:/r", "white space or control"},
    {"relative remote path", ":pserver:a@h:r", "must be absolute"},
    {"port out of range", ":pserver:a@h:70000/r", "1 to 65535"},
    {"port on ext", ":ext:a@h:22/r", "port can only be given for a pserver"},
    {"password on ext", ":ext:a:pw@h:/r", "password can only be given for a pserver"},
    {"no path", ":pserver:a@h", "path is missing"},
    {"empty user", ":pserver:@h:/r", "user name before '@' is empty"},
    {"control character in local path",
     ":local:/a\x01"
     "b",
     "control characters"},
};

TEST(CvsRootTest, RefusesUnsafeOrBrokenRootsWithoutShowingThePassword) {
    for (const auto& row : badRoots) {
        SCOPED_TRACE(row.name);
        try {
            CvsRoot::Parse(row.text);
            // Reached only when Parse did not throw. ADD_FAILURE records that and lets the loop go
            // on to the next row.
            ADD_FAILURE() << "accepted";
        } catch (const CvsRootError& e) {
            EXPECT_NE(std::string(e.what()).find(row.reason), std::string::npos) << e.what();
        }
    }
    try {
        // The host's leading '-' makes this root fail although its password is well formed. The
        // message must still show the root, so the user can recognise it, but as
        // ":pserver:anna@-evil:/r".
        CvsRoot::Parse(":pserver:anna:TopSecret@-evil:/r");
        ADD_FAILURE() << "accepted";
    } catch (const CvsRootError& e) {
        EXPECT_EQ(std::string(e.what()).find("TopSecret"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(":pserver:anna@-evil:/r"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace vantrel::cvs
