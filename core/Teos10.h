// The thermodynamic equation of seawater, TEOS-10, in the forms the station readers and the
// derived fields need: depth and pressure, temperatures, densities, stratification and sound
// speed of samples given as salinity, temperature and pressure. Plain functions of numbers,
// no toolkit.
#pragma once

namespace quorlen::teos10 {

// Depth in metres (positive down) of pressure p in dbar at latitude lat in degrees: the
// inverse of the hydrostatic balance in a standard ocean (SA = 35.16504 g/kg, CT = 0 °C)
// with zero dynamic height, as TEOS-10's z from p.
double depthFromPressure(double p_dbar, double lat_deg);
// Its inverse: pressure in dbar at depth z in metres (positive down).
double pressureFromDepth(double depth_m, double lat_deg);
// Gravity (m/s²) at latitude lat and pressure p, growing with depth.
double gravity(double lat_deg, double p_dbar);

// Absolute salinity (g/kg) from practical salinity without the regional anomaly: the
// reference-composition salinity. Station files carry no position-dependent anomaly; leaving
// it out changes densities by at most about 0.02 kg/m³ in the open ocean and 0.07 kg/m³ in
// the Baltic, far below what the conversions that use them need.
double absoluteSalinity(double sp);

// Potential temperature (°C, reference pressure 0 dbar) of in-situ temperature t (ITS-90)
// at pressure p of seawater of absolute salinity sa.
double potentialTemperature(double sa, double t, double p_dbar);

// Conservative temperature (°C) from potential temperature, and from in-situ temperature.
double conservativeFromPotential(double sa, double pt);
double conservativeTemperature(double sa, double t, double p_dbar);
// Potential temperature (°C) of conservative temperature ct, the inverse of the above.
double potentialFromConservative(double sa, double ct);

// Specific volume (m³/kg) and density (kg/m³) through the 75-term polynomial in absolute
// salinity, conservative temperature and pressure.
double specificVolume(double sa, double ct, double p_dbar);
double density(double sa, double ct, double p_dbar);

// Specific volume and its slopes in absolute salinity (per g/kg), conservative temperature
// (per K) and pressure (per dbar).
struct VolumeGradient {
    double v, dSA, dCT, dP;
};
VolumeGradient specificVolumeGradient(double sa, double ct, double p_dbar);

// Potential density anomaly σ0 (kg/m³): density at the surface pressure minus 1000.
double potentialDensityAnomaly(double sa, double ct);

// Speed of sound (m/s).
double soundSpeed(double sa, double ct, double p_dbar);

// Square of the buoyancy frequency (1/s²) between two samples of a water column, the upper
// one first: the stability of the water at their middle pressure, with gravity averaged
// over the two.
struct WaterSample {
    double sa, ct, p;
};
double buoyancyFrequency2(const WaterSample& upper, const WaterSample& lower, double lat_deg);
// The same with the gravity at each sample given.
double buoyancyFrequency2(const WaterSample& upper, const WaterSample& lower, double gUpper,
                          double gLower);

// In-situ density (kg/m³) of a sample of practical salinity sp, in-situ temperature t
// (ITS-90) at pressure p.
double insituDensity(double sp, double t, double p_dbar);

// ITS-90 temperature of an IPTS-68 reading, as older instruments still write them.
double t90FromT68(double t68);

} // namespace quorlen::teos10
