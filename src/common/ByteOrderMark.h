#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Text files written by other programs may begin with a byte-order mark:
// UTF-8 ones from Windows editors and exporters, UTF-16 ones from address
// books that save "Unicode".  Readers that parse lines must not see the
// mark as part of their first line.
namespace ByteOrderMark {

// The UTF-8 text of a file's bytes: a UTF-8 mark skipped (a view into
// `bytes`), UTF-16 text with its mark converted into `storage` (the view
// points there), any other bytes as they are.
QByteArrayView utf8Text(QByteArrayView bytes, QByteArray& storage);

// The file's text as utf8Text reads it.
QString decode(QByteArrayView bytes);

} // namespace ByteOrderMark
