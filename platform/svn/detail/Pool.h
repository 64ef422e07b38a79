#pragma once

#include <apr_pools.h>

namespace vantrel::svn::detail {

// An APR pool owned for its scope. A loop over history clears one iteration pool per step,
// so memory stays flat however long the history is.
class Pool {
public:
    Pool();                            // a top-level pool
    explicit Pool(apr_pool_t* parent); // a sub-pool, destroyed with its parent at the latest
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    apr_pool_t* Get() const { return m_pool; }
    operator apr_pool_t*() const { return m_pool; }
    void Clear();

private:
    apr_pool_t* m_pool = nullptr;
};

} // namespace vantrel::svn::detail
