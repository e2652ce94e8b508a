/*
 * Checks SettingsStore, which reads and writes the program's settings through a QSettings INI file
 * kept in a temporary folder. The cases cover defaults for a new store, a full round trip, a
 * fallback for each unreadable or out-of-range value, and folders that have vanished. They also
 * cover font names resolved against installed families, and window placements parsed, saved and
 * fitted to the screens. Each fixture test builds its own QSettings and SettingsStore and must
 * call open() before loading or saving. load() does that, then runs loadPreferences followed by
 * loadMainSettings with a fixed program folder and font list.
 */
#include "settings/SettingsStore.h"
#include "settings/FontFamilies.h"
#include "settings/SettingsNames.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The installed families the store is given. When no stored or preferred name is found, the first
// of them is used.
const QStringList Fonts{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Serif")};

class SettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // One folder below the temporary folder. That intermediate folder is what
    // StoreThatCannotBeCreatedIsReported blocks.
    QString file = dir.filePath(QStringLiteral("Kestrova/Pictavo.conf"));
    QString programFolder = dir.filePath(QStringLiteral("program")) + QLatin1Char('/');

    // The program folder must exist, because folders are replaced with it and a folder that is
    // gone is rejected.
    void SetUp() override { QDir().mkpath(programFolder); }

    SettingsEnvironment env() const { return {programFolder, Fonts, {}}; }

    // Writes raw text as a user or an older version left it.
    void writeRaw(const QByteArray& ini) {
        // Plants raw INI text exactly as given, so a test can present values the store would never
        // write itself.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(ini);
    }

    // Opens a new QSettings each time, so every call rereads the file from disk.
    Preferences load() {
        QSettings settings(file, QSettings::IniFormat);
        SettingsStore store(settings);
        EXPECT_TRUE(store.open());
        Preferences prefs;
        store.loadPreferences(prefs);
        store.loadMainSettings(prefs, env());
        return prefs;
    }
};

TEST_F(SettingsStoreTest, CleanStoreIsCreatedAndGivesEveryDefault) {
    QSettings settings(file, QSettings::IniFormat);
    SettingsStore store(settings);
    ASSERT_TRUE(store.open());
    // A new file gives existedBefore false, and open() creates the file at once.
    EXPECT_FALSE(store.existedBefore());
    EXPECT_TRUE(QFileInfo::exists(file)) << "the key exists from the first start on";

    Preferences prefs;
    store.loadPreferences(prefs);
    store.loadMainSettings(prefs, env());
    EXPECT_EQ(prefs.PVFolder, programFolder);
    EXPECT_EQ(prefs.DefaultSaveFolder, programFolder);
    EXPECT_EQ(prefs.look.fontName, QStringLiteral("DejaVu Sans"))
        << "first font when MS Sans Serif is missing";
    EXPECT_EQ(prefs.look.titleColour, 0x83FFFFu);
    EXPECT_EQ(prefs.look.fontBackgroundColour, 0xFFFFFFu);
    EXPECT_EQ(prefs.Format, ArchiveFormat::Zip);
    EXPECT_EQ(prefs.JpegQuality, 80);
    EXPECT_TRUE(prefs.StartMinimized);
    EXPECT_EQ(prefs.HotKey, QStringLiteral("Ctrl+F1"));
    // The layout group exists only after a window placement has been saved.
    EXPECT_FALSE(store.hasCommon()) << "the layout group appears only with the first layout";
}

// Changes every field away from its default and saves. A fresh load must then equal the whole
// struct.
TEST_F(SettingsStoreTest, EveryValueIsWrittenAndReadBack) {
    Preferences changed = load();
    changed.DefaultSaveFolder = dir.path();
    changed.look.lineColour = 0x0000FF;
    changed.look.fontBackgroundColour = ColourNone;
    changed.look.fontName = QStringLiteral("Liberation Serif");
    changed.look.fontSize = 14;
    changed.look.penWidth = 4;
    changed.look.bevel = CommentLook::Bevel::Inner;
    changed.look.shadow = false;
    changed.look.titleFontColour = 0x123456;
    changed.look.titleFontSize = 8;
    changed.look.titleColour = 0xABCDEF;
    changed.HotKey = QStringLiteral("Ctrl+Alt+A");
    changed.HotKeyIE = QStringLiteral("no such key"); // kept as text
    changed.HotKeyFullScreen = QStringLiteral("");    // "no key", not "missing"
    changed.SelectScreenSize = changed.SelectWindow = changed.IncludeMousePointer = true;
    changed.StartMinimized = changed.AutoSizeAdjust = changed.MoveToSentItems = false;
    changed.AddNewContactsToPVAB = changed.UseDefaultEmailClient = false;
    changed.JpegQuality = 55;
    changed.Format = ArchiveFormat::SelfExtracting;
    changed.DateFormat = 17;
    changed.DateSeparator = 2;
    changed.CopyCaptureToClipboard = true;
    {
        QSettings settings(file, QSettings::IniFormat);
        SettingsStore store(settings);
        ASSERT_TRUE(store.open());
        ASSERT_TRUE(store.save(changed));
    }
    // Uses Preferences' operator==, so any field that does not survive the round trip fails here.
    EXPECT_EQ(load(), changed);
    // QString tells a null string from an empty one, and the empty hot key must not come back
    // null.
    EXPECT_FALSE(load().HotKeyFullScreen.isNull())
        << "an empty text reads back as empty, not as missing";

    QSettings raw(file, QSettings::IniFormat);
    // Switches are stored as "0" or "1" rather than "false" or "true".
    EXPECT_EQ(raw.value(QStringLiteral("StartMinimized")).toString(), QStringLiteral("0"))
        << "switches are stored as numbers";
    EXPECT_EQ(raw.value(QStringLiteral("FontBackgroundColor")).toString(),
              QStringLiteral("536870911"));
    EXPECT_EQ(raw.value(QStringLiteral("JPEG compression quality")).toInt(), 55);
}

// A raw INI line and a predicate the loaded preferences must meet.
struct BadValue {
    const char* name;
    QByteArray ini;
    std::function<bool(const Preferences&)> check;
};

// Test names and failures show the case by its name.
void PrintTo(const BadValue& c, std::ostream* os) {
    *os << c.name;
}

// Reuses the fixture's temporary file and load(), with one BadValue per run.
class SettingsBadValueTest : public SettingsStoreTest,
                             public ::testing::WithParamInterface<BadValue> {};

TEST_P(SettingsBadValueTest, TakesTheDefault) {
    // QSettings' INI format keeps keys without a group under "[General]", so the planted line
    // reaches the top-level keys.
    writeRaw("[General]\n" + GetParam().ini + "\n");
    EXPECT_TRUE(GetParam().check(load()));
}

// Format 7, -1 and "zip" become Zip, while 0 stays NoCompression. A FontSize that is not a number
// gives 10, and PenWidth 12 gives 1. A text colour gives 0, and a negative title colour gives the
// default. For booleans, 5 counts as true, 0 as false, and an unreadable value keeps
// StartMinimized's default of true. Quality 0 gives 80, while 100 is kept. Bevel 2 is Outer. An
// uninstalled font becomes the first of Fonts, and a case-only mismatch takes the installed
// spelling. The "%20" in the quality key is how the INI format escapes spaces in a key name.
INSTANTIATE_TEST_SUITE_P(
    WrongTypesAndRanges, SettingsBadValueTest,
    ::testing::Values(
        BadValue{"FormatSevenIsZip", "Format=7",
                 [](auto& p) { return p.Format == ArchiveFormat::Zip; }},
        BadValue{"FormatNegativeIsZip", "Format=-1",
                 [](auto& p) { return p.Format == ArchiveFormat::Zip; }},
        BadValue{"FormatTextIsZip", "Format=zip",
                 [](auto& p) { return p.Format == ArchiveFormat::Zip; }},
        BadValue{"FormatZeroKept", "Format=0",
                 [](auto& p) { return p.Format == ArchiveFormat::NoCompression; }},
        BadValue{"FontSizeText", "FontSize=big", [](auto& p) { return p.look.fontSize == 10; }},
        BadValue{"PenWidthOutOfList", "PenWidth=12", [](auto& p) { return p.look.penWidth == 1; }},
        BadValue{"ColourText", "LineColor=red", [](auto& p) { return p.look.lineColour == 0u; }},
        BadValue{"ColourNegative", "TitleColor=-5",
                 [](auto& p) { return p.look.titleColour == 0x83FFFFu; }},
        BadValue{"BooleanUnreadable", "StartMinimized=perhaps",
                 [](auto& p) { return p.StartMinimized; }},
        BadValue{"BooleanAnyNumberIsTrue", "SelectWindow=5",
                 [](auto& p) { return p.SelectWindow; }},
        BadValue{"BooleanZero", "AutoSizeAdjust=0", [](auto& p) { return !p.AutoSizeAdjust; }},
        BadValue{"QualityZero", "JPEG%20compression%20quality=0",
                 [](auto& p) { return p.JpegQuality == 80; }},
        BadValue{"QualityKept", "JPEG%20compression%20quality=100",
                 [](auto& p) { return p.JpegQuality == 100; }},
        BadValue{"BevelTwo", "CommentBevel=2",
                 [](auto& p) { return p.look.bevel == CommentLook::Bevel::Outer; }},
        BadValue{"FontNotInstalled", "FontName=Wingdings 9",
                 [](auto& p) { return p.look.fontName == QStringLiteral("DejaVu Sans"); }},
        BadValue{
            "FontOtherCase", "TitleFontName=liberation serif",
            [](auto& p) { return p.look.titleFontName == QStringLiteral("Liberation Serif"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Both folders point at a directory that no longer exists. Each is replaced with the environment's
// program folder.
TEST_F(SettingsStoreTest, FolderThatIsGoneIsReplaced) {
    QTemporaryDir gone;
    const QString goneFolder = gone.path();
    gone.remove();
    writeRaw("[General]\nPVFolder=" + goneFolder.toUtf8() +
             "\nDefaultSaveFolder=" + goneFolder.toUtf8() + "\n");
    Preferences prefs = load();
    EXPECT_EQ(prefs.PVFolder, programFolder);
    EXPECT_EQ(prefs.DefaultSaveFolder, programFolder) << "falls back to the documents folder";

    // An existing folder is kept, with the separator added.
    writeRaw("[General]\nPVFolder=" + dir.path().toUtf8() + "\n");
    prefs = load();
    // The kept folder gains a trailing separator: "/tmp/x" becomes "/tmp/x/". With no
    // DefaultSaveFolder stored, it takes PVFolder's value.
    EXPECT_EQ(prefs.PVFolder, dir.path() + QLatin1Char('/'));
    EXPECT_EQ(prefs.DefaultSaveFolder, prefs.PVFolder);
}

// Given names match the list regardless of case: "arial" gives "Arial". A missing or empty name
// gives MS Sans Serif when the list holds it, and even an empty list yields some name.
TEST_F(SettingsStoreTest, FontFallsBackToMsSansSerifWhenInstalled) {
    const QStringList withMs{QStringLiteral("Arial"), QStringLiteral("MS Sans Serif")};
    EXPECT_EQ(SettingsStore::resolveFont(QStringLiteral("Gone"), withMs),
              QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(SettingsStore::resolveFont(QString(), withMs), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(SettingsStore::resolveFont(QStringLiteral("arial"), withMs), QStringLiteral("Arial"));
    EXPECT_FALSE(SettingsStore::resolveFont(QStringLiteral("x"), {}).isEmpty());
}

// The family the system's font configuration gives for a name, asked the
// way a user asks it.
QString fcMatch(const QString& name) {
    // fc-match with the "%{family[0]}" format prints just the first family name of fontconfig's
    // best match. No output, such as after a timeout, leaves an empty string.
    QProcess process;
    process.start(QStringLiteral("fc-match"),
                  {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), name});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

TEST(FontFamilies, FoundryTagsAreDroppedAndEachFamilyListedOnce) {
    const struct {
        const char *name, *family;
    } names[] = {
        {"C059 [UKWN]", "C059"},
        {"Nimbus Sans [URW ]", "Nimbus Sans"},
        {"DejaVu Sans", "DejaVu Sans"},
        {"Font [a] Bold", "Font [a] Bold"},
        {"[odd]", "[odd]"},
    };
    // Only a trailing bracketed tag with a family before it is dropped. "Font [a] Bold" has text
    // after its brackets and "[odd]" has nothing before them, so both stay whole.
    for (const auto& n : names)
        EXPECT_EQ(FontFamilies::withoutFoundry(QLatin1String(n.name)), QLatin1String(n.family));

    const QStringList tagged{QStringLiteral("C059 [UKWN]"), QStringLiteral("C059 [urw]"),
                             QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans [URW ]"),
                             QStringLiteral("nimbus sans [urw]")};
    // Duplicates are found after the tags are dropped and case is ignored, keeping the first
    // spelling in list order. "C059 [UKWN]" and "C059 [urw]" become one "C059".
    EXPECT_EQ(FontFamilies::unique(tagged),
              QStringList({QStringLiteral("C059"), QStringLiteral("DejaVu Sans"),
                           QStringLiteral("Nimbus Sans")}));
    // resolveFont strips the tag from the stored name and compares without case, so tagged and
    // upper-case names both find their family.
    EXPECT_EQ(SettingsStore::resolveFont(QStringLiteral("C059 [UKWN]"), tagged),
              QStringLiteral("C059"))
        << "a name stored with its tag by an older version";
    EXPECT_EQ(SettingsStore::resolveFont(QStringLiteral("NIMBUS SANS"), tagged),
              QStringLiteral("Nimbus Sans"));
}

// fc-match serves as the reference: both the family matcher and resolveFont must give the family
// it names for each absent font.
TEST(FontFamilies, FontNotInstalledBecomesWhatTheFontConfigurationMatches) {
    if (QStandardPaths::findExecutable(QStringLiteral("fc-match")).isEmpty())
        GTEST_SKIP() << "fc-match is not installed";
    // The installed families as the font database lists them, tags and all.
    const QStringList installed = QFontDatabase::families();
    for (const char* name : {"MS Sans Serif", "Wingdings 9", "Times New Roman", "Courier New"}) {
        SCOPED_TRACE(name);
        const QString expected = fcMatch(QLatin1String(name));
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(FontFamilies::match(QLatin1String(name)), expected);
        EXPECT_EQ(SettingsStore::resolveFont(QLatin1String(name), installed), expected);
    }
    // A fresh profile, where a tagged serif face comes first in the list.
    const QString forDefault = fcMatch(QStringLiteral("MS Sans Serif"));
    const QStringList list{QStringLiteral("C059 [UKWN]"), forDefault};
    // An empty name resolves to fontconfig's choice for MS Sans Serif when the list holds it, even
    // behind a tagged face. When the list lacks that choice, the first entry is used with its tag
    // dropped.
    EXPECT_EQ(SettingsStore::resolveFont(QString(), list), forDefault);
    // A configuration that names a face the list lacks counts for nothing.
    EXPECT_EQ(SettingsStore::resolveFont(QString(), {QStringLiteral("C059 [UKWN]")}),
              QStringLiteral("C059"));
}

TEST_F(SettingsStoreTest, StoreThatCannotBeCreatedIsReported) {
    // A file where the store's folder should be: not even root can create it.
    QFile blocker(dir.filePath(QStringLiteral("Kestrova")));
    // A plain file named like the settings folder makes creating the folder fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettings settings(file, QSettings::IniFormat);
    SettingsStore store(settings);
    EXPECT_FALSE(store.open());
    // The message for a store that cannot be created is a fixed constant, checked word for word.
    EXPECT_STREQ(SettingsStore::CreateErrorText,
                 "Unable to create application key: Software\\Kestrova\\Pictavo");
}

// A placement string and the rectangle it should parse to, or nullopt when parsing must fail.
struct PlacementCase {
    const char* name;
    const char* text;
    std::optional<QRect> rect;
};

// Test names and failures show the case by its name.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// Parsing fails and succeeds exactly as the case says. Only a successful parse is compared by
// rectangle.
TEST_P(WindowPlacementTest, Parses) {
    const auto placement = WindowPlacement::parse(QString::fromLatin1(GetParam().text));
    ASSERT_EQ(placement.has_value(), GetParam().rect.has_value());
    if (placement) {
        EXPECT_EQ(placement->rect, *GetParam().rect);
    }
}

// The first part must be 200 (100 is rejected), and there must be exactly seven numeric parts. The
// last four are left, top, right and bottom, with the right and bottom edges exclusive. So
// "10,10,500,400" gives x 10 to 499 and y 10 to 399, a 490×390 rectangle. Negative coordinates
// parse too. A right edge left of the left edge, as in "500,...,10", fails.
INSTANTIATE_TEST_SUITE_P(
    Strings, WindowPlacementTest,
    ::testing::Values(PlacementCase{"Restores", "200,0,1,10,10,500,400",
                                    QRect(QPoint(10, 10), QPoint(499, 399))},
                      PlacementCase{"Negative", "200,0,3,-1920,0,-100,900",
                                    QRect(QPoint(-1920, 0), QPoint(-101, 899))},
                      PlacementCase{"WrongMarker", "100,0,1,10,10,500,400", std::nullopt},
                      PlacementCase{"SixParts", "200,0,1,10,10,500", std::nullopt},
                      PlacementCase{"EightParts", "200,0,1,10,10,500,400,1", std::nullopt},
                      PlacementCase{"NotNumbers", "200,0,1,a,10,500,400", std::nullopt},
                      PlacementCase{"Inverted", "200,0,1,500,10,10,400", std::nullopt},
                      PlacementCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Planted [Common] values: an old colour and font for the main window and another window's layout.
TEST_F(SettingsStoreTest, PlacementRoundTripRemovesOldColourAndFontValues) {
    writeRaw("[Common]\nMainFormColor=1\nMainFormFont=Arial\nMessageView=200,0,1,1,1,50,50\n");
    QSettings settings(file, QSettings::IniFormat);
    SettingsStore store(settings);
    ASSERT_TRUE(store.open());
    EXPECT_TRUE(store.hasCommon());
    WindowPlacement placement;
    placement.show = WindowPlacement::ShowMaximized;
    placement.rect = QRect(10, 10, 490, 390);
    // Saving the main window's placement writes its own key and removes its colour and font keys.
    store.savePlacement(QLatin1String(SettingsNames::MainForm), placement);

    QSettings raw(file, QSettings::IniFormat);
    // The maximized state is written as 3 in the third part. The 490×390 rectangle at (10,10) gets
    // exclusive edges 10+490=500 and 10+390=400.
    EXPECT_EQ(raw.value(QStringLiteral("Common/MainForm")).toString(),
              QStringLiteral("200,0,3,10,10,500,400"));
    EXPECT_FALSE(raw.contains(QStringLiteral("Common/MainFormColor")));
    EXPECT_FALSE(raw.contains(QStringLiteral("Common/MainFormFont")));
    EXPECT_TRUE(raw.contains(QStringLiteral("Common/MessageView")))
        << "other windows' layouts stay";
    EXPECT_EQ(store.placement(QLatin1String(SettingsNames::MainForm))->rect, placement.rect);
}

} // namespace

namespace {

// A stored rectangle and where placeOnScreens should put it on the two screens below.
struct ScreenPlacementCase {
    const char* name;
    QRect stored;
    QRect placed;
};

class ScreenPlacementTest : public ::testing::TestWithParam<ScreenPlacementCase> {};

// Two screens side by side, the primary on the right.
const QList<QRect> Screens = {QRect(0, 0, 1920, 1080), QRect(-1280, 56, 1280, 1024)};

TEST_P(ScreenPlacementTest, FitsTheScreenItMostlyLiesOn) {
    EXPECT_EQ(SettingsStore::placeOnScreens(GetParam().stored, Screens), GetParam().placed);
}

// Rectangles lying on no screen go to the first screen, the one at the origin: 400×300 at 30000
// lands at 1920−400=1520, 1080−300=780. One partly off the top is moved down to y 0. One taller
// than the left screen keeps its x, starts at that screen's top 56 and is cut to its 1024 height.
// Huge or int-limit rectangles become the whole first screen.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, ScreenPlacementTest,
    ::testing::Values(
        ScreenPlacementCase{"InsideStaysAsItIs", QRect(10, 10, 490, 390), QRect(10, 10, 490, 390)},
        ScreenPlacementCase{"OnTheSecondScreenStaysThere", QRect(-1000, 100, 800, 600),
                            QRect(-1000, 100, 800, 600)},
        ScreenPlacementCase{"AbsurdNumbersFitThePrimary",
                            QRect(QPoint(-5000, -5000), QPoint(99998, 99998)),
                            QRect(0, 0, 1920, 1080)},
        ScreenPlacementCase{"OffEveryScreenComesToThePrimary", QRect(30000, 30000, 400, 300),
                            QRect(1520, 780, 400, 300)},
        ScreenPlacementCase{"PartlyOffIsMovedIn", QRect(1800, -50, 400, 300),
                            QRect(1520, 0, 400, 300)},
        ScreenPlacementCase{"TallerThanItsScreenIsCut", QRect(-1200, 0, 600, 5000),
                            QRect(-1200, 56, 600, 1024)},
        ScreenPlacementCase{"AtTheEndsOfAnInt",
                            QRect(QPoint(-2147483647, -2147483647), QPoint(2147483646, 5)),
                            QRect(0, 0, 1920, 1080)}),
    [](const auto& info) { return std::string(info.param.name); });

// The last argument gives the desktop area. A stored rectangle larger than that area reads back as
// exactly the area.
TEST_F(SettingsStoreTest, APlacementLargerThanTheDesktopIsNotWrittenBack) {
    QSettings settings(file, QSettings::IniFormat);
    SettingsStore store(settings);
    ASSERT_TRUE(store.open());
    WindowPlacement placement;
    placement.rect = QRect(QPoint(-5000, -5000), QPoint(99998, 99998));
    store.savePlacement(QLatin1String(SettingsNames::MainForm), placement,
                        QRect(-1280, 0, 3200, 1080));
    EXPECT_EQ(store.placement(QLatin1String(SettingsNames::MainForm))->rect,
              QRect(-1280, 0, 3200, 1080));
}

} // namespace
