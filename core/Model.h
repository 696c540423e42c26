// The region model: grid, layers, depths and the field slots of one sea region, with the
// operations that set it up, look values up and release it. Owned by a Workspace.
#pragma once

#include "core/Arrays.h"

#include <array>
#include <optional>
#include <string>

namespace quorlen {

enum FieldId : int {
    fSalinity = 201,
    fTemperature = 202,
    fSubstance = 203,
    fVelocity = 204,
    fLevel = 205,
    fDepth = 206,
    fAirPressure = 207,
    fAirTemperature = 208,
    fWind = 209,
    fRiverPoints = 210,
};
inline constexpr int FirstField = 201;
inline constexpr int LastField = 209;
inline constexpr int MaxLayers = 999;
inline constexpr float MissingValue = -999.9f; // cells the interpolation could not fill

// A stored number is a value only inside (-500, 2e35).
inline bool isValue(double v) {
    return v > -500.0 && v < 2e35;
}

const char* defaultFieldName(int field);

struct Model {
    // Region grid
    int iBegin = 1, iEnd = 0, jBegin = 1, jEnd = 0;
    int nLayers = 0;
    double CellSize = 0, LatOrigin = 0, LonOrigin = 0, XOffset = 0, YOffset = 0;
    bool Projected = false, HasOffsets = false;
    std::array<float, MaxLayers + 1> LayerDepth{}; // [k] = lower boundary of layer k
    double minDel = 0.1;

    Field2D Depth;
    iField2D LayerCount;
    Field3D Thickness;
    iField2D DataDensity;
    std::shared_ptr<const LayerLayout> layout;

    // Field slots
    Field3D Salinity, Temperature, Substance;
    Field3D UVel, VVel, Velocity; // model results only
    Field2D Level;
    Field2D AirPressure, AirTemperature, Wind; // model results only
    std::array<std::string, 9> FieldNames;     // index id - 201; empty = absent

    double TimeStamp = 0;
    int CurField = fDepth;
    int CurLayer = 1;
    bool RegionLoaded = false;
    bool isModelResult = false;
    bool SubstancePresent = false;

    std::string& fieldName(int field) { return FieldNames[std::size_t(field - FirstField)]; }
    const std::string& fieldName(int field) const {
        return FieldNames[std::size_t(field - FirstField)];
    }
    void setDefaultFieldNames();

    // The 3D array behind a field id (201..204 by its scalar column), or null.
    Field3D* field3D(int field);
    const Field3D* field3D(int field) const;

    bool usedCell(int i, int j) const {
        return i >= iBegin && i <= iEnd && j >= jBegin && j <= jEnd;
    }
    bool holdsData(int field) const; // presence marker of 201..203 below 2e35

    // Set-up after a file has given the grid and Depth: LayerCount, Thickness and the
    // field arrays (the model-result arrays when isModelResult). Values start at 0.
    void allocateDepth();
    void countLayers();
    void computeThickness();
    void setupRegion();

    // Value of field f in cell (i, j), layer k (0 = the cell's bottom layer).
    std::optional<double> cellValue(int f, int i, int j, int k) const;
    int LayerOfDepth(double z, int lo, int hi) const;
    std::string timeStampText() const;

    // The choice the Fields and Layers menus make after a load: the first named field (the
    // last slot when none is named) and the surface layer.
    void selectDefaults();

    // When RegionLoaded: releases every array but Depth; then RegionLoaded := false.
    void release();
    // Releases every array but Depth whatever RegionLoaded says: a load that fails halfway
    // leaves no half-built arrays behind.
    void releaseArrays();
};

} // namespace quorlen
