// The failure types are header-only; this unit keeps the library non-empty until the rest lands.
#include "platform/core/Error.h"
