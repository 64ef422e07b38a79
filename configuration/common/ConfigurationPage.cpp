#include "configuration/common/ConfigurationPage.h"

#include "configuration/common/ConfigurationMainForm.h"

namespace vantrel::configuration {

void ConfigurationPage::MarkModified() {
    if (auto* window = ConfigurationMainForm::Current()) {
        window->SetModified(true);
    }
}

} // namespace vantrel::configuration
