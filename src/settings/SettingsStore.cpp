/*
 * Loads and saves the program's preferences and window placements through a QSettings object
 * handed in by the caller; the store only holds a reference to it, so that object must outlive it.
 * Every read goes through the small readers below, which change a Preferences field only when the
 * stored text parses and lies in range, so the value a field holds on entry acts as its default.
 * loadMainSettings replaces missing folders and fonts using what SettingsEnvironment reports about
 * the machine. save writes the fields back in a fixed sequence and reports the status after sync.
 * Placements live as text in the common group, which WindowPlacement parses, and placeOnScreens
 * fits a stored rectangle onto a screen.
 */
#include "settings/SettingsStore.h"

#include <algorithm>

#include "settings/FontFamilies.h"
#include "settings/SettingsNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace N = SettingsNames;

namespace {

// Values in the store are text; a value that does not read as the type the
// setting has is treated as missing.
std::optional<qint64> readInteger(const QSettings& s, const char* name) {
    // An absent key gives an invalid QVariant and a present value may fail to parse; both yield
    // nothing, so the callers keep their defaults.
    const QVariant value = s.value(QLatin1String(name));
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    // Surrounding blanks are ignored: " 42 " reads as 42, while "42px" or an empty value fails.
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

void readInt(const QSettings& s, const char* name, int& target, int low, int high) {
    // Out-of-range values are dropped, not clamped: with the range 1..100, a stored 0 or 150
    // leaves the target untouched.
    if (auto v = readInteger(s, name); v && *v >= low && *v <= high)
        target = int(*v);
}

void readBool(const QSettings& s, const char* name, bool& target) {
    const QVariant value = s.value(QLatin1String(name));
    if (!value.isValid())
        return;
    const QString text = value.toString().trimmed();
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // Any integer counts, nonzero meaning true ("2" gives true, "0" false); text other than true
    // or false in any case, such as "yes", leaves the target as it was.
    if (ok)
        target = number != 0;
    else if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        target = true;
    else if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        target = false;
}

void readColour(const QSettings& s, const char* name, Colour& target) {
    // The range covers every 32-bit unsigned value, so negatives and anything wider are rejected
    // before the conversion.
    if (auto v = readInteger(s, name); v && *v >= 0 && *v <= 0xFFFFFFFFLL)
        target = Colour(*v);
}

void readText(const QSettings& s, const char* name, QString& target) {
    const QVariant value = s.value(QLatin1String(name));
    if (!value.isValid())
        return;
    // A value stored empty stays empty: it is not the same as a missing one
    // (an empty hot-key text means "no key", a missing one the default).
    target = value.toString();
    if (target.isNull())
        target = QStringLiteral("");
}

// Adds a '/' only when missing, so "a/b" and "a/b/" both give "a/b/"; an empty folder becomes "/".
QString withSeparator(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

SettingsStore::SettingsStore(QSettings& settings)
    : m_settings(settings) {}

bool SettingsStore::open() {
    const QString file = m_settings.fileName();
    // Recorded before any creation, so existedBefore tells a first run from later ones even after
    // this call has made the file.
    m_existed = QFileInfo::exists(file);
    // An existing path must be a readable regular file; a folder of that name makes the open fail.
    if (m_existed)
        return QFileInfo(file).isFile() && QFileInfo(file).isReadable();
    // Create the store now, empty, so the key exists from the first start on.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    // Append mode creates the file without truncating one that appears meanwhile; the handle
    // closes when created goes out of scope, leaving an empty file.
    QFile created(file);
    return created.open(QIODevice::WriteOnly | QIODevice::Append);
}

void SettingsStore::loadPreferences(Preferences& p) const {
    // Each reader leaves its field unchanged when the key is missing or invalid, so the values p
    // holds on entry are the defaults.
    readInt(m_settings, N::JpegQuality, p.JpegQuality, 1, 100);
    readText(m_settings, N::HotKey, p.HotKey);
    readText(m_settings, N::HotKeyFullScreen, p.HotKeyFullScreen);
    readText(m_settings, N::HotKeyIE, p.HotKeyIE);
    readBool(m_settings, N::SelectScreenSize, p.SelectScreenSize);
    readBool(m_settings, N::SelectWindow, p.SelectWindow);
    readBool(m_settings, N::IncludeMousePointer, p.IncludeMousePointer);
    readBool(m_settings, N::StartMinimized, p.StartMinimized);
    readBool(m_settings, N::AutoSizeAdjust, p.AutoSizeAdjust);
    readBool(m_settings, N::MoveToSentItems, p.MoveToSentItems);
    readBool(m_settings, N::AddNewContactsToPVAB, p.AddNewContactsToPVAB);
    readBool(m_settings, N::UseDefaultEmailClient, p.UseDefaultEmailClient);
    // For the date settings only negative values are refused.
    readInt(m_settings, N::DateFormat, p.DateFormat, 0, INT_MAX);
    readInt(m_settings, N::DateSeparator, p.DateSeparator, 0, INT_MAX);
    readBool(m_settings, N::CopyCaptureToClipboard, p.CopyCaptureToClipboard);
}

void SettingsStore::loadMainSettings(Preferences& p, const SettingsEnvironment& env) const {
    // A folder counts only when it is non-empty and is a directory, asked through env.folderExists
    // when that is set and through the file system otherwise.
    const auto exists = [&env](const QString& folder) {
        return !folder.isEmpty() &&
               (env.folderExists ? env.folderExists(folder) : QFileInfo(folder).isDir());
    };

    QString folder;
    readText(m_settings, N::PVFolder, folder);
    // A missing or vanished data folder falls back to the program folder; either way the result
    // ends in '/'.
    p.PVFolder = withSeparator(exists(folder) ? folder : env.programFolder);

    // Cleared because readText leaves its target alone on a missing key, so the previous folder
    // would otherwise be tested again.
    folder.clear();
    readText(m_settings, N::DefaultSaveFolder, folder);
    // Falls back to the PVFolder just resolved; a stored save folder that exists is kept as
    // written, without a separator being added.
    p.DefaultSaveFolder = exists(folder) ? folder : p.PVFolder;

    // Unreadable, above 3, or (our choice) below 0: "Zip".
    int format = int(ArchiveFormat::Zip);
    readInt(m_settings, N::Format, format, int(ArchiveFormat::NoCompression),
            int(ArchiveFormat::Viewer));
    p.Format = ArchiveFormat(format);

    CommentLook& look = p.look;
    // Stored as a zero-based position 0..9 and held as a width 1..10: a stored 4 gives penWidth 5,
    // and save writes penWidth - 1 back.
    int penPosition = look.penWidth - 1;
    readInt(m_settings, N::PenWidth, penPosition, 0, 9);
    look.penWidth = penPosition + 1;
    readColour(m_settings, N::LineColor, look.lineColour);
    readColour(m_settings, N::FontColor, look.fontColour);
    readColour(m_settings, N::FontBackgroundColor, look.fontBackgroundColour);
    QString font;
    readText(m_settings, N::FontName, font);
    // resolveFont runs even when the key is missing, with an empty name, so a missing name still
    // ends at an installed face or a named fallback.
    look.fontName = resolveFont(font, env.fontFamilies);
    // Sizes outside 1..1638 leave the current size in place.
    readInt(m_settings, N::FontSize, look.fontSize, 1, 1638);
    readColour(m_settings, N::TitleColor, look.titleColour);
    int bevel = int(look.bevel);
    // Only 0 or 1 is taken, and the cast back to the Bevel enum relies on that range.
    readInt(m_settings, N::CommentBevel, bevel, 0, 1);
    look.bevel = CommentLook::Bevel(bevel);
    // Stored inverted: 0 means the shadow is shown and 1 means none, matching what save writes.
    int noShadow = look.shadow ? 0 : 1;
    readInt(m_settings, N::CommentShadow, noShadow, 0, 1);
    look.shadow = noShadow == 0;
    // Cleared for the same reason as the folder above.
    font.clear();
    readText(m_settings, N::TitleFontName, font);
    look.titleFontName = resolveFont(font, env.fontFamilies);
    readInt(m_settings, N::TitleFontSize, look.titleFontSize, 1, 1638);
    readColour(m_settings, N::TitleFontColor, look.titleFontColour);
}

QString SettingsStore::resolveFont(const QString& stored, const QStringList& families) {
    // As listed, when installed: names are compared without foundry tags and
    // case, and kept without tags.
    const auto find = [&families](const QString& name) -> QString {
        // Returns the tag-free form of the first family that equals the name, ignoring case and
        // tags; an empty result means none matched.
        const QString wanted = FontFamilies::withoutFoundry(name);
        for (const QString& family : families) {
            const QString plain = FontFamilies::withoutFoundry(family);
            if (plain.compare(wanted, Qt::CaseInsensitive) == 0)
                return plain;
        }
        return QString();
    };
    const QString fallback = QStringLiteral("MS Sans Serif");
    // An empty stored name goes straight to the fallback face.
    if (!stored.isEmpty()) {
        if (QString found = find(stored); !found.isEmpty())
            return found;
    }
    if (QString found = find(fallback); !found.isEmpty())
        return found;
    // Not installed: the face the font configuration puts in its place, as
    // every other program on the desktop would show it.  A configuration
    // that names a face missing from the list counts for nothing.
    const QString wanted = stored.isEmpty() ? fallback : FontFamilies::withoutFoundry(stored);
    // Example: with the fallback not installed and the configuration matching the stored name to a
    // face that is in the list, that face is returned without its tag; a face absent from the list
    // falls through.
    if (const QString matched = FontFamilies::match(wanted); !matched.isEmpty()) {
        // With no list to check against, the configuration's answer is taken as is.
        if (families.isEmpty())
            return matched;
        if (QString found = find(matched); !found.isEmpty())
            return found;
    }
    // Last resort: the first listed family without its tag, or a generic sans serif name when no
    // families are known.
    return families.isEmpty() ? QStringLiteral("Sans Serif")
                              : FontFamilies::withoutFoundry(families.first());
}

bool SettingsStore::save(const Preferences& p, const std::function<void()>& writeAccounts) {
    auto& s = m_settings;
    const auto put = [&s](const char* name, const QVariant& value) {
        s.setValue(QLatin1String(name), value);
    };
    // Booleans are written as 1 or 0, which readBool reads back through its integer branch.
    const auto flag = [](bool on) { return on ? 1 : 0; };

    put(N::PVFolder, p.PVFolder);
    put(N::DefaultSaveFolder, p.DefaultSaveFolder);
    const CommentLook& look = p.look;
    put(N::LineColor, look.lineColour);
    put(N::FontColor, look.fontColour);
    put(N::FontBackgroundColor, look.fontBackgroundColour);
    put(N::FontName, look.fontName);
    put(N::FontSize, look.fontSize);
    put(N::PenWidth, look.penWidth - 1);
    put(N::CommentBevel, int(look.bevel));
    put(N::CommentShadow, look.shadow ? 0 : 1);
    put(N::TitleFontColor, look.titleFontColour);
    put(N::TitleFontName, look.titleFontName);
    put(N::TitleFontSize, look.titleFontSize);
    put(N::TitleColor, look.titleColour);
    // The accounts callback runs at this point, so its values are written after the comment look
    // and before the hot keys.
    if (writeAccounts)
        writeAccounts();
    put(N::HotKey, p.HotKey);
    put(N::HotKeyFullScreen, p.HotKeyFullScreen);
    put(N::HotKeyIE, p.HotKeyIE);
    put(N::SelectScreenSize, flag(p.SelectScreenSize));
    put(N::SelectWindow, flag(p.SelectWindow));
    put(N::IncludeMousePointer, flag(p.IncludeMousePointer));
    put(N::StartMinimized, flag(p.StartMinimized));
    put(N::AutoSizeAdjust, flag(p.AutoSizeAdjust));
    put(N::MoveToSentItems, flag(p.MoveToSentItems));
    put(N::AddNewContactsToPVAB, flag(p.AddNewContactsToPVAB));
    put(N::UseDefaultEmailClient, flag(p.UseDefaultEmailClient));
    put(N::JpegQuality, p.JpegQuality);
    put(N::Format, int(p.Format));
    put(N::DateFormat, p.DateFormat);
    put(N::DateSeparator, p.DateSeparator);
    put(N::CopyCaptureToClipboard, flag(p.CopyCaptureToClipboard));
    // The result is QSettings' status after sync, which reports access or format errors met while
    // writing.
    s.sync();
    return s.status() == QSettings::NoError;
}

bool SettingsStore::hasCommon() const {
    // True once any key exists under the common group, because childGroups lists only groups that
    // hold keys.
    return m_settings.childGroups().contains(QLatin1String(N::CommonGroup));
}

std::optional<WindowPlacement> SettingsStore::placement(const QString& name) const {
    // beginGroup and endGroup must pair because the QSettings is shared; a missing key reads as
    // empty text, which splits into one part and so parses to nothing.
    m_settings.beginGroup(QLatin1String(N::CommonGroup));
    const QString text = m_settings.value(name).toString();
    m_settings.endGroup();
    return WindowPlacement::parse(text);
}

void SettingsStore::savePlacement(const QString& name, const WindowPlacement& placement) {
    m_settings.beginGroup(QLatin1String(N::CommonGroup));
    m_settings.setValue(name, placement.toString());
    // Left-overs of an older layout store that kept colours and fonts beside it.
    m_settings.remove(name + QStringLiteral("Color"));
    m_settings.remove(name + QStringLiteral("Font"));
    m_settings.endGroup();
    // Synced at once, so a placement persists without a later call to save.
    m_settings.sync();
}

void SettingsStore::savePlacement(const QString& name, WindowPlacement placement,
                                  const QRect& desktop) {
    // The desktop rectangle is the only screen, so the result is no larger than it and lies within
    // it.
    placement.rect = placeOnScreens(placement.rect, {desktop});
    savePlacement(name, placement);
}

QRect SettingsStore::placeOnScreens(const QRect& stored, const QList<QRect>& screens) {
    // With no screens the rectangle is returned unchanged.
    if (screens.isEmpty())
        return stored;
    // The first screen is kept when no screen overlaps, since an area must exceed zero to replace
    // it.
    QRect screen = screens.first();
    qint64 most = 0;
    for (const QRect& candidate : screens) {
        const auto overlap = [](int a1, int a2, int b1, int b2) {
            // QRect's right and bottom are inclusive, hence the + 1: the ranges 0..9 and 5..14
            // overlap in 5 pixels, and disjoint ranges give 0. The 64-bit result keeps the product
            // of two spans from overflowing.
            return std::max<qint64>(0, qint64(std::min(a2, b2)) - std::max(a1, b1) + 1);
        };
        const qint64 area =
            overlap(candidate.left(), candidate.right(), stored.left(), stored.right()) *
            overlap(candidate.top(), candidate.bottom(), stored.top(), stored.bottom());
        // Strictly greater, so on a tie the earlier screen wins.
        if (area > most) {
            most = area;
            screen = candidate;
        }
    }
    // In 64 bits: a stored corner may be anywhere an int reaches, and
    // QRect's own width and height would overflow.
    const auto extent = [](int first, int last, int screenSize) {
        // The size is clamped to 1..screen size: a 5000-pixel width on a 1920 screen becomes 1920,
        // and an inverted rectangle becomes 1 pixel. max(1, ...) keeps the range valid for an
        // empty screen.
        return int(std::clamp<qint64>(qint64(last) - first + 1, 1, std::max(1, screenSize)));
    };
    const int width = extent(stored.left(), stored.right(), screen.width());
    const int height = extent(stored.top(), stored.bottom(), screen.height());
    const auto within = [](int value, int first, int size, int screenSize) {
        // Moves the origin so that the rectangle fits: a left of 1800 with width 400, on a screen
        // starting at 0 that is 1920 wide, gives min(1800, 1520) = 1520, and a left of -50 becomes
        // 0.
        return int(std::clamp<qint64>(value, first, qint64(first) + screenSize - size));
    };
    return QRect(within(stored.left(), screen.left(), width, screen.width()),
                 within(stored.top(), screen.top(), height, screen.height()), width, height);
}
