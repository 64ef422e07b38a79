#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace vantrel::converters::subversion::detail {

// One worker thread that reads ahead of its consumer: it calls read until read says there is
// nothing more or fails, keeping at most `depth` results waiting, so the consumer's work and the
// next read overlap. Results come out in the order read made them; the failure that ended the
// worker comes out after them. Destroying the ReadAhead stops the worker and waits for the read it
// is in to end; `finished` runs on the worker as it ends.
template <class Result> class ReadAhead {
public:
    // read fills its argument and returns true, or returns false at the end.
    ReadAhead(std::function<bool(Result&)> read, std::size_t depth, std::function<void()> finished = {})
        : m_read(std::move(read)), m_finished(std::move(finished)), m_depth(depth < 1 ? 1 : depth),
          m_worker([this] { Work(); }) {}
    ~ReadAhead() {
        {
            std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        m_worker.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next result, waiting for it; nothing at the end; the worker's failure is thrown.
    std::optional<Result> Take() {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return !m_results.empty() || m_done; });
        if (!m_results.empty()) {
            Result result = std::move(m_results.front());
            m_results.pop_front();
            lock.unlock();
            m_changed.notify_all();
            return result;
        }
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
        return std::nullopt;
    }

private:
    void Work() {
        for (;;) {
            {
                std::unique_lock lock(m_lock);
                m_changed.wait(lock, [this] { return m_stop || m_results.size() < m_depth; });
                if (m_stop) {
                    break;
                }
            }
            Result result{};
            std::exception_ptr failure;
            bool more = false;
            try {
                more = m_read(result);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(m_lock);
            if (failure || !more) {
                m_failure = failure;
                break;
            }
            m_results.push_back(std::move(result));
            m_changed.notify_all();
        }
        if (m_finished) {
            try {
                m_finished();
            } catch (...) {
                // Clean-up only: what was read stands.
            }
        }
        {
            std::lock_guard lock(m_lock);
            m_done = true;
        }
        m_changed.notify_all();
    }

    std::function<bool(Result&)> m_read;
    std::function<void()> m_finished;
    const std::size_t m_depth;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Result> m_results;
    std::exception_ptr m_failure;
    bool m_stop = false, m_done = false;
    // Started last, once everything it uses is there.
    std::thread m_worker;
};

} // namespace vantrel::converters::subversion::detail
