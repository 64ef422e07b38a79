/*
 * Keeps the one prompt the whole process uses behind a mutex. Install swaps it and Current hands
 * out a shared pointer to it. The holder is created on first use with a headless prompt, so
 * Current returns a usable prompt even before any Install.
 */
#include "platform/core/UserPrompt.h"

#include "platform/core/HeadlessUserPrompt.h"

#include <mutex>

namespace vantrel::core {

namespace {

struct InstalledPrompt {
    std::mutex Mutex;
    std::shared_ptr<UserPrompt> Prompt;
};

InstalledPrompt& Installed() {
    // Never destroyed, so a worker that asks while the process exits still finds a prompt.
    static InstalledPrompt* installed = new InstalledPrompt{{}, std::make_shared<HeadlessUserPrompt>(false)};
    return *installed;
}

} // namespace

const char* PromptAnswerName(PromptAnswer answer) {
    switch (answer) {
    case PromptAnswer::Ok:
        return "Ok";
    case PromptAnswer::Cancel:
        return "Cancel";
    case PromptAnswer::Yes:
        return "Yes";
    case PromptAnswer::No:
        return "No";
    case PromptAnswer::Abort:
        return "Abort";
    case PromptAnswer::Retry:
        return "Retry";
    case PromptAnswer::Ignore:
        return "Ignore";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "?";
}

void UserPrompt::Install(std::shared_ptr<UserPrompt> prompt) {
    if (!prompt)
        prompt = std::make_shared<HeadlessUserPrompt>(false);
    InstalledPrompt& installed = Installed();
    std::lock_guard lock(installed.Mutex);
    installed.Prompt = std::move(prompt);
}

std::shared_ptr<UserPrompt> UserPrompt::Current() {
    InstalledPrompt& installed = Installed();
    std::lock_guard lock(installed.Mutex);
    // The copy shares ownership, so a caller can finish its question after another thread installs
    // a different prompt.
    return installed.Prompt;
}

} // namespace vantrel::core
