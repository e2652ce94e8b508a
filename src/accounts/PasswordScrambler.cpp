/*
 * Scrambles bytes by XOR with a key stream from a linear congruential generator. encode and decode
 * wrap this as upper-case hexadecimal of the UTF-8 text.
 */
#include "accounts/PasswordScrambler.h"

namespace {

// Any fixed values serve, as long as reading uses the ones writing used.
constexpr quint32 Seed = 0x5A17C3E9u;
constexpr quint32 Key = 1;
constexpr quint32 Multiplier = 0x08088405u;

} // namespace

namespace PasswordScrambler {

QByteArray scramble(const QByteArray& bytes) {
    QByteArray out(bytes.size(), Qt::Uninitialized);
    // The state restarts on every call, so the same input always gives the same output, and
    // scrambling twice gives the input back.
    quint32 state = Seed + Key;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        state = state * Multiplier + 1; // modulo 2^32 by the type
        // (state × 256) >> 32 takes the top eight bits of the 32-bit state.
        const auto keystream = quint8((quint64(state) * 256) >> 32);
        out[i] = char(quint8(bytes[i]) ^ keystream);
    }
    return out;
}

QString encode(const QString& password) {
    return QString::fromLatin1(scramble(password.toUtf8()).toHex().toUpper());
}

QString decode(const QString& stored) {
    QString text = stored;
    if (text.size() % 2 != 0)
        text += QLatin1Char('0');
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        bool ok = false;
        const uint value = text.mid(i, 2).toUInt(&ok, 16);
        // An invalid pair becomes a zero byte, so later bytes stay aligned with the key stream.
        bytes.append(char(ok ? value : 0));
    }
    return QString::fromUtf8(scramble(bytes));
}

} // namespace PasswordScrambler
