/*
 * Normalises font family names and resolves a name through fontconfig. unique() relies on
 * withoutFoundry() to compare names by family alone. match() stands on its own: it fills a
 * family-only pattern with configuration and default substitutions before asking for the best
 * font.
 */
#include "settings/FontFamilies.h"

#include <QRegularExpression>
#include <QSet>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace FontFamilies {

QString withoutFoundry(const QString& family) {
    // Only a bracketed tag at the very end is removed, so "A [b] [c]" becomes "A [b]".
    static const QRegularExpression tag(QStringLiteral("\\s*\\[[^\\[\\]]*\\]\\s*$"));
    QString name = family;
    name.remove(tag);
    // A name that is nothing but a tag, such as "[x]", would come out empty, so it is returned
    // whole.
    return name.isEmpty() ? family : name;
}

QStringList unique(const QStringList& families) {
    QStringList names;
    QSet<QString> seen;
    for (const QString& family : families) {
        const QString name = withoutFoundry(family);
        const QString key = name.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        names << name;
    }
    return names;
}

QString match(const QString& name) {
    // Fontconfig must be initialised first; if that fails there is no answer.
    if (!FcInit())
        return QString();
    using Pattern = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;
    // The name as one family, not parsed as a pattern: a hyphen or a colon
    // in it is part of the name.
    Pattern pattern(FcPatternCreate(), &FcPatternDestroy);
    if (!pattern)
        return QString();
    const QByteArray utf8 = name.toUtf8();
    FcPatternAddString(pattern.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(utf8.constData()));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern found(FcFontMatch(nullptr, pattern.get(), &result), &FcPatternDestroy);
    FcChar8* family = nullptr;
    if (!found || FcPatternGetString(found.get(), FC_FAMILY, 0, &family) != FcResultMatch)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(family));
}

} // namespace FontFamilies
