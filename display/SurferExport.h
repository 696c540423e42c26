// The values of a child's page for Surfer: an ASCII grid (".grd", "DSAA") with the cells
// without value set to twice the range top, a blanking file (".bln") with one square per
// such cell, and a list of longitude, latitude and value (".csv").
#pragma once

#include <string>

namespace quorlen {

class FieldView;

// The names of the three files written for the chosen list name: list, blanking, grid.
struct SurferFiles {
    std::string csv, bln, grd;
};
SurferFiles surferFilesOf(const std::string& listFileName);

// Writes the three files of the view's current page. Nothing replaces an existing file
// until all three are complete; throws FileError (or ProjectionError) on failure.
void SaveSurfer(const FieldView& v, const std::string& listFileName);

} // namespace quorlen
