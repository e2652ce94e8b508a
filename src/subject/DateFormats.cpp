/*
 * Keeps the list of date patterns and renders them. Index 0 is "No Date" and indexes 1 to 48 are
 * patterns joined with dots. applySeparator rewrites their separators in place. sample formats one
 * entry with the static format, which reads runs of d, m and y itself.
 */
#include "subject/DateFormats.h"

namespace {

// Six blocks of eight, each running through the four-digit year then the
// two-digit one, and for each through (dd, long month), (d, long month),
// (dd, short month), (d, short month).
QStringList buildEntries() {
    struct Block {
        enum Order { DayMonthYear, MonthDayYear, YearDayMonth } order;
        bool names;
    };
    const Block blocks[] = {{Block::DayMonthYear, false}, {Block::DayMonthYear, true},
                            {Block::MonthDayYear, false}, {Block::MonthDayYear, true},
                            {Block::YearDayMonth, false}, {Block::YearDayMonth, true}};
    // Six blocks times two year widths, two month widths and two day widths give 48 patterns after
    // this entry; the first is "dd.mm.yyyy" and the last is "yy.d.mmm".
    QStringList entries{QStringLiteral("No Date")};
    for (const Block& block : blocks) {
        for (const QString year : {QStringLiteral("yyyy"), QStringLiteral("yy")}) {
            for (const bool longMonth : {true, false}) {
                for (const QString day : {QStringLiteral("dd"), QStringLiteral("d")}) {
                    const QString month =
                        block.names ? (longMonth ? QStringLiteral("mmmm") : QStringLiteral("mmm"))
                                    : (longMonth ? QStringLiteral("mm") : QStringLiteral("m"));
                    QStringList parts;
                    switch (block.order) {
                    case Block::DayMonthYear:
                        parts = {day, month, year};
                        break;
                    case Block::MonthDayYear:
                        parts = {month, day, year};
                        break;
                    case Block::YearDayMonth:
                        parts = {year, day, month};
                        break;
                    }
                    entries << parts.join(QLatin1Char('.'));
                }
            }
        }
    }
    return entries;
}

} // namespace

DateFormats::DateFormats()
    : m_entries(buildEntries()) {}

QString DateFormats::entry(int index) const {
    return m_entries.value(index);
}

QString DateFormats::separatorCaption(int index) {
    static const QStringList captions{QStringLiteral("/"), QStringLiteral("-"), QStringLiteral("."),
                                      QStringLiteral("[space]")};
    // An out-of-range index falls back to "/".
    return captions.value(index, captions.first());
}

QString DateFormats::separatorText(int index) {
    const QString caption = separatorCaption(index);
    return caption == QLatin1String("[space]") ? QStringLiteral(" ") : caption;
}

void DateFormats::applySeparator(int index) {
    const QString separator = separatorText(index);
    // The loop starts at 1 so that "No Date" keeps its text. All four separators are replaced, so
    // a later call can switch again: "dd/mm/yyyy" with index 1 becomes "dd-mm-yyyy".
    for (int i = 1; i < m_entries.size(); ++i) {
        QString& e = m_entries[i];
        for (const QChar c :
             {QLatin1Char('/'), QLatin1Char('-'), QLatin1Char('.'), QLatin1Char(' ')})
            e.replace(c, separator);
    }
}

QString DateFormats::sample(int index, const QDateTime& when, const QLocale& locale) const {
    // Index 0, the "No Date" entry, and any index past the list give an empty string.
    if (index <= 0 || index >= m_entries.size())
        return QString();
    return format(m_entries[index], when.date(), locale);
}

QString DateFormats::format(const QString& pattern, const QDate& date, const QLocale& locale) {
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        qsizetype run = 1;
        // Counts the run of equal characters starting at i; each branch below then decides how
        // many of them it consumes.
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if (c == QLatin1Char('d')) {
            // "ddd" and longer are not in any format: days as far as they go.
            run = qMin<qsizetype>(run, 2);
            out += run == 2 ? QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'))
                            : QString::number(date.day());
        } else if (c == QLatin1Char('m')) {
            // Runs longer than four take the long name and leave the rest for the next pass; three
            // and four give locale names, such as "Mar" and "March" in an English locale.
            run = qMin<qsizetype>(run, 4);
            switch (run) {
            case 1:
                out += QString::number(date.month());
                break;
            case 2:
                out += QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
                break;
            case 3:
                out += locale.monthName(date.month(), QLocale::ShortFormat);
                break;
            default:
                out += locale.monthName(date.month(), QLocale::LongFormat);
                break;
            }
        } else if (c == QLatin1Char('y') && run >= 2) {
            // Four or more print the full year and consume four. Two or three print the last two
            // digits and consume two, so 2005 gives "05" and "yyy" leaves a lone y.
            run = run >= 4 ? 4 : 2;
            out += run == 4 ? QString::number(date.year())
                            : QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
        } else {
            // A single y and every other character, separators included, are copied one at a time.
            out += c;
            run = 1;
        }
        i += run;
    }
    return out;
}
