#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::core {

enum class PromptAnswer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };
enum class PromptLevel { Information, Warning, Error, Question };

// "Ok", "Cancel", ... as traced and shown in errors.
const char* PromptAnswerName(PromptAnswer answer);

struct Credentials {
    std::string User;
    std::string Password;
    bool Save = false;
};

struct CredentialRequest {
    std::string Title, Message, Target, User;
};

// How a reviewer may change a column: free text, not at all, or a "True"/"False" choice.
enum class ReviewColumnKind { Editable, ReadOnly, TrueFalse };

// A table a person reviews (the user-mapping review); the answerer may edit the rows.
struct ListReview {
    std::string Title, Message;
    std::vector<std::string> Columns;
    std::vector<std::vector<std::string>> Rows;
    // One per column; a column without an entry is Editable.
    std::vector<ReviewColumnKind> ColumnKinds;
};

// Every question the system puts to a person goes through the prompt the host installs: a
// dialog in the desktop programs, safe answers in headless runs, a script in tests.
// Implementations may be called from any thread.
class UserPrompt {
public:
    virtual ~UserPrompt() = default;

    virtual void ShowMessage(const std::string& title, const std::string& text, PromptLevel level) = 0;
    virtual PromptAnswer AskOkCancel(const std::string& title, const std::string& text) = 0;
    virtual PromptAnswer AskYesNo(const std::string& title, const std::string& text) = 0;
    virtual PromptAnswer AskAbortRetryIgnore(const std::string& title, const std::string& text) = 0;
    // No value: the person declined to give credentials.
    virtual std::optional<Credentials> AskCredentials(const CredentialRequest& request) = 0;
    // True when the (possibly edited) list is accepted.
    virtual bool ReviewList(ListReview& review) = 0;

    // The prompt in use; a HeadlessUserPrompt(false) until a host installs one. Installing null
    // puts that default back.
    static void Install(std::shared_ptr<UserPrompt> prompt);
    static std::shared_ptr<UserPrompt> Current();
};

} // namespace vantrel::core
