#pragma once

#include "platform/core/Abort.h"
#include "platform/svn/SvnErrors.h"
#include "platform/svn/SvnRemoteSession.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace vantrel::setwright {

// Runs one request of a remote session on a thread of its own and waits for its end or for the
// stop request. A server that has gone silent is not interrupted by libsvn's cancel check (an
// svn:// read blocks), so a stopped wait abandons the request instead: the thread keeps the
// session alive and ends by itself when the server answers or the connection breaks, and the
// slot is emptied so the next request opens a new session. `running` counts unfinished threads.
template <class Result>
Result CallRemote(std::shared_ptr<svn::SvnRemoteSession>& slot, const core::AbortToken& abort,
                  const std::shared_ptr<std::atomic<int>>& running,
                  std::function<Result(svn::SvnRemoteSession&)> work) {
    struct Call {
        std::mutex Lock;
        std::condition_variable Done;
        bool Finished = false;
        std::optional<Result> Value;
        std::exception_ptr Error;
    };
    auto call = std::make_shared<Call>();
    std::shared_ptr<svn::SvnRemoteSession> session = slot;
    ++*running;
    std::thread([call, session, running, work = std::move(work)] {
        try {
            call->Value.emplace(work(*session));
        } catch (...) {
            call->Error = std::current_exception();
        }
        {
            std::lock_guard guard(call->Lock);
            call->Finished = true;
        }
        call->Done.notify_all();
        --*running;
    }).detach();
    std::unique_lock lock(call->Lock);
    while (!call->Done.wait_for(lock, std::chrono::milliseconds(20), [&] { return call->Finished; })) {
        if (abort.IsAborted()) {
            slot.reset();
            throw svn::SvnCancelledException("The request was stopped.", svn::SvnErrorCategory::Cancelled,
                                             {});
        }
    }
    if (call->Error) {
        std::rethrow_exception(call->Error);
    }
    return std::move(*call->Value);
}

} // namespace vantrel::setwright
