#pragma once

#include "converters/cvs/CVSFetchAhead.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace vantrel::toolkit {
class DataAccessManager;
class ChangeGroupingMananger;
} // namespace vantrel::toolkit

namespace vantrel::converters::cvs {

class CVSProvider;

// Tells the endpoint's fetch-ahead which revisions the Pending groups after the one being
// migrated will download. It reads them from the database a few groups at a time and never
// changes anything there: the migration takes each group as it is stored when its turn comes,
// so what is read here is only a guess of what will be asked for.
class CVSLookAhead {
public:
    static constexpr int GroupsPerRead = 16;

    CVSLookAhead(CVSProvider& provider, std::shared_ptr<toolkit::DataAccessManager> database,
                 const toolkit::ChangeGroupingMananger& manager);

    // The migration takes the group `groupId`: what was fetched for earlier groups is dropped,
    // and the revisions of the groups after it are offered while there is room. Never throws:
    // a look-ahead that fails only costs speed (traced).
    void Advance(std::int64_t groupId);

private:
    struct Upcoming {
        std::int64_t Group = 0;
        FetchAheadKey Key;
    };
    // Reads the groups after m_lastRead; false when there are none.
    bool ReadMore();

    CVSProvider& m_provider;
    std::shared_ptr<toolkit::DataAccessManager> m_database;
    std::string m_sessionId;
    int m_direction = 0;
    std::deque<Upcoming> m_upcoming;
    std::int64_t m_lastRead = 0;
    bool m_drained = false;
};

} // namespace vantrel::converters::cvs
