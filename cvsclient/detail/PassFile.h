#pragma once

#include <string>

namespace vantrel::cvs::detail {

// Where `cvs login` keeps pserver passwords for us: $XDG_CONFIG_HOME/vantrel/cvs/passfile
// (falling back to ~/.config), apart from the user's own ~/.cvspass.
std::string DefaultPassFile();

// Creates the file's folder (0700) and the file itself (0600) when missing, and tightens the
// modes of existing ones, so the scrambled passwords cvs writes are never readable by others.
void PreparePassFile(const std::string& path);

} // namespace vantrel::cvs::detail
