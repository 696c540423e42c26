// The twelve hydrochemical parameters, the quality codes and the 32 columns of the station
// table: the fixed vocabulary every part of the station subsystem indexes by number.
#pragma once

#include <array>
#include <string_view>

namespace quorlen {

inline constexpr int nParams = 12;
// Database numbers (server_id) are kept below this bound so that a bad file or answer
// cannot make a table indexed by them grow without limit.
inline constexpr int MaxServerId = 65535;
inline constexpr int nHydroChemColumns = 32;
// Position of parameter p's value column; its flag column follows it.
inline constexpr int valueColumn(int p) {
    return 8 + 2 * p;
}
inline constexpr int flagColumn(int p) {
    return 9 + 2 * p;
}

inline constexpr std::array<std::string_view, nParams> ParamCode = {
    "TEMP", "SALIN", "TOTOXY", "PO4P", "TOTP", "SIO4",
    "NO3N", "NO2N",  "NO23N",  "NH4N", "TOTN", "CHL"};
inline constexpr std::array<std::string_view, nParams> ParamShort = {
    "T", "S", "O2", "PO4", "TotP", "Sio4", "NO3", "NO2", "NO23", "NH4", "TotN", "Chl"};
inline constexpr std::array<std::string_view, nParams> ParamLong = {
    "Temperature", "Salinity", "Oxygen",          "Phosphate", "Total Phosphorus", "Silicate",
    "Nitrate",     "Nitrite",  "Nitrate+Nitrite", "Ammonium",  "Total Nitrogen",   "Chlorophyll"};
// Units in UTF-8: U+02DA ring above before "C", U+00B5 micro sign.
inline constexpr std::array<std::string_view, nParams> ParamUnit = {"\u02DA"
                                                                    "C",
                                                                    "PSU",
                                                                    "ml/l",
                                                                    "\u00B5mol/l",
                                                                    "\u00B5mol/l",
                                                                    "\u00B5mol/l",
                                                                    "\u00B5mol/l",
                                                                    "\u00B5mol/l",
                                                                    "\u00B5mol/l",
                                                                    "\u00B5mol/l",
                                                                    "\u00B5mol/l",
                                                                    "\u00B5g/l"};

// Column names of HydroChem in their order, and the type word each one is rendered with
// when rows of a station file are written as text lines.
inline constexpr std::array<std::string_view, nHydroChemColumns> HydroChemColumn = {
    "server_id", "id",     "Latitude", "Longitude", "ObsDate", "ObsTime", "Ship", "ObsDep",
    "TEMP",      "qTEMP",  "SALIN",    "qSALIN",    "TOTOXY",  "qTOTOXY", "PO4P", "qPO4P",
    "TOTP",      "qTOTP",  "SIO4",     "qSIO4",     "NO3N",    "qNO3N",   "NO2N", "qNO2N",
    "NO23N",     "qNO23N", "NH4N",     "qNH4N",     "TOTN",    "qTOTN",   "CHL",  "qCHL"};
inline constexpr std::array<std::string_view, nHydroChemColumns> HydroChemTypeWord = {
    "integer", "varchar", "float", "float",   "timestamp", "varchar(8)", "varchar(25)", "float",
    "float",   "integer", "float", "integer", "float",     "integer",    "float",       "integer",
    "float",   "integer", "float", "integer", "float",     "integer",    "float",       "integer",
    "float",   "integer", "float", "integer", "float",     "integer",    "float",       "integer"};

// Explanations of the quality flags 0..9; a value is present exactly when its flag is > 0.
inline constexpr std::array<std::string_view, 10> QualityCodeText = {"Missing data",
                                                                     "Good data",
                                                                     "Data will be changed",
                                                                     "Modified data",
                                                                     "Manually interpolated data",
                                                                     "Under method limitation",
                                                                     ">",
                                                                     "<",
                                                                     "Calculated",
                                                                     "Questionable"};

} // namespace quorlen
