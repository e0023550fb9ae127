#include "WorkflowExtension/Components/Comments/Details/ProofDetailsCard.h"

#include <QRegularExpression>

namespace Comments {

QStringList proofDetailsLabels()
{
    return {QStringLiteral("Status"), QStringLiteral("Comments"), QStringLiteral("Due Date"), QStringLiteral("Format")};
}

QString dueDateText(const QDateTime &dueDate, const QLocale &locale, const QTimeZone &zone)
{
    // The locale's long date names the weekday and some short times carry seconds; the card
    // shows neither.
    static const QRegularExpression weekday(QStringLiteral(R"(\s*dddd[\s,]*)"));
    static const QRegularExpression seconds(QStringLiteral(R"([:.]ss?)"));
    QString datePattern = locale.dateFormat(QLocale::LongFormat);
    datePattern.replace(weekday, QStringLiteral(" "));
    QString timePattern = locale.timeFormat(QLocale::ShortFormat);
    timePattern.replace(seconds, QString());
    const QString pattern = datePattern.trimmed() + u' ' + timePattern;
    return locale.toString(dueDate.toTimeZone(zone), pattern);
}

QStringList proofDetailsValues(const Halvane::Proof &proof, const QLocale &locale, const QTimeZone &zone)
{
    return {proof.statusName(), QString::number(proof.commentCount),
            proof.dueDate ? dueDateText(*proof.dueDate, locale, zone) : QStringLiteral("No due date"),
            proof.fileExtension.toUpper()};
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
