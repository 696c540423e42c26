// The thermodynamic equation of seawater, TEOS-10, in the few forms the station readers
// need: depth from pressure, and in-situ density of a sample given as practical salinity,
// in-situ temperature and pressure. Plain functions of numbers, no toolkit.
#pragma once

namespace quorlen::teos10 {

// Depth in metres (positive down) of pressure p in dbar at latitude lat in degrees: the
// inverse of the hydrostatic balance in a standard ocean (SA = 35.16504 g/kg, CT = 0 °C)
// with zero dynamic height, as TEOS-10's z from p.
double depthFromPressure(double p_dbar, double lat_deg);

// Absolute salinity (g/kg) from practical salinity without the regional anomaly: the
// reference-composition salinity. Station files carry no position-dependent anomaly, and
// densities derived here differ from the anomaly-corrected ones by less than 0.01 kg/m³.
double absoluteSalinity(double sp);

// Potential temperature (°C, reference pressure 0 dbar) of in-situ temperature t (ITS-90)
// at pressure p of seawater of absolute salinity sa.
double potentialTemperature(double sa, double t, double p_dbar);

// Conservative temperature (°C) from potential temperature, and from in-situ temperature.
double conservativeFromPotential(double sa, double pt);
double conservativeTemperature(double sa, double t, double p_dbar);

// Specific volume (m³/kg) and density (kg/m³) through the 75-term polynomial in absolute
// salinity, conservative temperature and pressure.
double specificVolume(double sa, double ct, double p_dbar);
double density(double sa, double ct, double p_dbar);

// In-situ density (kg/m³) of a sample of practical salinity sp, in-situ temperature t
// (ITS-90) at pressure p.
double insituDensity(double sp, double t, double p_dbar);

// ITS-90 temperature of an IPTS-68 reading, as older instruments still write them.
double t90FromT68(double t68);

} // namespace quorlen::teos10
