#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The text of documents.  This program writes UTF-8; documents made by the
// older Windows program hold Windows-1252 ("ANSI") bytes.  Nothing in the
// file says which, so a string that is valid UTF-8 is read as UTF-8 and any
// other as Windows-1252.  Plain ASCII reads the same either way, and
// Windows-1252 text with accented letters is almost never valid UTF-8.
namespace TextCodec {

QByteArray encode(const QString& text);
QString decode(QByteArrayView bytes);

// Whether the bytes are well-formed UTF-8: no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut short.
bool isValidUtf8(QByteArrayView bytes);

} // namespace TextCodec
