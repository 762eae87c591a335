/*
 * Writes a compound file holding one stream. It first settles the sector layout: stream sectors,
 * one directory sector, then the FAT and DIFAT sectors. It then builds the header, directory, FAT
 * and DIFAT in memory. Finally it writes them in sector order after the header, whose 512 bytes
 * come before sector 0.
 */
#include "platform/xls/CompoundFile.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace zx::xls {

namespace {

constexpr int kSector = 512;
constexpr quint32 kEntriesPerSector = kSector / 4;     // 128 FAT entries
constexpr quint32 kHeaderDifat = 109;                  // FAT sector numbers held in the header
// Each DIFAT sector holds 127 FAT sector numbers, and its last slot links to the next DIFAT
// sector.
constexpr quint32 kDifatPerSector = kEntriesPerSector - 1; // the last slot links to the next one
// Streams below this size would belong in a mini stream. Padding up to it keeps every stream in
// regular sectors.
constexpr qint64 kMiniStreamCutoff = 4096;

constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kNoStream = 0xFFFFFFFF;

void put16(char* p, quint16 v) { qToLittleEndian(v, p); }
void put32(char* p, quint32 v) { qToLittleEndian(v, p); }

// Rounds up; for example ceilDiv(4097, 512) is 9.
quint32 ceilDiv(qint64 a, qint64 b) { return quint32((a + b - 1) / b); }

// One 128-byte directory entry.
void dirEntry(char* p, const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    std::fill(p, p + 128, '\0');
    put32(p + 68, kNoStream); // left sibling
    put32(p + 72, kNoStream); // right sibling
    put32(p + 76, kNoStream); // child
    if (type == 0)
        return; // unused slot
    // At most 31 UTF-16 units fit in the 64-byte name field beside a terminating zero. The length
    // at offset 64 counts bytes including that terminator, so "Root Entry" gives 22.
    const int n = std::min<int>(name.size(), 31);
    for (int i = 0; i < n; ++i)
        put16(p + 2 * i, name.at(i).unicode());
    put16(p + 64, quint16((n + 1) * 2));
    p[66] = char(type);
    p[67] = 1; // black: a lone node is a valid red-black tree
    put32(p + 76, child);
    put32(p + 116, start);
    put32(p + 120, size);
}

} // namespace

bool writeCompoundFile(QIODevice& out, const QString& streamName, const QList<QByteArray>& chunks)
{
    qint64 dataSize = 0;
    for (const QByteArray& c : chunks)
        dataSize += c.size();
    // With 100 bytes of data, streamSize is 4096, which gives 8 stream sectors.
    const qint64 streamSize = std::max(dataSize, kMiniStreamCutoff);

    // Sector layout: stream, one directory sector, FAT sectors, DIFAT sectors.
    // The FAT must also map itself and the DIFAT, so grow both until they settle.
    const quint32 streamSectors = ceilDiv(streamSize, kSector);
    quint32 fatSectors = 1, difatSectors = 0;
    // With 14000 stream sectors, the first pass gives total 14002, 110 FAT sectors and 1 DIFAT
    // sector. The next pass gives total 14112, 111 FAT sectors and 1 DIFAT. The pass after that
    // repeats 111 and 1, so the loop stops.
    for (;;) {
        const qint64 total = qint64(streamSectors) + 1 + fatSectors + difatSectors;
        const quint32 f = ceilDiv(total, kEntriesPerSector);
        const quint32 d = f > kHeaderDifat ? ceilDiv(f - kHeaderDifat, kDifatPerSector) : 0;
        if (f == fatSectors && d == difatSectors)
            break;
        fatSectors = f;
        difatSectors = d;
    }
    // The stream fills sectors 0 to streamSectors-1, so the directory takes the next sector.
    const quint32 dirSector = streamSectors;
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + fatSectors;

    QByteArray header(kSector, '\0');
    char* h = header.data();
    static const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(sig, sig + 8, h);
    put16(h + 24, 0x003E);         // minor version
    put16(h + 26, 0x0003);         // major version 3: 512-byte sectors
    put16(h + 28, 0xFFFE);         // byte order mark
    put16(h + 30, 9);              // sector size 2^9
    put16(h + 32, 6);              // mini sector size 2^6
    put32(h + 44, fatSectors);
    put32(h + 48, dirSector);
    put32(h + 56, quint32(kMiniStreamCutoff));
    put32(h + 60, kEndOfChain);    // no mini FAT
    put32(h + 68, difatSectors ? firstDifat : kEndOfChain);
    put32(h + 72, difatSectors);
    // The header lists the first 109 FAT sector numbers and marks the rest free; the DIFAT carries
    // any further ones.
    for (quint32 i = 0; i < kHeaderDifat; ++i)
        put32(h + 76 + 4 * i, i < fatSectors ? firstFat + i : kFreeSect);

    QByteArray dir(kSector, '\0');
    // The root (type 5) points to entry 1, the stream (type 2), which starts at sector 0. A
    // 512-byte sector holds four 128-byte entries, so the last two are unused slots.
    dirEntry(dir.data(), QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    dirEntry(dir.data() + 128, streamName, 2, kNoStream, 0, quint32(streamSize));
    dirEntry(dir.data() + 256, {}, 0, 0, 0, 0);
    dirEntry(dir.data() + 384, {}, 0, 0, 0, 0);

    QByteArray fat(qsizetype(fatSectors) * kSector, '\0');
    {
        char* f = fat.data();
        quint32 i = 0;
        const quint32 entries = fatSectors * kEntriesPerSector;
        // Each stream sector points to the next one. Since streamSectors is at least 8, the last
        // one always gets the end-of-chain mark.
        for (; i + 1 < streamSectors; ++i)
            put32(f + 4 * i, i + 1);
        put32(f + 4 * i++, kEndOfChain); // last stream sector
        put32(f + 4 * i++, kEndOfChain); // the directory's one sector
        // FAT and DIFAT sectors are marked by kind rather than chained.
        for (quint32 k = 0; k < fatSectors; ++k)
            put32(f + 4 * i++, kFatSect);
        for (quint32 k = 0; k < difatSectors; ++k)
            put32(f + 4 * i++, kDifSect);
        for (; i < entries; ++i)
            put32(f + 4 * i, kFreeSect);
    }

    QByteArray difat(qsizetype(difatSectors) * kSector, '\0');
    for (quint32 s = 0; s < difatSectors; ++s) {
        char* d = difat.data() + qsizetype(s) * kSector;
        for (quint32 k = 0; k < kDifatPerSector; ++k) {
            // DIFAT slots continue numbering after the header's 109: slot 0 of DIFAT sector 0
            // holds FAT sector 109.
            const quint32 fatIndex = kHeaderDifat + s * kDifatPerSector + k;
            put32(d + 4 * k, fatIndex < fatSectors ? firstFat + fatIndex : kFreeSect);
        }
        put32(d + 4 * kDifatPerSector, s + 1 < difatSectors ? firstDifat + s + 1 : kEndOfChain);
    }

    // The write order must follow the layout: header, stream sectors, directory, FAT, then DIFAT.
    if (out.write(header) != header.size())
        return false;
    for (const QByteArray& c : chunks)
        if (!c.isEmpty() && out.write(c) != c.size())
            return false;
    // Padding fills the stream's last sector and the span up to the cutoff; 100 bytes of data get
    // 3996 zero bytes.
    const QByteArray padding(qsizetype(qint64(streamSectors) * kSector - dataSize), '\0');
    if (!padding.isEmpty() && out.write(padding) != padding.size())
        return false;
    return out.write(dir) == dir.size() && out.write(fat) == fat.size()
        && (difat.isEmpty() || out.write(difat) == difat.size());
}

} // namespace zx::xls
