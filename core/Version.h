// The one version number of this build, as both programs, the package and the files they
// write give it.
#pragma once

namespace quorlen {

// "5.0.0": major, minor and patch of the project.
const char* versionNumber();

} // namespace quorlen
