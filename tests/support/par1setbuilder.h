#pragma once
// Builds the files of a PAR 1.0 set as a maker writes them: the index and
// its volumes with their control and set hashes, the recovery data computed
// the plain way (volume v: the sum over the set's files i = 1..N of
// i^(v-1) times the file's byte, over GF(2^8)).

#include "../recovery/plainfield.h"
#include "digest/md5.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class Par1SetBuilder {
public:
    // inSet: the file's bytes go into the volumes (status bit 0).
    Par1SetBuilder& AddFile(const std::string& name, const std::string& content, bool inSet = true)
    {
        files_.push_back({name, content, inSet, content.size()});
        return *this;
    }
    // The last file added is listed with another size than its bytes have.
    Par1SetBuilder& ListedSize(std::uint64_t size)
    {
        files_.back().listedSize = size;
        return *this;
    }
    // The index lists every file; volume v (from 1) only the recovery set's.
    std::string Index() const { return build(0); }
    std::string Volume(std::uint64_t v) const { return build(v); }

    static std::string Md5(const std::string& bytes)
    {
        TMD5 md5;
        md5.Init();
        md5.Update(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        const TMD5Digest digest = RawDigest(md5);
        return {reinterpret_cast<const char*>(digest.data()), digest.size()};
    }

private:
    struct File {
        std::string name, content;
        bool inSet;
        std::uint64_t listedSize;
    };

    static void put64(std::string& to, std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            to.push_back(static_cast<char>(v >> (8 * i)));
    }

    std::string build(std::uint64_t volume) const
    {
        std::string list, hashes, data;
        std::uint64_t count = 0, largest = 0;
        for (const auto& f : files_)
            if (f.inSet)
                largest = std::max<std::uint64_t>(largest, f.content.size());
        if (volume > 0)
            data.assign(static_cast<std::size_t>(largest), '\0');
        std::uint8_t number = 0;
        for (const auto& f : files_) {
            if (f.inSet) {
                hashes += Md5(f.content);
                ++number;
                const std::uint8_t factor = volume > 0
                    ? PlainGf8::Power(number, static_cast<std::uint32_t>(volume - 1))
                    : 0;
                for (std::size_t i = 0; i < f.content.size() && volume > 0; ++i)
                    data[i] = static_cast<char>(data[i]
                        ^ PlainGf8::Multiply(factor, static_cast<std::uint8_t>(f.content[i])));
            }
            if (volume > 0 && !f.inSet)
                continue;
            ++count;
            put64(list, 56 + 2 * f.name.size());
            put64(list, f.inSet ? 1 : 0);
            put64(list, f.listedSize);
            list += Md5(f.content);
            list += Md5(f.content.substr(0, 16384));
            for (const char c : f.name) {
                list.push_back(c);
                list.push_back('\0');
            }
        }
        std::string head("PAR\0\0\0\0\0", 8);
        put64(head, 0x00010000);
        head.append(16, '\0'); // the control hash, below
        head += Md5(hashes);
        put64(head, volume);
        put64(head, count);
        put64(head, 96);
        put64(head, list.size());
        put64(head, 96 + list.size());
        put64(head, data.size());
        std::string bytes = head + list + data;
        bytes.replace(16, 16, Md5(bytes.substr(32)));
        return bytes;
    }

    std::vector<File> files_;
};
