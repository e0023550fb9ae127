/*
 * Supplies the views' named colours, fonts and resource addresses. Fixed colours come from a
 * catalogue keyed by name, where an unknown name gives black; the rest are literals or are parsed
 * with colorFromHex on each call. Fonts are set once in the constructor by pixel size, and icon
 * and image build qrc URLs under the module's Resources folder.
 */
#include "WorkflowExtension/Extensions/Theme.h"

#include "WorkflowExtension/Extensions/Color.h"

#include <QHash>

namespace {

// Ends with a slash, so subfolder names are appended directly.
const QString resources = QStringLiteral("qrc:/qt/qml/Quorvella/Extension/Resources/");

const QHash<QString, QColor> &catalogue()
{
    // A function-local static, built on the first call and shared after that.
    static const QHash<QString, QColor> colours{
        {QStringLiteral("BackgroundDark"), QColor(0x1e, 0x1f, 0x22)},
        {QStringLiteral("BackgroundDarkest"), QColor(0x15, 0x15, 0x17)},
        {QStringLiteral("BackgroundLight"), QColor(0x2a, 0x2b, 0x2f)},
        {QStringLiteral("BackgroundLightest"), QColor(0x34, 0x35, 0x3a)},
        {QStringLiteral("BorderDark"), QColor(0x0c, 0x0c, 0x0e)},
        {QStringLiteral("BorderGold"), QColor(0xc9, 0xa2, 0x27)},
        {QStringLiteral("BorderLight"), QColor(0x4a, 0x4b, 0x50)},
        {QStringLiteral("QuorvellaGreen"), QColor(0x2f, 0xa3, 0x6b)},
    };
    return colours;
}

QFont makeFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont f;
    // Pixel sizes, not point sizes, so the text size does not follow the screen's logical
    // resolution.
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

} // namespace

Theme::Theme(QObject *parent) : QObject(parent)
{
    m_fonts.largeTitle = makeFont(26);
    m_fonts.title = makeFont(22);
    m_fonts.title2 = makeFont(17);
    m_fonts.title3 = makeFont(15);
    // The only font with a weight other than Normal.
    m_fonts.headline = makeFont(13, QFont::DemiBold);
    m_fonts.subheadline = makeFont(11);
    m_fonts.body = makeFont(13);
    m_fonts.callout = makeFont(12);
    m_fonts.footnote = makeFont(10);
    m_fonts.caption = makeFont(10);
    m_fonts.caption2 = makeFont(10);
    // A copy of body that differs only in asking for no text shaping.
    m_fonts.bodyUnshaped = m_fonts.body;
    m_fonts.bodyUnshaped.setStyleStrategy(QFont::PreferNoShaping);
}

QColor Theme::named(const QString &name)
{
    // A name missing from the catalogue gives black; for example, named("Missing") returns
    // QColor(Qt::black).
    return catalogue().value(name, QColor(Qt::black));
}

QColor Theme::backgroundDark() { return named(QStringLiteral("BackgroundDark")); }
QColor Theme::backgroundDarkest() { return named(QStringLiteral("BackgroundDarkest")); }
QColor Theme::backgroundLight() { return named(QStringLiteral("BackgroundLight")); }
QColor Theme::backgroundLightest() { return named(QStringLiteral("BackgroundLightest")); }
QColor Theme::borderDark() { return named(QStringLiteral("BorderDark")); }
QColor Theme::borderGold() { return named(QStringLiteral("BorderGold")); }
QColor Theme::borderLight() { return named(QStringLiteral("BorderLight")); }
QColor Theme::quorvellaGreen() { return named(QStringLiteral("QuorvellaGreen")); }
QColor Theme::focusRing() { return QColor(0x4c, 0x9a, 0xff); }
QColor Theme::menuHighlight() { return quorvellaGreen(); }
QColor Theme::primaryText() { return QColor(0xf2, 0xf2, 0xf4); }
QColor Theme::secondaryText() { return QColor(0x9a, 0x9b, 0xa1); }
// Parsed on every call rather than stored.
QColor Theme::tileBackground() { return ::colorFromHex(QStringLiteral("#101010")); }
QColor Theme::amber() { return ::colorFromHex(QStringLiteral("#f6a500")); }
QColor Theme::red() { return QColor(0xe0, 0x3e, 0x3e); }

QColor Theme::colorFromHex(const QString &hex)
{
    // The global qualifier is needed: inside Theme, an unqualified colorFromHex would find this
    // member and call itself.
    return ::colorFromHex(hex);
}

QUrl Theme::icon(const QString &symbol)
{
    // For example, icon("gear") gives qrc:/qt/qml/Quorvella/Extension/Resources/icons/gear.svg;
    // the symbol is inserted as it is.
    return QUrl(resources + QStringLiteral("icons/") + symbol + QStringLiteral(".svg"));
}

QUrl Theme::image(const QString &name)
{
    // The same pattern as icon, under images/, and also with the .svg extension.
    return QUrl(resources + QStringLiteral("images/") + name + QStringLiteral(".svg"));
}
