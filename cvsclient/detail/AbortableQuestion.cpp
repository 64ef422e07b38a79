/*
 * Lets a blocking question be given up early by waiting on two descriptors at once: one that the
 * asking thread signals when it is done, and one that belongs to the abort token. The result
 * travels through a shared PendingQuestion, guarded by its lock.
 */
#include "cvsclient/detail/AbortableQuestion.h"

#include "platform/core/Abort.h"
#include "platform/core/Error.h"

#include <cerrno>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace vantrel::cvs::detail {
namespace {

// Shared by the asking thread and the waiter, so whichever ends last frees it.
struct PendingQuestion {
    PendingQuestion() : DoneFd(::eventfd(0, EFD_CLOEXEC)) {}
    ~PendingQuestion() {
        if (DoneFd >= 0)
            ::close(DoneFd);
    }
    int DoneFd;
    std::mutex Lock;
    std::optional<std::string> Answer;
    std::exception_ptr Failure;
};

} // namespace

std::optional<std::string> AskUnlessAborted(std::function<std::optional<std::string>()> ask,
                                            const core::AbortToken* abort) {
    if (!abort)
        return ask();
    if (abort->IsAborted())
        return std::nullopt;
    auto pending = std::make_shared<PendingQuestion>();
    if (pending->DoneFd < 0)
        throw core::Error("Cannot wait for an answer: no event descriptor is left");
    // Detached because a thread blocked on a person cannot be stopped. It may run on after this
    // function has returned, so whatever `ask` captured has to stay valid without the caller.
    std::thread([pending, ask = std::move(ask)] {
        std::optional<std::string> answer;
        std::exception_ptr failure;
        try {
            answer = ask();
        } catch (...) {
            // An exception that left the thread function would end the program, so it is carried
            // over to the waiter.
            failure = std::current_exception();
        }
        // The result is stored before the descriptor is signalled, so a waiter that sees DoneFd
        // readable finds it complete.
        std::lock_guard lock(pending->Lock);
        pending->Answer = std::move(answer);
        pending->Failure = failure;
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(pending->DoneFd, &one, sizeof one);
    }).detach();
    for (;;) {
        pollfd fds[2] = {{pending->DoneFd, POLLIN, 0}, {abort->EventFd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return std::nullopt;
        // Looked at before the abort, so an answer that arrives together with an abort is still
        // returned.
        if (fds[0].revents & POLLIN) {
            std::lock_guard lock(pending->Lock);
            if (pending->Failure)
                std::rethrow_exception(pending->Failure);
            return pending->Answer;
        }
        if (abort->IsAborted())
            return std::nullopt;
    }
}

} // namespace vantrel::cvs::detail
