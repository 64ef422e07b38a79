// The askpass helper ssh runs for :ext: roots (SSH_ASKPASS). It has no terminal and no window of
// its own: it forwards ssh's question to the CVS client that started cvs, over the Unix socket
// named in the environment, and prints the answer for ssh. No answer (cancelled, refused, no
// client) exits 1, which ssh takes as a refusal.
#include "cvsclient/detail/ChildEnvironment.h"
#include "cvsclient/detail/QuestionMessage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace vantrel::cvs::detail;
    const char* socketPath = std::getenv(AskpassSocketVariable);
    if (!socketPath || !*socketPath) {
        std::fprintf(stderr, "vantrel-cvs-askpass: no client to ask (%s is not set)\n",
                     AskpassSocketVariable);
        return 1;
    }
    std::string question;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            question += ' ';
        question += argv[i];
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(socketPath) >= sizeof(address.sun_path)) {
        std::fprintf(stderr, "vantrel-cvs-askpass: socket path too long\n");
        return 1;
    }
    std::strcpy(address.sun_path, socketPath);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        std::fprintf(stderr, "vantrel-cvs-askpass: cannot reach the client: %s\n", std::strerror(errno));
        return 1;
    }
    try {
        WriteAll(fd, EncodeQuestion(question));
        auto answer = ReadAnswer(fd);
        ::close(fd);
        if (!answer)
            return 1;
        std::fwrite(answer->data(), 1, answer->size(), stdout);
        std::fputc('\n', stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantrel-cvs-askpass: %s\n", e.what());
        return 1;
    }
}
