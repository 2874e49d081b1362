/*
 * Turns the version text compiled in as PICTOVA_VERSION into four dotted parts, each 0..65535,
 * with zeros standing for missing or unusable parts.
 */
#include "AppVersion.h"

#include <QRegularExpression>
#include <QStringList>

#ifndef PICTOVA_VERSION
#define PICTOVA_VERSION ""
#endif

QString FormatAppVer(const QString& version)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?(?:\\.(\\d+))?$"));
    const QRegularExpressionMatch m = re.match(version.trimmed());
    if (!m.hasMatch())
        return QStringLiteral("0.0.0.0");
    QStringList parts;
    for (int i = 1; i <= 4; ++i) {
        bool ok = false;
        const int v = m.captured(i).toInt(&ok);
        // Each part is a 16-bit half of the version words.
        parts.append(QString::number(ok && v >= 0 && v <= 65535 ? v : 0));
    }
    return parts.join(u'.');
}

QString GetAppVer()
{
    return FormatAppVer(QStringLiteral(PICTOVA_VERSION));
}
