#pragma once

#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/SVNVersionControlSession.h"
#include "platform/svn/testing/StallingProxy.h"
#include "platform/svn/testing/SvnTestSupport.h"
#include "platform/toolkit/VersionControlMapping.h"

#include <memory>
#include <string>
#include <vector>

namespace vantrel::converters::subversion::test {

// Repositories from dump files under tests/fixtures, svnserve on 127.0.0.1 and a relay that
// stalls on demand: the facade's own test support.
using svn::test::FixturePath;
using svn::test::TestRepository;
using SvnServe = svn::test::SvnServer;
using StallingRelay = svn::test::StallingProxy;

// A session configured as the framework configures one, with the endpoint as its source; its
// files go to `folder`.
std::unique_ptr<SVNVersionControlSession>
MakeSession(const std::string& folder, std::unique_ptr<SVNProvider> provider,
            std::vector<toolkit::VersionControlMapping> mappings = {});

toolkit::VersionControlMapping Mapping(std::string source, std::string target, bool cloak = false);

// Every name in a folder (not recursive), sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

} // namespace vantrel::converters::subversion::test
