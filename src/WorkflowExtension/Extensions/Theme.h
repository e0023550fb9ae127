#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The desktop's text styles by role.
struct ThemeFonts
{
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QFont largeTitle MEMBER largeTitle CONSTANT)
    Q_PROPERTY(QFont title MEMBER title CONSTANT)
    Q_PROPERTY(QFont title2 MEMBER title2 CONSTANT)
    Q_PROPERTY(QFont title3 MEMBER title3 CONSTANT)
    Q_PROPERTY(QFont headline MEMBER headline CONSTANT)
    Q_PROPERTY(QFont subheadline MEMBER subheadline CONSTANT)
    Q_PROPERTY(QFont body MEMBER body CONSTANT)
    Q_PROPERTY(QFont callout MEMBER callout CONSTANT)
    Q_PROPERTY(QFont footnote MEMBER footnote CONSTANT)
    Q_PROPERTY(QFont caption MEMBER caption CONSTANT)
    Q_PROPERTY(QFont caption2 MEMBER caption2 CONSTANT)
    // `body` for text laid out again and again (the grid's tiles): shaped only where its script
    // needs it, so Latin text goes without kerning and ligatures.
    Q_PROPERTY(QFont bodyUnshaped MEMBER bodyUnshaped CONSTANT)

public:
    QFont largeTitle, title, title2, title3, headline, subheadline, body, callout, footnote, caption, caption2;
    QFont bodyUnshaped;
};

// The extension's look in one place: the named colours, the font roles and our own icons and
// images, named after the symbols the views use. QML: `Theme.backgroundDarkest`,
// `Theme.font.headline`, `Theme.icon("checkmark")`, `Theme.colorFromHex("#f6a500")`.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QColor backgroundDark READ backgroundDark CONSTANT FINAL)
    Q_PROPERTY(QColor backgroundDarkest READ backgroundDarkest CONSTANT FINAL)
    Q_PROPERTY(QColor backgroundLight READ backgroundLight CONSTANT FINAL)
    Q_PROPERTY(QColor backgroundLightest READ backgroundLightest CONSTANT FINAL)
    Q_PROPERTY(QColor borderDark READ borderDark CONSTANT FINAL)
    Q_PROPERTY(QColor borderGold READ borderGold CONSTANT FINAL)
    Q_PROPERTY(QColor borderLight READ borderLight CONSTANT FINAL)
    Q_PROPERTY(QColor quorvellaGreen READ quorvellaGreen CONSTANT FINAL)
    // The keyboard focus ring: apart from the green of a selection and the greys of hover and borders.
    Q_PROPERTY(QColor focusRing READ focusRing CONSTANT FINAL)
    // The outline of a menu's current entry (the one Return picks): at least 3:1 against the menu's
    // "BackgroundLight" and the entry's "BackgroundLightest" fill, so the keys' place shows.
    Q_PROPERTY(QColor menuHighlight READ menuHighlight CONSTANT FINAL)
    // Text on the dark backgrounds, and the secondary colour of section titles.
    Q_PROPERTY(QColor primaryText READ primaryText CONSTANT FINAL)
    Q_PROPERTY(QColor secondaryText READ secondaryText CONSTANT FINAL)
    // The colours the views give by hexadecimal text: proof tile background, comment amber, alerts.
    Q_PROPERTY(QColor tileBackground READ tileBackground CONSTANT FINAL)
    Q_PROPERTY(QColor amber READ amber CONSTANT FINAL)
    Q_PROPERTY(QColor red READ red CONSTANT FINAL)
    Q_PROPERTY(ThemeFonts font READ font CONSTANT FINAL)

public:
    explicit Theme(QObject *parent = nullptr);

    static QColor backgroundDark();
    static QColor backgroundDarkest();
    static QColor backgroundLight();
    static QColor backgroundLightest();
    static QColor borderDark();
    static QColor borderGold();
    static QColor borderLight();
    static QColor quorvellaGreen();
    static QColor focusRing();
    static QColor menuHighlight();
    static QColor primaryText();
    static QColor secondaryText();
    static QColor tileBackground();
    static QColor amber();
    static QColor red();
    const ThemeFonts &font() const { return m_fonts; }

    // A named colour of the catalogue ("BackgroundDarkest", "QuorvellaGreen", ...); black when unknown.
    Q_INVOKABLE static QColor named(const QString &name);
    Q_INVOKABLE static QColor colorFromHex(const QString &hex);
    // Our SVG icon for a symbol name ("checkmark", "xmark", "arrow.clockwise", ...).
    Q_INVOKABLE static QUrl icon(const QString &symbol);
    // An image of the catalogue: "Logo", "Placeholder".
    Q_INVOKABLE static QUrl image(const QString &name);

private:
    ThemeFonts m_fonts;
};
