#include "WorkflowExtension/Components/Comments/Details/ProofDetailsCard.h"

#include <QRegularExpression>
#include "Platform/VisibleText.h"

namespace Comments {

QStringList proofDetailsLabels()
{
    return {QStringLiteral("Status"), QStringLiteral("Comments"), QStringLiteral("Due Date"), QStringLiteral("Format")};
}

namespace {

bool isSeparator(QChar c)
{
    return c.isSpace() || c.isPunct();
}

// The locale's long date pattern without its weekday field. The field goes with the separators
// that tie it to the rest (spaces, and commas of any script), so nothing dangles at either end.
QString longDateWithoutWeekday(const QLocale &locale)
{
    const QString pattern = locale.dateFormat(QLocale::LongFormat);
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || pattern.at(i) != u'd')
            continue;
        qsizetype end = i;
        while (end < pattern.size() && pattern.at(end) == u'd')
            ++end;
        if (end - i < 3) { // a day of the month
            i = end - 1;
            continue;
        }
        qsizetype from = i;
        qsizetype to = end;
        qsizetype before = i;
        while (before > 0 && isSeparator(pattern.at(before - 1)))
            --before;
        if (before == 0) { // the date begins with it: the separators after it go
            from = 0;
            while (to < pattern.size() && isSeparator(pattern.at(to)))
                ++to;
        } else { // elsewhere: the separators before it go
            from = before;
        }
        return (pattern.left(from) + pattern.mid(to)).trimmed();
    }
    return pattern;
}

} // namespace

QString dueDateText(const QDateTime &dueDate, const QLocale &locale, const QTimeZone &zone)
{
    // The card shows the long date without its weekday and the short time without seconds.
    static const QRegularExpression seconds(QStringLiteral(R"([:.]ss?)"));
    QString timePattern = locale.timeFormat(QLocale::ShortFormat);
    timePattern.replace(seconds, QString());
    const QString pattern = longDateWithoutWeekday(locale) + u' ' + timePattern;
    return locale.toString(dueDate.toTimeZone(zone), pattern);
}

QStringList proofDetailsValues(const Halvane::Proof &proof, const QLocale &locale, const QTimeZone &zone)
{
    return {proof.statusName(), QString::number(proof.commentCount),
            proof.dueDate ? dueDateText(*proof.dueDate, locale, zone) : QStringLiteral("No due date"),
            Platform::visibleText(proof.fileExtension.toUpper())};
}

DetailsValueColour proofDetailsValueColour(const Halvane::Proof &proof, int row)
{
    if (row == 0 && (proof.status == 10 || proof.status == 30))
        return DetailsValueColour::quorvellaGreen;
    if (row == 2 && proof.isOverdue)
        return DetailsValueColour::red;
    return DetailsValueColour::secondary;
}

} // namespace Comments
