// Field files: the text form (".fld", read and written) and the binary model form
// (".ufld", read).
#pragma once

#include "core/Messages.h"
#include "core/Workspace.h"

#include <string>

namespace quorlen {

// Replaces the region and fields with the file's content (text form when the extension is
// ".fld" in any case, netCDF-CF for ".nc", binary otherwise) and sets FieldFileName. Problems the
// user is told about and reading goes on from are reported through `msg`; a failure that stops the
// load throws FileError and leaves the workspace as it was, previous region and fields included.
// Keeps the display settings, field and layer when ws.BatchDrawing is set. `step` picks the
// time step (from 0) of a netCDF file holding several.
void readFields(Workspace& ws, const std::string& path, Messages& msg, Progress& progress,
                std::size_t step = 0);

// The two halves of readFields for callers that must know the file is good before they give
// up what shows the present fields (their windows): readFieldModel reads the file into a
// model of its own and throws FileError without touching `ws`; takeFields puts it in place.
Model readFieldModel(const Workspace& ws, const std::string& path, Messages& msg,
                     Progress& progress, std::size_t step = 0);
void takeFields(Workspace& ws, Model fields, const std::string& path);

// The two names of the text form together may take this many characters: the reader keeps
// 255 characters of the header line after its numbers, apostrophes and blanks included.
inline constexpr std::size_t MaxFieldNamesLength = 246;

// Writes the ordinary text form; throws FileError and keeps any previous file on failure.
// Names longer than the reader keeps are cut, with a warning through `msg` when given.
void writeFields(const Workspace& ws, const std::string& path, double stamp,
                 const std::string& name1, const std::string& name2, Messages* msg = nullptr);

} // namespace quorlen
