// A small Argo multi-profile file written through the netCDF library, for the readers'
// and the script's tests.
#pragma once

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <netcdf.h>
#include <string>
#include <vector>

namespace quorlen::test {

// Profile 1 is delayed-mode (adjusted values differ from the raw ones), profile 2 real time,
// profile 3 has a position flagged bad, profile 4 is adjusted in real time. Leave out `skip` to
// make a damaged file.
inline void writeArgoFile(const std::string& path, const std::string& skip = {}) {
    constexpr double F = 99999; // Argo's fill value
    constexpr int nProf = 4, nLevels = 3;
    int nc = -1, prof = -1, lev = -1, s8 = -1;
    ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER, &nc), NC_NOERR);
    nc_def_dim(nc, "N_PROF", nProf, &prof);
    nc_def_dim(nc, "N_LEVELS", nLevels, &lev);
    nc_def_dim(nc, "STRING8", 8, &s8);
    std::map<std::string, int> id;
    auto def = [&](const std::string& name, nc_type type, std::vector<int> dims) {
        if (name == skip) return;
        nc_def_var(nc, name.c_str(), type, int(dims.size()), dims.data(), &id[name]);
        if (type != NC_CHAR) {
            const double fill = name == "JULD" ? 999999 : F;
            nc_put_att_double(nc, id[name], "_FillValue", type, 1, &fill);
        }
    };
    def("PLATFORM_NUMBER", NC_CHAR, {prof, s8});
    def("CYCLE_NUMBER", NC_INT, {prof});
    def("DATA_MODE", NC_CHAR, {prof});
    def("JULD", NC_DOUBLE, {prof});
    def("LATITUDE", NC_DOUBLE, {prof});
    def("LONGITUDE", NC_DOUBLE, {prof});
    def("POSITION_QC", NC_CHAR, {prof});
    for (std::string v : {"PRES", "TEMP", "PSAL"}) {
        def(v, NC_FLOAT, {prof, lev});
        def(v + "_QC", NC_CHAR, {prof, lev});
        def(v + "_ADJUSTED", NC_FLOAT, {prof, lev});
        def(v + "_ADJUSTED_QC", NC_CHAR, {prof, lev});
    }
    nc_enddef(nc);
    auto put = [&](const std::string& name, std::vector<double> v) {
        if (name != skip) nc_put_var_double(nc, id[name], v.data());
    };
    auto text = [&](const std::string& name, std::string t) {
        std::erase(t, '|');
        if (name != skip) nc_put_var_text(nc, id[name], t.data());
    };
    // "|" parts the profiles of a character array for the reader of this test; it is dropped.
    text("PLATFORM_NUMBER", "4903224 |4903224 |3901602 |3901602 ");
    put("CYCLE_NUMBER", {12, 13, 7, 8});
    text("DATA_MODE", "DRRA");
    put("JULD", {25658.85854166667, 25659.5, 25660, 25661});
    put("LATITUDE", {-40, 10, 20, 20});
    put("LONGITUDE", {300, -30, 10, 10});
    text("POSITION_QC", "1141");
    // Profile 1: level 2's pressure is bad; level 3 is filled.
    put("PRES", {11, 21, 31, /**/ 5, 15, F, /**/ 1, 2, 3, /**/ 1, 2, 3});
    text("PRES_QC", "111|111|111|111");
    put("PRES_ADJUSTED", {10, 20, F, /**/ F, F, F, /**/ 1, 2, 3, /**/ 1, F, F});
    text("PRES_ADJUSTED_QC", "14 |   |111|1  ");
    put("TEMP", {9, 9, 9, /**/ 12.5, 12, F, /**/ 1, 1, 1, /**/ 1, 1, 1});
    text("TEMP_QC", "111|13 |111|111");
    put("TEMP_ADJUSTED", {8.5, 8, F, /**/ F, F, F, /**/ 1, 1, 1, /**/ 1.5, F, F});
    text("TEMP_ADJUSTED_QC", "31 |   |111|1  ");
    put("PSAL", {30, 30, 30, /**/ 35, 35.5, F, /**/ 1, 1, 1, /**/ 1, 1, 1});
    text("PSAL_QC", "111|45 |111|111");
    put("PSAL_ADJUSTED", {34.5, 34.6, F, /**/ F, F, F, /**/ 1, 1, 1, /**/ F, F, F});
    text("PSAL_ADJUSTED_QC", "51 |   |111|   ");
    nc_close(nc);
}

} // namespace quorlen::test
