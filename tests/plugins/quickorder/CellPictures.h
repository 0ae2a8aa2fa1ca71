#pragma once

// Picture comparison for the quote card's cell painter: how many pixels two grabs differ in. When they differ, both
// images are kept in the temporary folder under the given name, to be looked at.

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QString>

namespace qbtest {

inline int differingPixels(const QImage &standard, const QImage &ours, const QString &name)
{
    if (standard.size() != ours.size())
        return -1;
    const QImage a = standard.convertToFormat(QImage::Format_ARGB32);
    const QImage b = ours.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    }
    if (differing || qEnvironmentVariableIsSet("VEX_KEEP_PICTURES")) {
        QString file = name;
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        a.save(QDir::temp().filePath(file + QStringLiteral("-standard.png")));
        b.save(QDir::temp().filePath(file + QStringLiteral("-cells.png")));
    }
    return differing;
}

} // namespace qbtest
