/*
 * Splits the list at semicolons and rejoins the kept entries in order, without empty ones.
 */
#include "kits/kernel/BusAddress.h"

std::string bus_address_without_autolaunch(const std::string& address)
{
    std::string result;
    size_t start = 0;
    // An address "a;" takes a second pass at start 2, finds an empty entry and ends.
    while (start <= address.size()) {
        size_t end = address.find(';', start);
        if (end == std::string::npos)
            end = address.size();
        const std::string entry = address.substr(start, end - start);
        if (!entry.empty() && entry.compare(0, 11, "autolaunch:") != 0) {
            if (!result.empty())
                result += ';';
            result += entry;
        }
        start = end + 1;
    }
    return result;
}
