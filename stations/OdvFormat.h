// The vocabulary of Ocean Data View's generic spreadsheet as this program reads and writes
// it: the column titles of the station metadata, the titles under which the twelve
// parameters are written, and how the ODV generic quality flags meet the station flags.
#pragma once

#include "stations/Parameters.h"

#include <array>
#include <string_view>

namespace quorlen {

inline constexpr std::string_view OdvCruise = "Cruise";
inline constexpr std::string_view OdvStation = "Station";
inline constexpr std::string_view OdvType = "Type";
inline constexpr std::string_view OdvDateUs = "mon/day/yr";
inline constexpr std::string_view OdvIsoDate = "yyyy-mm-ddThh:mm:ss.sss";
inline constexpr std::string_view OdvTime = "hh:mm";
inline constexpr std::string_view OdvLongitude = "Longitude [degrees_east]";
inline constexpr std::string_view OdvLatitude = "Latitude [degrees_north]";
inline constexpr std::string_view OdvBotDepth = "Bot. Depth [m]";
inline constexpr std::string_view OdvDepth = "Depth [m]";
// The station's database number, written last so that ODV takes it as one more variable.
inline constexpr std::string_view OdvDatabase = "server_id";

// Titles of the parameter columns written, in parameter order; each is also read.
inline constexpr std::array<std::string_view, nParams> OdvParamTitle = {"Temperature [degC]",
                                                                        "Salinity [psu]",
                                                                        "Oxygen [ml/l]",
                                                                        "Phosphate [umol/l]",
                                                                        "Total Phosphorus [umol/l]",
                                                                        "Silicate [umol/l]",
                                                                        "Nitrate [umol/l]",
                                                                        "Nitrite [umol/l]",
                                                                        "Nitrate+Nitrite [umol/l]",
                                                                        "Ammonium [umol/l]",
                                                                        "Total Nitrogen [umol/l]",
                                                                        "Chlorophyll a [ug/l]"};

// ODV generic quality flags.
inline constexpr int OdvGood = 0, OdvUnknown = 1, OdvQuestionable = 4, OdvBad = 8;

// The ODV generic flag of a present value's station flag: questionable stays questionable,
// "data will be changed" is not yet assessed, values at a method limit or beyond a detection
// limit are questionable, and the rest (modified, interpolated, calculated) are good.
inline int odvFlagOfStation(int flag) {
    switch (flag) {
    case 2:
        return OdvUnknown;
    case 5:
    case 6:
    case 7:
    case 9:
        return OdvQuestionable;
    default:
        return OdvGood;
    }
}

// Whether the ODV generic flag gives back the station flag exactly (1 and 9 only).
inline bool odvKeepsFlag(int flag) {
    return flag == 1 || flag == 9;
}

} // namespace quorlen
