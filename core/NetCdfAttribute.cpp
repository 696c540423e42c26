// Text attributes of netCDF files.
#include "core/NetCdfAttribute.h"

#include <netcdf.h>

namespace quorlen {

std::optional<std::string> netCdfTextAttribute(int nc, int var, const char* name) {
    nc_type type;
    std::size_t len = 0;
    if (nc_inq_att(nc, var, name, &type, &len) != NC_NOERR) return {};
    // A netCDF-4 string attribute is taken only when it holds exactly one string; arrays of
    // strings give nothing. The library allocates the value, and nc_free_string releases it.
    if (type == NC_STRING && len == 1) {
        char* value = nullptr;
        if (nc_get_att_string(nc, var, name, &value) != NC_NOERR) return {};
        std::string s = value ? value : "";
        nc_free_string(1, &value);
        return s;
    }
    if (type != NC_CHAR) return {};
    std::string s(len, '\0');
    if (len > 0 && nc_get_att_text(nc, var, name, s.data()) != NC_NOERR) return {};
    // Character attributes may carry NUL padding, e.g. "m\0\0" comes back as "m".
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

} // namespace quorlen
