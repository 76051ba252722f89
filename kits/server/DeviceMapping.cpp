#include "kits/server/DeviceMapping.h"

#include <algorithm>
#include <cmath>

DeviceMapping::DeviceMapping(float scale) : fScale(std::isfinite(scale) && scale > 0 ? scale : 1) {}

int32 DeviceMapping::Edge(int32 logical) const
{
    return int32(std::lround(double(logical) * double(fScale)));
}

int32 DeviceMapping::ToLogical(int32 device) const
{
    // A first guess from the division, then the rounding of Edge settles which pixel the
    // device pixel falls in.
    int32 logical = int32(std::floor((double(device) + 0.5) / double(fScale)));
    while (Edge(logical) > device)
        logical--;
    while (Edge(logical + 1) <= device)
        logical++;
    return logical;
}

int32 DeviceMapping::Thickness(int32 penSize) const
{
    return std::max(1, Size(std::max(1, penSize)));
}

int32 DeviceMapping::Size(int32 logical) const
{
    return int32(std::lround(double(logical) * double(fScale)));
}
