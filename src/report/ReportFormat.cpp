/*
 * Formatting shared by report and log text: line-end normalisation and the time stamp.
 */
#include "ReportFormat.h"

QString WithCrLf(const QString& text)
{
    QString out = text;
    // Turning CR LF and lone CR into LF first keeps an existing CR LF from becoming CR CR LF in
    // the last pass.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    out.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return out;
}

QString ReportTime(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
