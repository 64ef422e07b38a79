#pragma once

namespace vantrel::svn::detail {

// Sets libsvn up once per process (APR, the loadable-module lock, the repository-access
// layer) and makes libsvn's internal assertions return errors instead of aborting the
// process. Every entry point of the facade calls it; later calls cost an atomic load.
void EnsureLibraryInitialized();

} // namespace vantrel::svn::detail
