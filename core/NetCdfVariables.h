// What the netCDF writer and reader agree on: the variable of each field slot with its CF
// names and units, the names of the grid variables and of the program's own attributes,
// and a checked call into the netCDF library.
#pragma once

#include "core/FileError.h"
#include "core/Model.h"

#include <netcdf.h>
#include <string>

namespace quorlen::netcdf {

// The part of a slot one variable holds.
enum class Part { Value, XComponent, YComponent, Column, Eastward, Northward };

struct SlotVariable {
    int field;
    const char* name;         // variable name
    const char* standardName; // empty: none exists
    const char* units;        // empty: unknown
    Part part;
    bool threeD;
};

// In the order written. Velocity (204) is kept as its two components (cm/s) and the model's
// own scalar column; wind (209) as the eastward and northward wind its encoded direction
// (where it blows from, in degrees) and speed (m/s) stand for.
inline constexpr SlotVariable SlotVariables[] = {
    {202, "temperature", "sea_water_temperature", "degC", Part::Value, true},
    {201, "salinity", "sea_water_practical_salinity", "1", Part::Value, true},
    {203, "substance", "", "", Part::Value, true},
    {204, "u", "sea_water_x_velocity", "cm s-1", Part::XComponent, true},
    {204, "v", "sea_water_y_velocity", "cm s-1", Part::YComponent, true},
    {204, "velocity", "", "cm s-1", Part::Column, true},
    {205, "level", "sea_surface_height_above_geoid", "m", Part::Value, false},
    {206, "sea_floor_depth", "sea_floor_depth_below_sea_surface", "m", Part::Value, false},
    {207, "air_pressure", "air_pressure_at_mean_sea_level", "hPa", Part::Value, false},
    {208, "air_temperature", "air_temperature", "degC", Part::Value, false},
    {209, "eastward_wind", "eastward_wind", "m s-1", Part::Eastward, false},
    {209, "northward_wind", "northward_wind", "m s-1", Part::Northward, false},
};

// What other tools call a slot's quantity when they hold a kindred one: read into the slot
// when the slot's own standard name is absent, in this order. `fieldName` names the field
// when it differs from the slot's quantity (empty: the variable's long name).
struct ForeignVariable {
    int field;
    Part part;
    const char* standardName;
    const char* fieldName;
};
inline constexpr ForeignVariable ForeignVariables[] = {
    {202, Part::Value, "sea_water_potential_temperature", "Potential temperature"},
    {202, Part::Value, "sea_water_conservative_temperature", "Conservative temperature"},
    {201, Part::Value, "sea_water_salinity", ""},
    {201, Part::Value, "sea_water_absolute_salinity", "Absolute salinity"},
    {204, Part::XComponent, "eastward_sea_water_velocity", "Velocity"},
    {204, Part::YComponent, "northward_sea_water_velocity", "Velocity"},
    {205, Part::Value, "sea_surface_height_above_sea_level", ""},
    {205, Part::Value, "sea_surface_height", ""},
    {205, Part::Value, "sea_surface_elevation", ""},
};

// Where a gridded file that is not a region grid goes instead, for the messages.
inline constexpr const char* RegridHint =
    "; lay it onto a region with \"File > Import gridded field\u2026\" (script command regrid)";

// The long name of a component variable is the field's name with this after it.
inline const char* partSuffix(Part p) {
    switch (p) {
    case Part::XComponent:
        return " (x component)";
    case Part::YComponent:
        return " (y component)";
    case Part::Column:
        return " (model column)";
    case Part::Eastward:
        return " (eastward)";
    case Part::Northward:
        return " (northward)";
    case Part::Value:
        break;
    }
    return "";
}

// The model's array a variable's values live in: a 3D array, or a 2D one; neither for the
// sea depth and the wind, which take their own conversions.
struct SlotArrays {
    Field3D* a3 = nullptr;
    Field2D* a2 = nullptr;
};
inline SlotArrays slotArrays(Model& m, const SlotVariable& s) {
    switch (s.field) {
    case fSalinity:
        return {&m.Salinity, nullptr};
    case fTemperature:
        return {&m.Temperature, nullptr};
    case fSubstance:
        return {&m.Substance, nullptr};
    case fVelocity:
        return {s.part == Part::XComponent   ? &m.UVel
                : s.part == Part::YComponent ? &m.VVel
                                             : &m.Velocity,
                nullptr};
    case fLevel:
        return {nullptr, &m.Level};
    case fAirPressure:
        return {nullptr, &m.AirPressure};
    case fAirTemperature:
        return {nullptr, &m.AirTemperature};
    default:
        return {};
    }
}

struct ConstSlotArrays {
    const Field3D* a3 = nullptr;
    const Field2D* a2 = nullptr;
};
inline ConstSlotArrays slotArrays(const Model& m, const SlotVariable& s) {
    const SlotArrays a = slotArrays(const_cast<Model&>(m), s); // only read through
    return {a.a3, a.a2};
}

inline constexpr float FillValue = NC_FILL_FLOAT;

// The grid as this program defines it, beyond what CF can say: kept as global attributes
// so that a file written here reads back to the same region.
inline constexpr const char* AttFirstColumn = "quorlen_first_column";
inline constexpr const char* AttFirstRow = "quorlen_first_row";
inline constexpr const char* AttCellSize = "quorlen_cell_size";
inline constexpr const char* AttLatOrigin = "quorlen_latitude_origin";
inline constexpr const char* AttLonOrigin = "quorlen_longitude_origin";
inline constexpr const char* AttXOffset = "quorlen_x_offset";
inline constexpr const char* AttYOffset = "quorlen_y_offset";
inline constexpr const char* AttProjected = "quorlen_projected";
inline constexpr const char* AttHasOffsets = "quorlen_has_offsets";
inline constexpr const char* AttMinDel = "quorlen_min_layer_thickness";
inline constexpr const char* AttTimeStamp = "quorlen_time_stamp";

// Throws FileError naming the path and what was being done when a call fails.
inline void check(int status, const std::string& path, const std::string& doing) {
    if (status != NC_NOERR) throw FileError(path, 0, doing + ": " + nc_strerror(status));
}

} // namespace quorlen::netcdf
