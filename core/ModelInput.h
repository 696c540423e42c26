// Initial temperature and salinity for the Orvane ocean model, in the model form of the
// text field file.
#pragma once

#include "core/Workspace.h"

#include <string>

namespace quorlen {

// Throws FileError and keeps any previous file on failure.
void writeModelInput(const Workspace& ws, const std::string& path);

} // namespace quorlen
