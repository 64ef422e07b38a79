/*
 * Seals passwords with AES-256-GCM under a per-user key file and opens them again. A protected
 * value is a fixed prefix followed by the Base64 form of nonce, cipher text and tag, in that
 * order. Protecting creates the key file on first use, whereas unprotecting only reads it. Values
 * without the prefix pass through unprotecting unchanged. Text that was decrypted is registered
 * with the tracer before it is returned.
 */
#include "platform/core/Secrets.h"
#include "platform/core/Trace.h"
#include "platform/core/detail/FileDescriptor.h"

#include "platform/core/Base64.h"
#include "platform/core/Error.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vantrel::core {

namespace {

// The key length AES-256 takes. The "damaged" message in ReadKey spells this number out, so the
// two must change together.
constexpr std::size_t KeySize = 32;
// Nonce and tag add 28 bytes to each value: an 8-byte password seals to 12 + 8 + 16 = 36 bytes
// before Base64. Changing either size makes values already stored unreadable.
constexpr std::size_t NonceSize = 12;
constexpr std::size_t TagSize = 16;
// Binds the ciphertext to its format version, so a value cannot be replayed under another one.
constexpr std::string_view AssociatedData = "vp1";

// Key bytes and plain text are wiped before their memory is given back.
class SecretBytes {
public:
    SecretBytes() = default;
    // Give the final size here. A string that grows later moves its bytes to a new block and frees
    // the old one without wiping it.
    explicit SecretBytes(std::size_t size) : m_bytes(size, '\0') {}
    // OPENSSL_cleanse rather than memset, which the optimiser may drop when the memory is about to
    // be freed.
    ~SecretBytes() { OPENSSL_cleanse(m_bytes.data(), m_bytes.size()); }
    // Deleting the copy operations also leaves the class without moves, so a key is passed by
    // reference and exists in one buffer.
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    unsigned char* Data() { return reinterpret_cast<unsigned char*>(m_bytes.data()); }
    std::size_t Size() const { return m_bytes.size(); }
    std::string& Text() { return m_bytes; }

private:
    std::string m_bytes;
};

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

using detail::FileDescriptor;

std::string SystemMessage(int error) {
    return std::strerror(error);
}

// Being noreturn, it can end a branch in UnprotectSecret without a return after it.
[[noreturn]] void CannotDecrypt(const std::string& why) {
    throw SecretError("The stored password cannot be decrypted: " + why);
}

// "/a/key" gives "/a", "/key" gives "/", and a bare "key" gives ".".
std::string ParentFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the missing folders of `folder`, each 0700: the key folder must not be readable by others.
void CreatePrivateFolders(const std::string& folder) {
    struct stat info {};
    // A folder that already exists is accepted with the mode it has; only folders missing at this
    // point go on to the chmod below.
    if (::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            throw SecretError("Cannot create the key folder '" + folder + "': a file of that name exists");
        return;
    }
    if (errno != ENOENT)
        throw SecretError("Cannot inspect the key folder '" + folder + "': " + SystemMessage(errno));
    const std::string parent = ParentFolder(folder);
    // "/" and "." are their own parents, which is where the recursion must stop. Parents come
    // first because mkdir creates a single level.
    if (parent != folder)
        CreatePrivateFolders(parent);
    // EEXIST is tolerated because another process may create the same folder between the stat and
    // this call.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw SecretError("Cannot create the key folder '" + folder + "': " + SystemMessage(errno));
    ::chmod(folder.c_str(), 0700); // a strict umask may have taken the owner's bits
}

void WriteAll(int fd, const unsigned char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop advances by what was accepted and
        // repeats a call that a signal interrupted.
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw SecretError("Cannot write the key file '" + path + "': " + SystemMessage(errno));
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Missing is kept apart from failure because callers treat it differently: protecting creates a
// key, unprotecting gives up. An unreadable or damaged file throws instead, so it is never
// mistaken for a missing one and replaced.
enum class KeyRead { Found, Missing };

KeyRead ReadKey(const std::string& path, SecretBytes& key) {
    // With O_NOFOLLOW a symbolic link in place of the key file fails to open with an error other
    // than ENOENT, so it throws rather than counting as missing.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.Get() < 0) {
        if (errno == ENOENT)
            return KeyRead::Missing;
        throw SecretError("Cannot read the key file '" + path + "': " + SystemMessage(errno));
    }
    // One byte more than a key, so that an overlong file is noticed: 33 bytes or more give a total
    // of 33, which the size check rejects. An empty file gives 0 and is rejected too.
    unsigned char buffer[KeySize + 1];
    std::size_t total = 0;
    while (total < sizeof buffer) {
        const ssize_t got = ::read(fd.Get(), buffer + total, sizeof buffer - total);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            OPENSSL_cleanse(buffer, sizeof buffer);
            throw SecretError("Cannot read the key file '" + path + "': " + SystemMessage(errno));
        }
        if (got == 0)
            break;
        total += static_cast<std::size_t>(got);
    }
    if (total != KeySize) {
        OPENSSL_cleanse(buffer, sizeof buffer);
        throw SecretError("The key file '" + path + "' is damaged: it must hold exactly 32 bytes");
    }
    std::memcpy(key.Data(), buffer, KeySize);
    OPENSSL_cleanse(buffer, sizeof buffer);
    return KeyRead::Found;
}

// Publishes a fully written temporary key under `path` without ever replacing a key that another
// process put there first. Returns false when that happened.
bool PublishWithoutOverwrite(const std::string& temporary, const std::string& path) {
    // link fails with EEXIST if the name is taken, checking and creating in one atomic step. A
    // plain rename would silently replace the other process's key and make values sealed under it
    // unreadable.
    if (::link(temporary.c_str(), path.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return true;
    }
    // Saved at once, because the unlink below may overwrite errno.
    int error = errno;
    if (error != EEXIST && (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EXDEV)) {
        // File systems without hard links: an exclusive rename gives the same guarantee.
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        error = errno;
    }
    ::unlink(temporary.c_str());
    if (error == EEXIST)
        return false;
    throw SecretError("Cannot create the key file '" + path + "': " + SystemMessage(error));
}

// The order matters: write, flush, close, publish, then flush the folder. Readers of the final
// name thus find a complete key or none.
void CreateKey(const std::string& path, SecretBytes& key) {
    const std::string folder = ParentFolder(path);
    CreatePrivateFolders(folder);
    if (RAND_bytes(key.Data(), static_cast<int>(KeySize)) != 1)
        throw SecretError("Cannot create the key file '" + path + "': no random bytes available");

    // Created in the key's own folder because neither a hard link nor a rename can cross file
    // systems.
    std::string temporary = folder + "/.key-XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC)); // O_EXCL, mode 0600
    if (fd.Get() < 0)
        throw SecretError("Cannot create the key file '" + path + "': " + SystemMessage(errno));
    try {
        if (::fchmod(fd.Get(), 0600) != 0)
            throw SecretError("Cannot restrict the key file '" + temporary + "': " + SystemMessage(errno));
        WriteAll(fd.Get(), key.Data(), KeySize, temporary);
        // Flushed before it gets its final name; otherwise a crash could leave that name on a
        // short file, which ReadKey would refuse from then on.
        if (::fsync(fd.Get()) != 0)
            throw SecretError("Cannot flush the key file '" + temporary + "': " + SystemMessage(errno));
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    ::close(fd.Release());

    if (!PublishWithoutOverwrite(temporary, path)) {
        // Another process won the race: its key is the one every value must use.
        if (ReadKey(path, key) != KeyRead::Found)
            throw SecretError("The key file '" + path + "' vanished while it was being created");
        return;
    }
    // Makes the new directory entry itself durable. This is best effort: the key is already
    // published, so a failure here does not stop the caller.
    FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.Get() >= 0)
        ::fsync(folderFd.Get());
}

void LoadOrCreateKey(const std::string& path, SecretBytes& key) {
    if (ReadKey(path, key) == KeyRead::Missing)
        CreateKey(path, key);
}

} // namespace

std::string SecretKeyPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty value is skipped, since the key's place would otherwise depend on the
    // current folder.
    if (xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/vantrel/key";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.config/vantrel/key";
    throw SecretError(
        "Cannot find the per-user key: neither XDG_CONFIG_HOME nor HOME names an absolute folder");
}

// Looks at the prefix alone; a value that passes can still fail to decode or decrypt.
bool IsProtectedSecret(std::string_view value) {
    return value.starts_with(ProtectedSecretPrefix);
}

std::string ProtectSecret(std::string_view plain) {
    return ProtectSecret(plain, SecretKeyPath());
}

std::string ProtectSecret(std::string_view plain, const std::string& keyPath) {
    SecretBytes key(KeySize);
    LoadOrCreateKey(keyPath, key);

    std::string sealed(NonceSize + plain.size() + TagSize, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    auto* cipherText = nonce + NonceSize;
    // Each call needs a fresh nonce, as GCM loses its protection when one repeats under the same
    // key. It also means that protecting the same password twice gives different results.
    if (RAND_bytes(nonce, static_cast<int>(NonceSize)) != 1)
        throw SecretError("Cannot protect the password: no random bytes available");

    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    int finalLength = 0;
    // The steps depend on their order: choose the cipher, set the nonce length, then supply key
    // and nonce. The associated data goes in with a null output before the text, and the tag can
    // be fetched only after the final step.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NonceSize), nullptr) !=
            1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.Data(), nonce) != 1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &length,
                          reinterpret_cast<const unsigned char*>(AssociatedData.data()),
                          static_cast<int>(AssociatedData.size())) != 1 ||
        EVP_EncryptUpdate(context.get(), cipherText, &length,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), cipherText + length, &finalLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TagSize),
                            cipherText + plain.size()) != 1) {
        throw SecretError("Cannot protect the password: the cipher failed");
    }
    return std::string(ProtectedSecretPrefix) + Base64Encode(sealed);
}

std::string UnprotectSecret(std::string_view stored) {
    if (!IsProtectedSecret(stored))
        return std::string(stored);
    return UnprotectSecret(stored, SecretKeyPath());
}

std::string UnprotectSecret(std::string_view stored, const std::string& keyPath) {
    // Returned before the key is touched, so a plain value needs no key file.
    if (!IsProtectedSecret(stored))
        return std::string(stored);

    std::string sealed;
    try {
        sealed = Base64Decode(stored.substr(ProtectedSecretPrefix.size()));
    } catch (const Error&) {
        CannotDecrypt("the protected value is not valid Base64");
    }
    // Exactly 28 bytes is valid and stands for an empty password. Anything shorter would make the
    // cipherSize subtraction wrap around to a huge number.
    if (sealed.size() < NonceSize + TagSize)
        CannotDecrypt("the protected value is truncated");

    SecretBytes key(KeySize);
    // No key is created here, since a new one could not open a value sealed under the old.
    if (ReadKey(keyPath, key) == KeyRead::Missing)
        CannotDecrypt("there is no key file at '" + keyPath + "'");

    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    const auto* cipherText = nonce + NonceSize;
    // A sealed length of 36 leaves 36 - 12 - 16 = 8 bytes of cipher text, with the tag starting at
    // offset 20.
    const std::size_t cipherSize = sealed.size() - NonceSize - TagSize;
    std::string tag(sealed, NonceSize + cipherSize, TagSize);

    SecretBytes plain(cipherSize);
    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    int finalLength = 0;
    // The associated data must match what ProtectSecret used. DecryptUpdate writes its output
    // before the tag has been checked, so nothing in plain may be used until the final step
    // succeeds.
    const bool opened =
        context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NonceSize), nullptr) ==
            1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.Data(), nonce) == 1 &&
        EVP_DecryptUpdate(context.get(), nullptr, &length,
                          reinterpret_cast<const unsigned char*>(AssociatedData.data()),
                          static_cast<int>(AssociatedData.size())) == 1 &&
        EVP_DecryptUpdate(context.get(), plain.Data(), &length, cipherText, static_cast<int>(cipherSize)) ==
            1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TagSize), tag.data()) ==
            1 &&
        EVP_DecryptFinal_ex(context.get(), plain.Data() + length, &finalLength) == 1;
    // GCM reports a wrong key and altered data in the same way, so the message has to name both.
    if (!opened)
        CannotDecrypt("it was protected under another key or has been altered (key file '" + keyPath + "')");
    std::string text(plain.Text());
    // Wherever the password turns up later (a command line, a server's answer), a trace or a
    // console line shows it masked.
    Tracer::Instance().RegisterSecret(text);
    return text;
}

} // namespace vantrel::core
