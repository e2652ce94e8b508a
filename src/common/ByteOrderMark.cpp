/*
 * Turns a file's bytes into UTF-8 text without a leading byte-order mark. UTF-16 is decoded and
 * re-encoded into the caller's buffer; decode wraps this with a buffer of its own.
 */
#include "common/ByteOrderMark.h"

#include <QStringDecoder>

namespace ByteOrderMark {

QByteArrayView utf8Text(QByteArrayView bytes, QByteArray& storage) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.sliced(3);
    const bool littleEndian = bytes.startsWith("\xFF\xFE");
    if (littleEndian || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        storage = QString(decoder(bytes.sliced(2))).toUtf8();
        return storage;
    }
    return bytes;
}

QString decode(QByteArrayView bytes) {
    // storage only has to outlive the fromUtf8 call, which builds its own string.
    QByteArray storage;
    return QString::fromUtf8(utf8Text(bytes, storage));
}

} // namespace ByteOrderMark
