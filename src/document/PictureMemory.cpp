/*
 * Counts bytes per owner against a shared limit. m_used is the sum of everything in m_held, fits()
 * checks a replacement before it is taken, hold() records it, and release() sets the owner back to
 * nothing.
 */
#include "document/PictureMemory.h"

#include <QLocale>

PictureMemory::PictureMemory(qint64 limit)
    : m_limit(limit) {}

bool PictureMemory::fits(const void* owner, qint64 bytes) const {
    // The owner's current bytes are left out. With a limit of 2 GiB and 1.5 GiB used, 0.5 GiB of
    // it by this owner, 1 GiB fits.
    return bytes >= 0 && m_used - m_held.value(owner) + bytes <= m_limit;
}

void PictureMemory::hold(const void* owner, qint64 bytes) {
    // Negative sizes count as 0. An owner holding 0 is removed from m_held.
    m_used += qMax<qint64>(0, bytes) - m_held.value(owner);
    if (bytes > 0)
        m_held.insert(owner, bytes);
    else
        m_held.remove(owner);
}

void PictureMemory::release(const void* owner) {
    hold(owner, 0);
}

QString PictureMemory::tooLargeText(const void* owner, qint64 bytes) const {
    const QLocale c = QLocale::c();
    // Others means what every other owner holds.
    const qint64 others = m_used - m_held.value(owner);
    return QStringLiteral("The picture is too large: it takes %1 and the open pictures %2, more "
                          "than the %3 all pictures together may take")
        .arg(c.formattedDataSize(bytes), c.formattedDataSize(others), c.formattedDataSize(m_limit));
}
