/*
 * Wraps an APR pool; a top-level pool first initializes the library, since APR must be running
 * before a pool is created.
 */
#include "platform/svn/detail/Pool.h"

#include "platform/svn/detail/Library.h"

#include <svn_pools.h>

namespace vantrel::svn::detail {

Pool::Pool() {
    EnsureLibraryInitialized();
    m_pool = svn_pool_create(nullptr);
}

Pool::Pool(apr_pool_t* parent) : m_pool(svn_pool_create(parent)) {}

Pool::~Pool() {
    svn_pool_destroy(m_pool);
}

void Pool::Clear() {
    svn_pool_clear(m_pool);
}

} // namespace vantrel::svn::detail
