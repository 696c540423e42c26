// Current vectors and wind barbs of a child drawing, drawn on the grid plane, and the
// compass direction of a vector that the status bar also shows.
#pragma once

namespace quorlen {

class FieldView;

// Degrees clockwise from the direction of growing rows: 0 up, 90 along growing columns.
double compassDirection(double u, double v);

// Arrows of the currents at every step-th column and row of the page, from the face
// components averaged to the cell centres where the neighbour is water.
void DrawVelocity(FieldView& v);
// Barbs of the wind at every step-th column and row: a shaft into the wind's direction and
// one stroke per 5 m/s.
void DrawWind(FieldView& v);

} // namespace quorlen
