/*
 * Pulls lines until one is an entry, then cuts it into views without copying.
 */
#include "core/lists/sfvlist.h"

bool SfvList::Next(SfvEntry& entry)
{
    std::string_view line;
    while (lines_.Next(line)) {
        if (line.empty() || line[0] == ';')
            continue;
        line = line.substr(0, line.find_last_not_of(" \t") + 1);
        if (line.size() <= 8) {
            entry.Name = {};
            entry.Crc = line;
        } else {
            // "a.txt 1234ABCD" is 14 long: 5 for the name, 8 for the CRC.
            entry.Name = line.substr(0, line.size() - 9);
            entry.Crc = line.substr(line.size() - 8);
        }
        return true;
    }
    return false;
}
