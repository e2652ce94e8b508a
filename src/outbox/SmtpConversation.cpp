/*
 * Follows an SMTP session from both sides: each line sent updates which reply is awaited, and each
 * reply line updates what the server offered, whether TLS is on and which recipients were refused.
 * The transport calls reset() per connection, then sent() and received() in the order lines pass;
 * received() reports the moments that call for action.
 */
#include "outbox/SmtpConversation.h"

namespace {

// The commands a reply can be awaited for, by the word that starts them.
// Anything else (the lines of a login, the message data) names nothing.
QString commandOf(QByteArrayView line) {
    // Matching is case-insensitive and ignores surrounding blanks; the prefix must end the line or
    // be followed by a space or colon, so "MAIL FROM:<a@b>" and "DATA" match but "DATAX" does not.
    const QByteArray upper = line.trimmed().toByteArray().toUpper();
    struct Command {
        const char* prefix;
        const char* name;
    };
    static const Command Commands[] = {
        {"EHLO", "EHLO"}, {"HELO", "HELO"},           {"STARTTLS", "STARTTLS"},
        {"AUTH", "AUTH"}, {"MAIL FROM", "MAIL FROM"}, {"RCPT TO", "RCPT TO"},
        {"DATA", "DATA"}, {"QUIT", "QUIT"},           {"RSET", "RSET"},
        {"NOOP", "NOOP"},
    };
    for (const Command& c : Commands) {
        const QByteArrayView prefix(c.prefix);
        if (upper.startsWith(prefix) &&
            (upper.size() == prefix.size() || upper[prefix.size()] == ' ' ||
             upper[prefix.size()] == ':'))
            return QLatin1String(c.name);
    }
    return {};
}

} // namespace

// Every field goes back to its default, so the awaited reply is "greeting" again and earlier
// offers and refusals are gone.
void SmtpConversation::reset(bool encrypted) {
    *this = SmtpConversation();
    m_encrypted = encrypted;
}

void SmtpConversation::sent(QByteArrayView line) {
    const QString command = commandOf(line);
    // An unmatched line, such as a login line or message data, leaves the awaited command as it
    // was.
    if (command.isEmpty())
        return;
    m_awaiting = command;
    // A new message starts with MAIL FROM, so the previous message's refusals are dropped here.
    if (command == QLatin1String("MAIL FROM"))
        m_refusals.clear();
    if (command == QLatin1String("RCPT TO")) {
        // An address is no secret; the text between the angle brackets.
        const qsizetype open = line.indexOf('<');
        const qsizetype close = line.lastIndexOf('>');
        m_recipient = open >= 0 && close > open
                          ? QString::fromUtf8(line.sliced(open + 1, close - open - 1))
                          : QString::fromUtf8(line.trimmed().sliced(8)).trimmed();
    }
    // Only an EHLO reply is read for offers; any other command ends such reading and discards
    // half-read offers.
    m_readingOffers = command == QLatin1String("EHLO");
    m_newStartTls = m_newLogin = false;
}

SmtpConversation::Event SmtpConversation::received(QByteArrayView line) {
    const QByteArray text = line.trimmed().toByteArray();
    // A line too short to hold a three-digit code is ignored.
    if (text.size() < 3)
        return Event::None;
    const QByteArrayView code = QByteArrayView(text).first(3);
    // "250-" continues a reply; "250 " or a bare "250" ends it.
    const bool last = text.size() == 3 || text[3] == ' ';
    if (m_readingOffers) {
        // "250-STARTTLS", "250-AUTH PLAIN LOGIN", "250 AUTH=LOGIN".
        const QByteArray offer = text.mid(4).toUpper();
        if (offer == "STARTTLS")
            m_newStartTls = true;
        if (offer.startsWith("AUTH ") || offer.startsWith("AUTH="))
            m_newLogin = true;
        if (!last)
            return Event::None;
        // The new offers replace the old ones on the last line even when its code is not 250,
        // though only a 250 reports Offers.
        m_readingOffers = false;
        m_offersStartTls = m_newStartTls;
        m_offersLogin = m_newLogin;
        return code == "250" ? Event::Offers : Event::None;
    }
    if (!last)
        return Event::None;
    // A 220 turns encryption on without an event; the awaited command stays STARTTLS until the
    // next line is sent.
    if (m_awaiting == QLatin1String("STARTTLS")) {
        if (code == "220") {
            m_encrypted = true;
            return Event::None;
        }
        return Event::StartTlsRefused;
    }
    // Only 4xx and 5xx replies count as refusals, recorded with the address taken from the RCPT TO
    // line.
    if (m_awaiting == QLatin1String("RCPT TO") && (text[0] == '4' || text[0] == '5'))
        m_refusals.append({m_recipient, QString::fromUtf8(text)});
    // After 354 the data goes; the next reply is the one to its end.
    if (m_awaiting == QLatin1String("DATA") && code == "354")
        m_awaiting = QStringLiteral("end of data");
    return Event::None;
}
