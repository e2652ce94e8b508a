/*
 * Tests SubjectBuilder, which joins chosen project names with " + " and appends a bracketed date
 * in one of 48 formats with one of four separators, and ProjectList, a sorted list of name and
 * description pairs kept in settings. The date comes from a clock function passed to the builder,
 * fixed at 5 March 2004, and expected dates are built from a fixed token table rather than the
 * formatter under test. Further tests cover choosing names once, renaming and deleting,
 * out-of-range indexes falling back to 0, and the ProjectsNo, ProjectNameN and ProjectDescN keys,
 * including a damaged count.
 */
#include "subject/SubjectBuilder.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// 5 March 2004: a day and month that need their leading zeros.
const QDateTime March5 = QDateTime(QDate(2004, 3, 5), QTime(14, 30));

// The formats as they are documented, with "." as the separator.
const char* const Documented[48] = {
    "dd.mm.yyyy",   "d.mm.yyyy",   "dd.m.yyyy",    "d.m.yyyy",    "dd.mm.yy",     "d.mm.yy",
    "dd.m.yy",      "d.m.yy",      "dd.mmmm.yyyy", "d.mmmm.yyyy", "dd.mmm.yyyy",  "d.mmm.yyyy",
    "dd.mmmm.yy",   "d.mmmm.yy",   "dd.mmm.yy",    "d.mmm.yy",    "mm.dd.yyyy",   "mm.d.yyyy",
    "m.dd.yyyy",    "m.d.yyyy",    "mm.dd.yy",     "mm.d.yy",     "m.dd.yy",      "m.d.yy",
    "mmmm.dd.yyyy", "mmmm.d.yyyy", "mmm.dd.yyyy",  "mmm.d.yyyy",  "mmmm.dd.yy",   "mmmm.d.yy",
    "mmm.dd.yy",    "mmm.d.yy",    "yyyy.dd.mm",   "yyyy.d.mm",   "yyyy.dd.m",    "yyyy.d.m",
    "yy.dd.mm",     "yy.d.mm",     "yy.dd.m",      "yy.d.m",      "yyyy.dd.mmmm", "yyyy.d.mmmm",
    "yyyy.dd.mmm",  "yyyy.d.mmm",  "yy.dd.mmmm",   "yy.d.mmmm",   "yy.dd.mmm",    "yy.d.mmm"};

// What 5 March 2004 must read as in a documented format, worked out token
// by token from a fixed table rather than by the formatter under test.
QString expectedMarch5(QString format, const QString& separator, const QLocale& locale) {
    // Fixed values for each token on 5 March 2004; only the month names come from the locale.
    const QHash<QString, QString> tokens{
        {QStringLiteral("d"), QStringLiteral("5")},
        {QStringLiteral("dd"), QStringLiteral("05")},
        {QStringLiteral("m"), QStringLiteral("3")},
        {QStringLiteral("mm"), QStringLiteral("03")},
        {QStringLiteral("mmm"), locale.monthName(3, QLocale::ShortFormat)},
        {QStringLiteral("mmmm"), locale.monthName(3, QLocale::LongFormat)},
        {QStringLiteral("yy"), QStringLiteral("04")},
        {QStringLiteral("yyyy"), QStringLiteral("2004")}};
    // Documented formats always use ".", so splitting on it gives the tokens; "d.mmm.yy" in
    // English with "-" gives "5-Mar-04".
    QStringList parts = format.split(QLatin1Char('.'));
    for (QString& part : parts)
        part = tokens.value(part, QStringLiteral("?"));
    return parts.join(separator);
}

struct LocaleCase {
    const char* name;
    // The locale supplies the month names for mmm and mmmm.
    QLocale locale;
};

class EveryFormat : public ::testing::TestWithParam<LocaleCase> {};

// Every one of the 48 formats, with each separator, is checked for both its list entry and its
// sample.
TEST_P(EveryFormat, OnAFixedDateWithEachSeparator) {
    const QLocale& locale = GetParam().locale;
    SubjectBuilder builder(locale, [] { return March5; });
    const QStringList separators{QStringLiteral("/"), QStringLiteral("-"), QStringLiteral("."),
                                 QStringLiteral(" ")};
    // Twice round: a separator replaces whichever one the formats show.
    for (int round = 0; round < 2; ++round) {
        // Separator indexes 0 to 3 are "/", "-", "." and " ", matching the list above.
        for (int s = 0; s < 4; ++s) {
            builder.setSeparatorIndex(s);
            // Format indexes start at 1 for Documented[0]; index 0 is "No Date".
            for (int i = 1; i <= 48; ++i) {
                builder.setFormatIndex(i);
                // The list entry shows the format with the chosen separator in place of ".".
                EXPECT_EQ(builder.formats().entry(i),
                          QString::fromLatin1(Documented[i - 1]).replace('.', separators[s]));
                EXPECT_EQ(
                    builder.dateSample(),
                    expectedMarch5(QString::fromLatin1(Documented[i - 1]), separators[s], locale))
                    << "format " << i << ", separator " << s;
            }
        }
    }
    // Format 0 gives no date at all, so the sample is empty.
    builder.setFormatIndex(0);
    EXPECT_EQ(builder.formats().entry(0), QStringLiteral("No Date"));
    EXPECT_EQ(builder.dateSample(), QString());
}

// English and German give different month names, so the locale must reach the mmm and mmmm tokens.
INSTANTIATE_TEST_SUITE_P(
    Locales, EveryFormat,
    ::testing::Values(LocaleCase{"English", QLocale(QLocale::English, QLocale::UnitedStates)},
                      LocaleCase{"German", QLocale(QLocale::German, QLocale::Germany)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubjectBuilder, ComposesNamesAndDate) {
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    SubjectBuilder builder(english, [] { return March5; });
    builder.select(QStringLiteral("Alpha"));
    builder.select(QStringLiteral("Beta"));
    // select returns false for a name already chosen and does not add it again.
    EXPECT_FALSE(builder.select(QStringLiteral("Alpha"))) << "each name once";
    // The default format index is 0, so there is no date part.
    EXPECT_EQ(builder.subject(), QStringLiteral("Alpha + Beta"));

    // Separator 1 is "-" and format 1 is dd.mm.yyyy, giving "05-03-2004".
    builder.setSeparatorIndex(1);
    builder.setFormatIndex(1);
    EXPECT_EQ(builder.subject(), QStringLiteral("Alpha + Beta [05-03-2004]"));
    // Separator 3 is a blank and format 10 is d.mmmm.yyyy, giving "5 March 2004".
    builder.setSeparatorIndex(3);
    builder.setFormatIndex(10);
    EXPECT_EQ(builder.dateSample(), QStringLiteral("5 March 2004"));

    // Each deselect(0) removes the first name, so two calls empty the list.
    builder.deselect(0);
    builder.deselect(0);
    builder.setSeparatorIndex(0);
    builder.setFormatIndex(1);
    // The date part keeps its leading blank even with no names before it.
    EXPECT_EQ(builder.subject(), QStringLiteral(" [05/03/2004]")) << "begins with the blank";

    // Out-of-range indexes from a hand-edited setting.
    builder.setFormatIndex(49);
    builder.setSeparatorIndex(-1);
    // Both out-of-range indexes fall back to 0.
    EXPECT_EQ(builder.formatIndex(), 0);
    EXPECT_EQ(builder.separatorIndex(), 0);
    // No names and format 0 give an empty subject.
    EXPECT_EQ(builder.subject(), QString());
}

// Renaming or deleting a chosen project changes the subject as well as the project list.
TEST(SubjectBuilder, RenamingOrDeletingAChosenProjectFollowsInTheSubject) {
    SubjectBuilder builder;
    builder.select(QStringLiteral("Alpha"));
    builder.select(QStringLiteral("Beta"));
    // The renamed name keeps its place in the subject.
    builder.projectRenamed(QStringLiteral("Alpha"), QStringLiteral("Gamma"));
    EXPECT_EQ(builder.subject(), QStringLiteral("Gamma + Beta"));
    // Renaming to an empty name removes the project from the chosen names.
    builder.projectRenamed(QStringLiteral("Beta"), QString());
    EXPECT_EQ(builder.subject(), QStringLiteral("Gamma"));
}

// add returns the index where the project lands, or -1 for an exact name already present.
TEST(ProjectList, SortedUniqueByExactNameAndSearchedIgnoringCase) {
    ProjectList list;
    EXPECT_EQ(list.add({QStringLiteral("Beta"), {}}), 0);
    EXPECT_EQ(list.add({QStringLiteral("Alpha"), QStringLiteral("first")}), 0);
    // Names differing only in case are separate projects; the order places "Alpha", "alpha", then
    // "Beta".
    EXPECT_EQ(list.add({QStringLiteral("alpha"), {}}), 1) << "another project: case differs";
    EXPECT_EQ(list.add({QStringLiteral("Alpha"), {}}), -1);
    EXPECT_EQ(list.count(), 3);
    // search returns the first name starting with the text regardless of case; "be" finds Beta at
    // 2.
    EXPECT_EQ(list.search(QStringLiteral("AL")), 0);
    EXPECT_EQ(list.search(QStringLiteral("be")), 2);
    EXPECT_EQ(list.search(QStringLiteral("x")), -1);
    // An empty search finds nothing rather than the first entry.
    EXPECT_EQ(list.search(QString()), -1);

    // replace refuses a name held by another entry and returns -1.
    EXPECT_EQ(list.replace(2, {QStringLiteral("alpha"), {}}), -1) << "the name is taken";
    // replace returns the entry's new index after re-sorting, here 0 for "Aardvark".
    EXPECT_EQ(list.replace(2, {QStringLiteral("Aardvark"), {}}), 0) << "sorted again";
    // Keeping the same name at the same index with a new description is allowed.
    EXPECT_EQ(list.replace(0, {QStringLiteral("Aardvark"), QStringLiteral("d")}), 0);
}

// A left-over ProjectName5 is written before saving; save writes only keys 1 to 3 and leaves it in
// the file.
TEST(ProjectList, RoundTripsThroughTheSettings) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("settings.ini"));
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("ProjectName5"), QStringLiteral("left over"));
        ProjectList list;
        list.add({QStringLiteral("Zulu"), QStringLiteral("last")});
        list.add({QStringLiteral("alpha"), QStringLiteral("small")});
        list.add({QStringLiteral("Alpha"), QStringLiteral("capital")});
        list.save(settings);
        // Keys are numbered from 1 in sorted order, so ProjectName1 is "Alpha" and ProjectDesc3
        // belongs to Zulu.
        EXPECT_EQ(settings.value(QStringLiteral("ProjectsNo")).toInt(), 3);
        EXPECT_EQ(settings.value(QStringLiteral("ProjectName1")).toString(),
                  QStringLiteral("Alpha"));
        EXPECT_EQ(settings.value(QStringLiteral("ProjectDesc3")).toString(),
                  QStringLiteral("last"));
    }
    QSettings settings(file, QSettings::IniFormat);
    ProjectList read;
    // The "gone" entry is dropped by load, so load replaces the list.
    read.add({QStringLiteral("gone"), {}});
    read.load(settings);
    ASSERT_EQ(read.count(), 3) << "values past the count are not read";
    EXPECT_EQ(read.at(0), (Project{QStringLiteral("Alpha"), QStringLiteral("capital")}));
    EXPECT_EQ(read.at(1), (Project{QStringLiteral("alpha"), QStringLiteral("small")}));

    // A damaged count neither hangs nor makes more than one nameless
    // project: the three, a nameless one for 4, and the one left at 5.
    settings.setValue(QStringLiteral("ProjectsNo"), 2000000000);
    read.load(settings);
    // Three saved projects, one nameless entry for key 4, and "left over" from key 5.
    EXPECT_EQ(read.count(), 5);
    EXPECT_GE(read.indexOf(QStringLiteral("left over")), 0);
    // No count at all keeps the list.
    settings.remove(QStringLiteral("ProjectsNo"));
    // With no ProjectsNo at all, load leaves the current list as it was.
    const int before = read.count();
    read.load(settings);
    EXPECT_EQ(read.count(), before);
}

} // namespace
