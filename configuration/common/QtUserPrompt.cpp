#include "configuration/common/QtUserPrompt.h"

#include "configuration/common/detail/CredentialsDialog.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "configuration/common/detail/ReviewDialog.h"
#include "platform/core/Trace.h"

#include <QCoreApplication>
#include <QThread>

#include <any>
#include <condition_variable>

namespace vantrel::configuration {

struct QtUserPrompt::PendingCall {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    bool Answered = false;
    std::any Answer;
};

namespace {

bool OnGuiThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool CanShow(QWidget* window) {
    return window && window->isVisible();
}

void Finish(QtUserPrompt::PendingCall& call, bool answered) {
    {
        std::lock_guard lock(call.Mutex);
        if (call.Finished) {
            return;
        }
        call.Finished = true;
        call.Answered = answered;
    }
    call.Done.notify_all();
}

} // namespace

QtUserPrompt::~QtUserPrompt() {
    std::lock_guard lock(m_mutex);
    m_attached = false;
    for (auto& call : m_pending) {
        Finish(*call, false);
    }
}

void QtUserPrompt::Attach(QWidget* window) {
    std::lock_guard lock(m_mutex);
    m_window = window;
    m_attached = window != nullptr;
}

void QtUserPrompt::Detach() {
    std::vector<std::shared_ptr<PendingCall>> pending;
    {
        std::lock_guard lock(m_mutex);
        m_attached = false;
        m_window = nullptr;
        pending.swap(m_pending);
    }
    for (auto& call : pending) {
        Finish(*call, false);
    }
}

std::optional<std::any> QtUserPrompt::OnWindowThread(std::function<std::any(QWidget* window)> ask) {
    if (OnGuiThread()) {
        QWidget* window = nullptr;
        {
            std::lock_guard lock(m_mutex);
            window = m_attached ? m_window.data() : nullptr;
        }
        if (!CanShow(window)) {
            return std::nullopt;
        }
        return ask(window);
    }

    // The posted call owns the question and its answer, so that a question the window answers
    // after Detach gave up on it writes into nobody's stack.
    auto call = std::make_shared<PendingCall>();
    {
        std::lock_guard lock(m_mutex);
        auto* app = QCoreApplication::instance();
        if (!m_attached || !app) {
            return std::nullopt;
        }
        m_pending.push_back(call);
        QMetaObject::invokeMethod(
            app,
            [this, call, ask = std::move(ask)]() {
                {
                    std::lock_guard callLock(call->Mutex);
                    if (call->Finished) {
                        return;
                    }
                }
                QWidget* window = nullptr;
                {
                    std::lock_guard lock(m_mutex);
                    window = m_attached ? m_window.data() : nullptr;
                }
                if (!CanShow(window)) {
                    Finish(*call, false);
                    return;
                }
                std::any answer = ask(window);
                {
                    std::lock_guard callLock(call->Mutex);
                    if (!call->Finished) {
                        call->Answer = std::move(answer);
                    }
                }
                Finish(*call, true);
            },
            Qt::QueuedConnection);
    }
    std::unique_lock callLock(call->Mutex);
    call->Done.wait(callLock, [&] { return call->Finished; });
    std::optional<std::any> answer;
    if (call->Answered) {
        answer = std::move(call->Answer);
    }
    callLock.unlock();
    std::lock_guard lock(m_mutex);
    std::erase(m_pending, call);
    return answer;
}

void QtUserPrompt::ShowMessage(const std::string& title, const std::string& text, core::PromptLevel level) {
    core::TraceInfo("Message '" + title + "': " + text);
    if (!OnWindowThread([=](QWidget* window) {
            detail::ShowMessage(window, title, text, level);
            return std::any();
        })) {
        m_headless.ShowMessage(title, text, level);
    }
}

core::PromptAnswer QtUserPrompt::AskButtons(const char* kind, const std::string& title,
                                            const std::string& text, int buttons, int defaultButton,
                                            core::PromptAnswer,
                                            const std::function<core::PromptAnswer()>& safe) {
    const auto asked = OnWindowThread([=](QWidget* window) {
        return std::any(detail::Ask(window, title, text, QMessageBox::StandardButtons(buttons),
                                    static_cast<QMessageBox::StandardButton>(defaultButton)));
    });
    if (!asked) {
        return safe();
    }
    const auto pressed = std::any_cast<QMessageBox::StandardButton>(*asked);
    core::PromptAnswer answer = core::PromptAnswer::Cancel;
    switch (pressed) {
    case QMessageBox::Ok:
        answer = core::PromptAnswer::Ok;
        break;
    case QMessageBox::Yes:
        answer = core::PromptAnswer::Yes;
        break;
    case QMessageBox::No:
        answer = core::PromptAnswer::No;
        break;
    case QMessageBox::Abort:
        answer = core::PromptAnswer::Abort;
        break;
    case QMessageBox::Retry:
        answer = core::PromptAnswer::Retry;
        break;
    case QMessageBox::Ignore:
        answer = core::PromptAnswer::Ignore;
        break;
    default:
        // Closing the box is its safe answer: Cancel, No or Abort.
        answer = (buttons & QMessageBox::Cancel)  ? core::PromptAnswer::Cancel
                 : (buttons & QMessageBox::Abort) ? core::PromptAnswer::Abort
                                                  : core::PromptAnswer::No;
        break;
    }
    core::TraceInfo(std::string(kind) + " '" + title + "': " + text + " -> " +
                    core::PromptAnswerName(answer));
    return answer;
}

core::PromptAnswer QtUserPrompt::AskOkCancel(const std::string& title, const std::string& text) {
    return AskButtons("Question (OK/Cancel)", title, text, QMessageBox::Ok | QMessageBox::Cancel,
                      QMessageBox::Cancel, core::PromptAnswer::Cancel,
                      [&] { return m_headless.AskOkCancel(title, text); });
}

core::PromptAnswer QtUserPrompt::AskYesNo(const std::string& title, const std::string& text) {
    return AskButtons("Question (Yes/No)", title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                      core::PromptAnswer::No, [&] { return m_headless.AskYesNo(title, text); });
}

core::PromptAnswer QtUserPrompt::AskAbortRetryIgnore(const std::string& title, const std::string& text) {
    return AskButtons("Question (Abort/Retry/Ignore)", title, text,
                      QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Abort,
                      core::PromptAnswer::Abort, [&] { return m_headless.AskAbortRetryIgnore(title, text); });
}

std::optional<core::Credentials> QtUserPrompt::AskCredentials(const core::CredentialRequest& request) {
    const auto asked = OnWindowThread(
        [request](QWidget* window) { return std::any(detail::CredentialsDialog::Ask(window, request)); });
    if (!asked) {
        return m_headless.AskCredentials(request);
    }
    auto answer = std::any_cast<std::optional<core::Credentials>>(*asked);
    core::TraceInfo("Credentials '" + request.Title + "' for '" + request.Target +
                    "': " + (answer ? "given for user '" + answer->User + "'" : std::string("declined")));
    return answer;
}

bool QtUserPrompt::ReviewList(core::ListReview& review) {
    const auto asked = OnWindowThread([review](QWidget* window) {
        core::ListReview edited = review;
        const bool accepted = detail::ReviewDialog::Review(window, edited);
        return std::any(std::make_pair(accepted, std::move(edited)));
    });
    if (!asked) {
        return m_headless.ReviewList(review);
    }
    auto [accepted, edited] = std::any_cast<std::pair<bool, core::ListReview>>(*asked);
    if (accepted) {
        review = std::move(edited);
    }
    core::TraceInfo("Review '" + review.Title + "' of " + std::to_string(review.Rows.size()) + " rows -> " +
                    (accepted ? "accepted" : "refused"));
    return accepted;
}

} // namespace vantrel::configuration
