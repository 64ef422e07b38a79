#pragma once

#include "platform/tfs/TfsTeamProjectCollection.h"

#include <memory>
#include <string>

namespace vantrel::tfs {

// How the configuration pages and tools reach a collection by its URI. A local collection needs no
// credentials, so there is no credentials provider to pass; EnsureAuthenticated always succeeds.
struct TfsTeamProjectCollectionFactory {
    static std::shared_ptr<TfsTeamProjectCollection> GetTeamProjectCollection(const std::string& uri) {
        return TfsTeamProjectCollection::Open(uri);
    }
};

} // namespace vantrel::tfs
