#pragma once

#include <QByteArray>
#include <QString>

// The reversible scrambling older settings files kept saved passwords in.
// It hides nothing from anyone who has the program, which is why passwords
// now go to the desktop keyring; it stays only to read such old values.
namespace PasswordScrambler {

// XOR with the key stream; applying it twice gives the input back.
QByteArray scramble(const QByteArray& bytes);

// Two upper-case hexadecimal digits per scrambled byte of the UTF-8 text.
QString encode(const QString& password);
// The stored form back to the password; an odd length is padded with "0",
// and a pair that is no hexadecimal number counts as 0.
QString decode(const QString& stored);

} // namespace PasswordScrambler
