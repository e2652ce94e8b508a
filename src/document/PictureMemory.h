#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

// The pixel memory of the pictures of all open tabs together, against one
// limit.  Each picture has a limit of its own (JpegCodec::DefaultMaxPixels),
// but a few bytes of a file can claim 512 MiB of pixels, and a handful of
// such files opened together would take the machine's memory.  Owners are
// the tabs; nothing here knows what a tab is.
class PictureMemory {
public:
    // Four pictures at the largest size a single picture may have.
    static constexpr qint64 DefaultLimit = qint64(2) << 30;

    explicit PictureMemory(qint64 limit = DefaultLimit);
    PictureMemory(const PictureMemory&) = delete;
    PictureMemory& operator=(const PictureMemory&) = delete;

    qint64 limit() const { return m_limit; }
    // A new limit applies to what comes next; what is held stays.
    void setLimit(qint64 limit) { m_limit = limit; }
    qint64 used() const { return m_used; }
    // Whether `owner` may hold `bytes` in place of what it holds now.
    bool fits(const void* owner, qint64 bytes) const;
    // Records what `owner` holds now, even past the limit: a picture
    // already in memory (a capture) is counted, not thrown away.
    void hold(const void* owner, qint64 bytes);
    void release(const void* owner);

    // Why a picture of `bytes` is refused: the limit and what is open.
    QString tooLargeText(const void* owner, qint64 bytes) const;

private:
    qint64 m_limit;
    qint64 m_used = 0;
    QHash<const void*, qint64> m_held;
};
