#pragma once

#include "platform/toolkit/MigrationException.h"

namespace vantrel::framework {

// An analysed-history file that cannot be read: missing, incomplete (cut off while it was
// written by another program or copied), not of the expected layout, or holding a value that
// does not parse. The message names the file, the element and its line.
class AnalysedHistoryError : public toolkit::MigrationException {
public:
    using MigrationException::MigrationException;
};

} // namespace vantrel::framework
