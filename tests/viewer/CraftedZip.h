/*
 * Builds a zip archive in memory and writes it as one file. add and addZeros queue entries with
 * their deflated data, CRC and declared size, and last lets a test change the newest entry before
 * writing. write lays out each local header with its data, then the central directory and its end
 * record. An entry's CRC and declared size go unchanged into both its headers, so a lie set on an
 * entry is told in both places.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

#include <zlib.h>

// Zip archives written byte by byte, so a test can make what no honest
// tool writes: sizes and check sums that lie, and entries that inflate a
// thousandfold.
class CraftedZip {
public:
    struct Entry {
        QString name;
        QByteArray deflated; // raw deflate data
        quint32 crc;
        quint32 declaredSize;
    };

    // An honest entry.
    void add(const QString& name, const QByteArray& data) {
        m_entries.push_back({name, deflate(data, Z_FINISH), crc(data), quint32(data.size())});
    }
    // An entry that inflates to `mebibytes` MiB of zeros from a few
    // kilobytes, with the size and check sum the directory should claim
    // unless told otherwise.
    void addZeros(const QString& name, int mebibytes, qint64 declaredSize = -1) {
        // Z_FULL_FLUSH ends the data byte-aligned with no final block, so copies of this one
        // mebibyte of zeros can be joined end to end; it is built once, on the first call.
        static const QByteArray block = deflate(QByteArray(1 << 20, '\0'), Z_FULL_FLUSH);
        QByteArray data;
        for (int i = 0; i < mebibytes; ++i)
            data += block;
        data += QByteArray("\x03\x00", 2); // the last, empty block
        // crc32_combine folds in each mebibyte's check sum without hashing the zeros again: for 3
        // MiB the loop combines the one-MiB sum three times.
        const uLong oneMiB = crc(QByteArray(1 << 20, '\0'));
        uLong sum = crc32(0L, Z_NULL, 0);
        for (int i = 0; i < mebibytes; ++i)
            sum = crc32_combine(sum, oneMiB, 1 << 20);
        const qint64 size = declaredSize >= 0 ? declaredSize : qint64(mebibytes) << 20;
        // The cap keeps the size below the all-ones value, which zip keeps for Zip64; 4096 MiB,
        // 0x100000000, would not fit in 32 bits.
        m_entries.push_back({name, data, quint32(sum), quint32(qMin<qint64>(size, 0xFFFFFFFE))});
    }
    // The reference is good only until the next add, since the vector may move its entries.
    Entry& last() { return m_entries.back(); }

    bool write(const QString& path) const {
        QByteArray out, directory;
        for (const Entry& e : m_entries) {
            const quint32 offset = quint32(out.size());
            const QByteArray name = e.name.toUtf8();
            // Local header: version 20 needed, method 8 (deflate), then crc, deflated size,
            // declared size and the UTF-8 name's length, with no extra field.
            out += u32(0x04034b50) + u16(20) + u16(0) + u16(8) + u16(0) + u16(0x21) + u32(e.crc) +
                   u32(quint32(e.deflated.size())) + u32(e.declaredSize) + u16(name.size()) +
                   u16(0) + name + e.deflated;
            directory += u32(0x02014b50) + u16(20) + u16(20) + u16(0) + u16(8) + u16(0) +
                         u16(0x21) + u32(e.crc) + u32(quint32(e.deflated.size())) +
                         u32(e.declaredSize) + u16(name.size()) + u16(0) + u16(0) + u16(0) +
                         u16(0) + u32(0) + u32(offset) + name;
        }
        // The end record gives the entry count twice, then the directory's size and its offset.
        const quint32 start = quint32(out.size());
        out += directory + u32(0x06054b50) + u16(0) + u16(0) + u16(m_entries.size()) +
               u16(m_entries.size()) + u32(quint32(directory.size())) + u32(start) + u16(0);
        QFile file(path);
        // False if the file cannot be opened or fewer bytes were written than built.
        return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
    }

    static quint32 crc(const QByteArray& data) {
        return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()),
                             uInt(data.size())));
    }

private:
    // Raw deflate (window bits -15, no zlib header) at level 9 in one call; the buffer is
    // deflateBound plus slack, and truncating by avail_out keeps only what was produced.
    static QByteArray deflate(const QByteArray& data, int flush) {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = uInt(data.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        ::deflate(&z, flush);
        out.truncate(out.size() - int(z.avail_out));
        deflateEnd(&z);
        return out;
    }
    // Little-endian, low 16 bits only; taking qsizetype lets sizes pass without a cast.
    static QByteArray u16(qsizetype v) {
        const char b[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
        return QByteArray(b, 2);
    }
    static QByteArray u32(quint32 v) {
        const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                           char((v >> 24) & 0xFF)};
        return QByteArray(b, 4);
    }

    std::vector<Entry> m_entries;
};
