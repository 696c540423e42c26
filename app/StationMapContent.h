// What the station map shows, without widgets: the drawing choice and its hint, the layer
// items and their depth ranges, the stations to mark with their database colours, the data
// density, the pointer's position text and the request fields' degree-and-minute texts.
#pragma once

#include "display/StationMap.h"
#include "stations/Servers.h"
#include "stations/StationBrowser.h"

#include <optional>
#include <string>
#include <vector>

namespace quorlen {

struct Workspace;

// iDrawWork: what is drawn over the land.
inline constexpr int DrawNothing = -99;
inline constexpr int DrawAllStations = 12;
inline constexpr int DrawDensity = 13;

inline constexpr const char* DensityHint =
    "Gray 1,Yellow 2,Green 3-5,Red 6-10,DarkRed 11-15,Brown >15,Black-fixed point";

// "   0.0 - Bottom", then one item per layer ("0.0 - 5.0 m", ..., "50.0 - Bottom").
std::vector<std::string> layerItemCaptions(const Model& m);
// Depths from and to of a layer item (0: all depths).
std::pair<double, double> layerDepthRange(const Model& m, int layerItem);
// The hint of a stations drawing (nVar 0..11 with the layer item's caption, or 12).
std::string stationsHint(int nVar, const std::string& layerCaption);

// Markers of the stations whose position lies in the page's latitude and longitude box,
// in their databases' colours.
std::vector<MapMarker> stationMarkers(const Workspace& ws, const TMapPage& page,
                                      const std::vector<MapStation>& stations,
                                      const AccountsLogic& accounts);
// DataDensity of the region from the stations: count per cell, at most 99.
void countDataDensity(Workspace& ws, const std::vector<MapStation>& stations);

// "54°30.00'N 12°15.00'E " of a position.
std::string pointerPositionText(double lat, double lon);
// The text a request field holds for an angle: degrees, minutes with two decimals and the
// hemisphere ("54°30.00'N", "09°30.00'W").
std::string requestFieldText(double angle, bool latitude);
// The angle in degrees of a request field's text: what the field shows, or a signed
// degrees-and-minutes number ("-0930.00"); none when it is not an angle or its minutes are
// 60 or more.
std::optional<double> requestFieldAngle(const std::string& text);

} // namespace quorlen
