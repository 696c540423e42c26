// Saving a child's picture as Encapsulated PostScript: its draw works run again while an
// output is open, so that every primitive also writes its PostScript.
#pragma once

#include <string>

namespace quorlen {

struct EpsPageRequest;
class FieldView;

// Opens the output (prolog written), runs the view's last drawing again (its own field and
// layer) and closes the output.
// The header is the field file's path, the footer the window caption, unless the page
// parameters say otherwise. Throws FileError; a failed save leaves no file behind and an
// earlier file with that name as it was.
void SaveAsPostscript(FieldView& v, const std::string& FileName);

// The parts of a run's page set-up that come from the view beyond its page: the field's
// palette for the legend, and the length of a grid cell and the vector scale of currents
// for the velocity scale bar.
void completeEpsPage(const FieldView& v, EpsPageRequest& page);

} // namespace quorlen
