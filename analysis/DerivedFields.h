// Fields derived cell by cell from the loaded temperature and salinity: densities,
// temperatures, stratification, sound speed and the depths of the mixed layer and of the
// strongest stratification, written into a field slot so that every drawing and tool works
// on them. The "Derive" dialog and the "derive" script command share this.
#pragma once

#include "core/Messages.h"
#include "core/Workspace.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

enum class DerivedQuantity { Density, Sigma0, Theta, Ct, N2, SoundSpeed, Mld, MaxN2Depth };

struct DerivedQuantityInfo {
    DerivedQuantity quantity;
    const char* key;       // script argument, lower case
    const char* fieldName; // name and unit the slot gets
    bool surface;          // one value per cell, repeated in every layer
};
const std::array<DerivedQuantityInfo, 8>& derivedQuantities();
const DerivedQuantityInfo& derivedQuantityInfo(DerivedQuantity q);
// The quantity of a script argument, without regard to case.
std::optional<DerivedQuantity> derivedQuantityOfKey(std::string_view key);

// The σ0 step below the surface value that ends the mixed layer, kg/m³; a setting.
inline constexpr const char* MixedLayerThresholdSetting = "MixedLayerThreshold";
inline constexpr double DefaultMixedLayerThreshold = 0.03;
double mixedLayerThreshold(const Settings& s);

// What the temperature and salinity slots hold, read from their names: a gridded file may
// bring potential or conservative temperature and absolute salinity.
enum class TemperatureKind { InSitu, Potential, Conservative };
enum class SalinityKind { Practical, Absolute };
TemperatureKind temperatureKindOfName(std::string_view name);
SalinityKind salinityKindOfName(std::string_view name);

// The slots that hold temperature and salinity (0: none), found by name among the three
// 3D slots that hold data.
struct DeriveSources {
    int temperature = 0;
    int salinity = 0;
};
DeriveSources deriveSources(const Model& m);
// The message naming what is missing, or nothing when both are loaded.
std::optional<std::string> deriveRefusal(const DeriveSources& s);

// The depth (m) where σ0 first exceeds the first (surface) value by `threshold`, linearly
// between the two samples that bracket it; the bottom depth when it never does. Samples
// are (depth, σ0) from the surface down; missing ones are left out by the caller.
double mixedLayerDepth(const std::vector<double>& depths, const std::vector<double>& sigma0,
                       double threshold, double bottom);

struct DerivedField {
    Field3D values;
    std::size_t outOfRange = 0; // samples outside the equation's range, left empty
};
// Computes the quantity over the whole region. Empty cells hold MissingValue. The values
// are laid into `storage`'s memory when it is large enough.
DerivedField deriveValues(const Workspace& ws, const DeriveSources& src, DerivedQuantity q,
                          double threshold, Progress* progress = nullptr, Field3D storage = {});

// Derives the quantity into slot (201, 202 or 203), names it and resets the palette
// ranges. False, with the refusal shown, when temperature or salinity is missing; samples
// outside the equation's range are counted in one warning.
bool deriveField(Workspace& ws, DerivedQuantity q, int slot, Messages& msg,
                 Progress* progress = nullptr);

} // namespace quorlen
