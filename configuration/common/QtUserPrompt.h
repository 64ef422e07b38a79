#pragma once

#include "platform/core/HeadlessUserPrompt.h"
#include "platform/core/UserPrompt.h"

#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vantrel::configuration {

// The desktop's prompt: every question becomes a dialog over the window, on the window thread.
// Asked on the window thread it shows the dialog at once; asked from any other thread it hands the
// dialog to the window thread and waits for the answer. Before a window is attached and shown, and
// once it is hidden, detached or destroyed, each question gets the headless safe answer and a trace
// line, so that no worker waits for a dialog that nobody can answer. Questions and answers are
// traced; a password never is.
class QtUserPrompt : public core::UserPrompt {
public:
    QtUserPrompt() = default;
    ~QtUserPrompt() override;

    // Window thread. The dialogs are shown over this window.
    void Attach(QWidget* window);
    // Window thread. From now on safe answers; questions waiting for the window get them too.
    void Detach();

    void ShowMessage(const std::string& title, const std::string& text, core::PromptLevel level) override;
    core::PromptAnswer AskOkCancel(const std::string& title, const std::string& text) override;
    core::PromptAnswer AskYesNo(const std::string& title, const std::string& text) override;
    core::PromptAnswer AskAbortRetryIgnore(const std::string& title, const std::string& text) override;
    std::optional<core::Credentials> AskCredentials(const core::CredentialRequest& request) override;
    bool ReviewList(core::ListReview& review) override;

    struct PendingCall; // a question handed to the window thread

private:
    // Runs `ask` with the window on the window thread and returns its answer; nothing when the
    // window cannot answer.
    std::optional<std::any> OnWindowThread(std::function<std::any(QWidget* window)> ask);
    core::PromptAnswer AskButtons(const char* kind, const std::string& title, const std::string& text,
                                  int buttons, int defaultButton, core::PromptAnswer safeAnswer,
                                  const std::function<core::PromptAnswer()>& safe);

    core::HeadlessUserPrompt m_headless{false};
    std::mutex m_mutex; // guards the fields below
    QPointer<QWidget> m_window;
    bool m_attached = false;
    std::vector<std::shared_ptr<PendingCall>> m_pending;
};

} // namespace vantrel::configuration
