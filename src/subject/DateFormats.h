#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

// The date formats a subject can end with: entry 0 is "No Date", entries
// 1 to 48 are day/month/year orders with numeric or named months and two-
// or four-digit years.  All entries show one separator at a time.
//
// Format letters: "d"/"dd" the day without/with a leading zero, "m"/"mm"
// the month number likewise, "mmm"/"mmmm" the short/full month name of the
// locale, "yy"/"yyyy" the year's last two digits/all of it.  Anything else,
// "/" included, is copied as it stands.
class DateFormats {
public:
    static constexpr int Count = 49;
    static constexpr int SeparatorCount = 4;

    DateFormats();

    // The entry at `index` as it shows now ("No Date" for 0); empty out of
    // range.
    QString entry(int index) const;
    const QStringList& entries() const { return m_entries; }

    // The separator of `index` as the list shows it ("[space]" for the
    // blank) and as it is written into the formats.
    static QString separatorCaption(int index);
    static QString separatorText(int index);

    // Every "/", "-", "." and blank in entries 1 to 48 becomes the
    // separator of `index` (out of range: the first).
    void applySeparator(int index);

    // `when` in the format of `index`; empty for 0 or out of range.
    QString sample(int index, const QDateTime& when, const QLocale& locale) const;

    // A format text applied to a date, by the letters above.
    static QString format(const QString& pattern, const QDate& date, const QLocale& locale);

private:
    QStringList m_entries;
};
