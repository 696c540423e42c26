// The version number comes from the build, so that a release changes it in one place.
#include "core/Version.h"

namespace quorlen {

const char* versionNumber() {
    return QUORLEN_VERSION;
}

} // namespace quorlen
