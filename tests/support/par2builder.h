/*
 * Lays out PAR2 packets in memory as byte strings, so a test can make whole sets without a PAR2
 * tool. Files are added first, each getting its ID at once; the packet methods then work from that
 * list and the slice size. Packets pass through one framing step that adds the length and the MD5.
 * The set ID is worked out afresh for each packet from the current files, so adding a file later
 * leaves earlier packets with the ID of a different set.
 */
#pragma once

#include "digest/crc32.h"
#include "digest/md5.h"
#include "parbuilder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Builds the packets of a PAR2 set as the PAR 2.0 format lays them out, with
// the checksums a maker would compute, from files given in code.
class Par2Builder {
public:
    using Id = std::array<std::uint8_t, 16>;

    struct File {
        std::string name, content;
        bool recoverable;
        Id id;
    };

    explicit Par2Builder(std::uint64_t sliceSize)
        : sliceSize_(sliceSize)
    {
    }

    static TMD5Digest Md5(const std::string& bytes) { return ParBuilder::Md5Of(bytes); }

    Par2Builder& AddFile(
        const std::string& name, const std::string& content, bool recoverable = true)
    {
        // A file shorter than 16384 bytes is hashed whole. The name goes into the ID without the
        // zero padding its description packet adds.
        const auto head = Md5(content.substr(0, 16384));
        const Id id = Md5(str(head) + le64(content.size()) + name);
        files_.push_back({name, content, recoverable, id});
        return *this;
    }

    // The set's ID: the digest of the main packet's body.
    Id SetId() const { return Md5(mainBody()); }

    // One packet of the set: header, checksum, type (16 bytes) and body.
    std::string Packet(const std::string& type, const std::string& body) const
    {
        return PacketOf(SetId(), type, body);
    }
    static std::string PacketOf(const Id& set, const std::string& type, const std::string& body)
    {
        // The digest covers set ID, type and body, but not the magic, the length or itself. Those
        // three take 8 + 8 + 16 = 32 bytes, so a 28-byte body gives a length of 32 + 60 = 92.
        const std::string checked = str(set) + type + body;
        return std::string("PAR2\0PKT", 8) + le64(32 + checked.size()) + str(Md5(checked))
            + checked;
    }

    std::string Main() const { return Packet(kMain, mainBody()); }
    std::string Description(std::size_t file) const
    {
        const File& f = files_[file];
        std::string name = f.name;
        // The outer remainder keeps a name that already fits unpadded: 5 bytes get 3 zeros, 8
        // bytes get none.
        name.append((4 - name.size() % 4) % 4, '\0');
        return Packet(kDescription,
            str(f.id) + str(Md5(f.content)) + str(Md5(f.content.substr(0, 16384)))
                + le64(f.content.size()) + name);
    }
    std::string Slices(std::size_t file) const
    {
        const File& f = files_[file];
        std::string body = str(f.id);
        // Ten bytes in slices of 4 start at 0, 4 and 8, the last padded from 2 bytes to 4 before
        // hashing. An empty file yields no checksums. The slice size must not be 0, or the loop
        // would never advance.
        for (std::uint64_t at = 0; at < f.content.size(); at += sliceSize_) {
            std::string slice = f.content.substr(at, sliceSize_);
            slice.resize(sliceSize_, '\0');
            const std::uint32_t crc = CRC32Final(CRC32UpdateBuffer(
                reinterpret_cast<const std::uint8_t*>(slice.data()), slice.size(), CRC32Init()));
            body += str(Md5(slice)) + le32(crc);
        }
        return Packet(kSlices, body);
    }
    // A recovery slice: its data is never read, only counted.
    std::string Recovery(std::uint32_t exponent, std::int64_t size = -1) const
    {
        // A negative size stands for a full slice; 0 gives a packet with the exponent alone.
        return Packet(kRecovery,
            le32(exponent) + std::string(size < 0 ? sliceSize_ : std::uint64_t(size), '\x5A'));
    }
    std::string Creator(const std::string& text) const
    {
        std::string padded = text;
        padded.append((4 - padded.size() % 4) % 4, '\0');
        return Packet(kCreator, padded);
    }

    // Every packet a set's index file holds, then recovery slices of the
    // exponents given.
    std::string Index(const std::vector<std::uint32_t>& exponents = {}) const
    {
        std::string bytes = Main();
        for (std::size_t i = 0; i < files_.size(); ++i)
            bytes += Description(i) + Slices(i);
        for (const std::uint32_t e : exponents)
            bytes += Recovery(e);
        return bytes + Creator("the tests");
    }

    // In the order added, which is the index Description and Slices take.
    const std::vector<File>& Files() const { return files_; }

    // The explicit length keeps the zero bytes inside the literal, where a plain C string would
    // end.
    static inline const std::string kMain {"PAR 2.0\0Main\0\0\0\0", 16};
    static inline const std::string kDescription {"PAR 2.0\0FileDesc", 16};
    static inline const std::string kSlices {"PAR 2.0\0IFSC\0\0\0\0", 16};
    static inline const std::string kRecovery {"PAR 2.0\0RecvSlic", 16};
    static inline const std::string kCreator {"PAR 2.0\0Creator\0", 16};

    static std::string le64(std::uint64_t v)
    {
        std::string bytes;
        // Lowest byte first on any host: 0x0102 becomes 02 01 and six zeros.
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<char>(v >> (8 * i)));
        return bytes;
    }
    static std::string le32(std::uint32_t v) { return le64(v).substr(0, 4); }

private:
    template <std::size_t N> static std::string str(const std::array<std::uint8_t, N>& a)
    {
        return {reinterpret_cast<const char*>(a.data()), N};
    }

    // File IDs sorted as numbers, recovery set first.
    std::string mainBody() const
    {
        std::vector<Id> recoverable, others;
        for (const auto& f : files_)
            (f.recoverable ? recoverable : others).push_back(f.id);
        // Sorting makes the set ID independent of the order in which files were added.
        std::sort(recoverable.begin(), recoverable.end());
        std::sort(others.begin(), others.end());
        // Only the recoverable files are counted, so the IDs beyond that count are the others.
        std::string body = le64(sliceSize_) + le32(static_cast<std::uint32_t>(recoverable.size()));
        for (const auto& id : recoverable)
            body += str(id);
        for (const auto& id : others)
            body += str(id);
        return body;
    }

    std::uint64_t sliceSize_;
    std::vector<File> files_;
};
