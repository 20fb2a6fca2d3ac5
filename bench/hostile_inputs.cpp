// Writes the crafted PAR2 sets bench/hostile times quorvin-check on, into
// the folder given: nested4.par2 and nested16.par2 (descriptions nested in
// descriptions, 4 and 16 MiB, a new group of them every 64 KiB) with the
// files their main packet names, and hugeslice.par2 (a slice size of 2^62)
// with its file "small.bin", damaged.
#include "hostilepar2.h"

#include <fstream>
#include <iostream>
#include <string>

namespace {

void write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: quorvin_hostile_inputs FOLDER\n";
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    Par2Builder set(64);
    set.AddFile("named.bin", std::string(100, 'n'));
    write(folder + "named.bin", std::string(100, 'n'));
    // About 540 packets deep: a group fills 64 KiB.
    for (const int mib : {4, 16})
        write(folder + "nested" + std::to_string(mib) + ".par2",
            hostilepar2::Nested(set, std::size_t(mib) << 20, 540));
    write(folder + "hugeslice.par2",
        hostilepar2::HugeSlice(std::uint64_t(1) << 62, "small.bin", "twelve bytes"));
    write(folder + "small.bin", "twelve bytez");
    return 0;
}
