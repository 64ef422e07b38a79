#include "platform/core/Base64.h"
#include "platform/core/Error.h"
#include "platform/core/Secrets.h"
#include "platform/core/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vantrel::core {
namespace {

namespace fs = std::filesystem;

std::string MakeTemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-secrets-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Points XDG_CONFIG_HOME at a private folder for the test and puts the old value back after it.
class SecretsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = MakeTemporaryFolder();
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_oldXdg = old;
        ASSERT_EQ(setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1), 0);
    }
    void TearDown() override {
        // Decrypting registers the value with the process-wide tracer; later tests of this
        // process must not see these short test values masked in their lines.
        for (const std::string& plain :
             {std::string("hunter2"), std::string("p@ss:w;rd 'with' \"quotes\""), std::string("Grüße 日本"),
              std::string(1000, 'x'), std::string("x")}) {
            Tracer::Instance().UnregisterSecret(plain);
        }
        for (int i = 0; i < 16; ++i) {
            Tracer::Instance().UnregisterSecret("secret" + std::to_string(i));
        }
        if (m_oldXdg)
            setenv("XDG_CONFIG_HOME", m_oldXdg->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(m_folder);
    }
    std::string KeyPath() const { return m_folder + "/config/vantrel/key"; }

    std::string m_folder;
    std::optional<std::string> m_oldXdg;
};

void ExpectCannotDecrypt(const std::string& stored, const std::string& why) {
    try {
        const std::string plain = UnprotectSecret(stored);
        ADD_FAILURE() << why << ": decrypted to '" << plain << "'";
    } catch (const SecretError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot be decrypted"), std::string::npos)
            << why << ": " << e.what();
    }
}

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Encode(plain), encoded);
        EXPECT_EQ(Base64Decode(encoded), plain) << encoded;
    }
}

TEST(Base64Test, RejectsMalformedText) {
    const char* bad[] = {
        "Zm9",      // length not a multiple of four
        "Zm9v!A==", // character outside the alphabet
        "Zg==Zm9v", // padding before the end
        "Z===",     // three padding characters
        "Zh==",     // stray bits under the padding
        "Zm9v\n",   // line break
    };
    for (const char* text : bad)
        EXPECT_THROW(Base64Decode(text), Error) << text;
}

TEST_F(SecretsTest, RoundTripsAndUsesAFreshNoncePerValue) {
    const std::string values[] = {"hunter2", "", "p@ss:w;rd 'with' \"quotes\"", "Grüße 日本",
                                  std::string(1000, 'x')};
    for (const std::string& plain : values) {
        const std::string first = ProtectSecret(plain);
        const std::string second = ProtectSecret(plain);
        EXPECT_TRUE(IsProtectedSecret(first));
        EXPECT_NE(first, second) << "the same nonce was used twice";
        EXPECT_EQ(first.find(plain.empty() ? "\x01" : plain), std::string::npos);
        EXPECT_EQ(UnprotectSecret(first), plain);
        EXPECT_EQ(UnprotectSecret(second), plain);
    }
}

TEST_F(SecretsTest, ADecryptedValueIsMaskedInEveryLaterTraceLine) {
    const std::string stored = ProtectSecret("decrypted-pw-77");
    EXPECT_EQ(Tracer::Instance().Redact("login with decrypted-pw-77 failed"),
              "login with decrypted-pw-77 failed")
        << "nothing is known before the value is decrypted";
    EXPECT_EQ(UnprotectSecret(stored), "decrypted-pw-77");
    EXPECT_EQ(Tracer::Instance().Redact("login with decrypted-pw-77 failed"), "login with *** failed");
    Tracer::Instance().UnregisterSecret("decrypted-pw-77");
}

TEST_F(SecretsTest, CreatesThePrivateKeyFileOnFirstUse) {
    EXPECT_EQ(SecretKeyPath(), KeyPath());
    EXPECT_FALSE(fs::exists(KeyPath()));
    ProtectSecret("x");
    struct stat file {};
    ASSERT_EQ(stat(KeyPath().c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(file.st_size, 32);
    struct stat folder {};
    ASSERT_EQ(stat((m_folder + "/config/vantrel").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // No temporary file is left beside the key.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder + "/config/vantrel"), fs::directory_iterator()),
              1);
}

TEST_F(SecretsTest, FallsBackToHomeConfigWithoutXdgConfigHome) {
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", m_folder.c_str(), 1);
    EXPECT_EQ(SecretKeyPath(), m_folder + "/.config/vantrel/key");
    setenv("XDG_CONFIG_HOME", "relative/dir", 1); // not absolute: ignored as the XDG rules say
    EXPECT_EQ(SecretKeyPath(), m_folder + "/.config/vantrel/key");
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(SecretsTest, PlainValuesPassThrough) {
    const char* plain[] = {"hunter2", "", "vp1", "VP1:abc", " vp1:abc", "vp2:AAAA"};
    for (const char* value : plain) {
        EXPECT_FALSE(IsProtectedSecret(value)) << value;
        EXPECT_EQ(UnprotectSecret(value), value);
    }
    EXPECT_FALSE(fs::exists(KeyPath())) << "reading a plain value created a key";
}

TEST_F(SecretsTest, AValueUnderAnotherKeyIsAnError) {
    const std::string stored = ProtectSecret("hunter2");
    fs::remove(KeyPath());
    ProtectSecret("other"); // a new user key replaces the lost one
    ExpectCannotDecrypt(stored, "another key");

    // The same through an explicit second key file.
    const std::string otherKey = m_folder + "/other/key";
    EXPECT_THROW(UnprotectSecret(ProtectSecret("x", otherKey)), SecretError);
    EXPECT_EQ(UnprotectSecret(ProtectSecret("x", otherKey), otherKey), "x");
}

TEST_F(SecretsTest, TamperedTruncatedOrMalformedValuesAreErrors) {
    const std::string stored = ProtectSecret("hunter2");
    const std::string sealed = Base64Decode(stored.substr(4));
    struct Case {
        const char* Name;
        std::string Stored;
    };
    std::vector<Case> cases;
    for (std::size_t at : {std::size_t{0}, std::size_t{12}, sealed.size() - 1}) {
        std::string flipped = sealed;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
        cases.push_back({"one bit flipped", "vp1:" + Base64Encode(flipped)});
    }
    cases.push_back({"tag cut off", "vp1:" + Base64Encode(sealed.substr(0, sealed.size() - 16))});
    cases.push_back({"shorter than nonce and tag", "vp1:" + Base64Encode(sealed.substr(0, 20))});
    cases.push_back({"empty after prefix", "vp1:"});
    cases.push_back({"bad Base64", "vp1:@@@@"});
    cases.push_back({"truncated Base64", stored.substr(0, stored.size() - 1)});
    cases.push_back({"extra byte", "vp1:" + Base64Encode(sealed + "x")});
    for (const Case& c : cases)
        ExpectCannotDecrypt(c.Stored, c.Name);
}

TEST_F(SecretsTest, MissingOrDamagedKeyFileIsAnError) {
    ExpectCannotDecrypt("vp1:" + Base64Encode(std::string(40, 'a')), "no key file");
    EXPECT_FALSE(fs::exists(KeyPath())) << "decrypting must not invent a key";

    ProtectSecret("x");
    std::ofstream(KeyPath(), std::ios::trunc) << "short";
    EXPECT_THROW(ProtectSecret("x"), SecretError);
}

TEST_F(SecretsTest, ProcessesRacingToCreateTheKeyEndUpWithOne) {
    // Forked writers all create the key at once; every value they write must open with the key left.
    constexpr int Writers = 8;
    std::vector<std::string> outputs;
    std::vector<pid_t> children;
    for (int i = 0; i < Writers; ++i) {
        const std::string out = m_folder + "/value" + std::to_string(i);
        outputs.push_back(out);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            try {
                std::ofstream(out) << ProtectSecret("secret" + std::to_string(i));
                _exit(0);
            } catch (...) {
                _exit(1);
            }
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int i = 0; i < Writers; ++i) {
        std::ifstream in(outputs[i]);
        std::string stored;
        in >> stored;
        EXPECT_EQ(UnprotectSecret(stored), "secret" + std::to_string(i));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder + "/config/vantrel"), fs::directory_iterator()),
              1);
}

TEST(RedactionTest, RemovesThePasswordFromCvsRoots) {
    const std::pair<const char*, const char*> cases[] = {
        {":pserver:alice:hunter2@cvs.example.org:/cvsroot", ":pserver:alice@cvs.example.org:/cvsroot"},
        {":pserver:alice:hunter2@cvs.example.org:2401/cvsroot",
         ":pserver:alice@cvs.example.org:2401/cvsroot"},
        {":pserver;port=2402:alice:pw@host:/r", ":pserver;port=2402:alice@host:/r"},
        {":pserver:alice:p@ss:w@host:/r", ":pserver:alice@host:/r"}, // '@' and ':' inside the password
        {":pserver:alice@host:/r", ":pserver:alice@host:/r"},
        {":pserver:host:/r@2", ":pserver:host:/r@2"}, // an '@' in the path is not user info
        {":ext:bob@host:/r", ":ext:bob@host:/r"},
        {":local:/var/cvs", ":local:/var/cvs"},
        {"/var/cvs", "/var/cvs"},
        {"alice:pw@host:/r", "alice@host:/r"},
        {"", ""},
    };
    for (const auto& [root, redacted] : cases)
        EXPECT_EQ(RedactCvsRoot(root), redacted) << root;
}

TEST(RedactionTest, RemovesPasswordsFromFreeText) {
    const std::pair<const char*, const char*> cases[] = {
        {"Server=x;Password=hunter2;", "Server=x;Password=***;"},
        {"Server=x;password = hunter2", "Server=x;password = ***"},
        {"Server=x;PWD=hunter2;User=sa", "Server=x;PWD=***;User=sa"},
        {"Server=x;Pwd='hun;ter''2';User=sa", "Server=x;Pwd=***;User=sa"},
        {"Password=\"hun;ter\"\"2\";Database=d", "Password=***;Database=d"},
        {"Password=\"never closed; hunter2", "Password=***"},
        {"Old Password=a;New Password=b", "Old Password=***;New Password=***"},
        {"root :pserver:alice:hunter2@host:/r failed", "root :pserver:alice@host:/r failed"},
        {"CVSROOT=:pserver:alice:hunter2@host:/r", "CVSROOT=:pserver:alice@host:/r"},
        {"url https://alice:hunter2@svn.example.org/repo/x@y",
         "url https://alice:***@svn.example.org/repo/x@y"},
        {"PasswordHint=kept; mypwd=kept", "PasswordHint=kept; mypwd=kept"},
        {"at 10:20:30 nothing@secret", "at 10:20:30 nothing@secret"},
        {"no secrets here", "no secrets here"},
        // Masks that start right after plain text with a 'p' or a ':' of its own.
        {"keep up:pserver:alice:pw@h:/r", "keep up:pserver:alice@h:/r"},
        {"xpassword=kept ppPassword=x;pwd=y", "xpassword=kept ppPassword=x;pwd=***"},
        {"a::https://u:p@h/p", "a::https://u:***@h/p"},
        {"URL:svn+ssh://u:p@h/r", "URL:svn+ssh://u:***@h/r"},
    };
    for (const auto& [text, redacted] : cases) {
        EXPECT_EQ(RedactSecrets(text), redacted) << text;
        std::string line = "2024 [1] INFO ";
        AppendRedactedSecrets(line, text);
        EXPECT_EQ(line, "2024 [1] INFO " + std::string(redacted)) << text;
    }
}

TEST(RedactionTest, SettingsNamedLikeAPasswordOrSecretAnywhereInAnyCaseAreSecret) {
    struct Case {
        const char* Name;
        bool Secret;
    };
    const Case cases[] = {
        {"Password", true},
        {"SourceServerPassword", true},
        {"PASSWORDFILE", true},
        {"ClientSecret", true},
        {"secretKey", true},
        {"UserName", false},
        {"PasswdHint", false},
        {"BackDateTimestamps", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSecretSettingName(c.Name), c.Secret) << c.Name;
    }
}

} // namespace
} // namespace vantrel::core
