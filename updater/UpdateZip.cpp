// updatezip <archive> <folder> <file>...: the zip archive of the named files below the folder, in the order given,
// for the update packages. Each entry holds only its name, its bytes, a fixed time and mode 0644, or 0755 when the
// file is executable by its owner: the same files always give the same archive, and so the same digest, which is
// what lets the updater leave an unchanged package alone. Owners, access and change times never go in.
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

constexpr quint32 kRegularFile = 0100000;
constexpr uint kUnixHost = 3;

int fail(const QString &text)
{
    std::fprintf(stderr, "updatezip: %s\n", qPrintable(text));
    return 1;
}

QString addEntry(QuaZip &zip, const QDir &folder, const QString &name)
{
    const QFileInfo source(folder.filePath(name));
    if (QDir::isAbsolutePath(name) || QDir::cleanPath(name) != name || name.startsWith(QLatin1String("../")))
        return QStringLiteral("%1 is not a plain path below the folder").arg(name);
    if (source.isSymLink() || !source.isFile())
        return QStringLiteral("%1 is not a regular file").arg(source.filePath());
    QFile in(source.filePath());
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(source.filePath(), in.errorString());

    QuaZipNewInfo info(name);
    info.dateTime = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    const quint32 mode = source.permission(QFileDevice::ExeOwner) ? 0755 : 0644;
    info.externalAttr = (kRegularFile | mode) << 16;
    QuaZipFile out(&zip);
    if (!out.open(QIODevice::WriteOnly, info))
        return QStringLiteral("cannot add %1").arg(name);
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        if (block.isEmpty() || out.write(block) != block.size())
            return QStringLiteral("cannot add %1").arg(name);
    }
    out.close();
    return out.getZipError() == 0 ? QString() : QStringLiteral("cannot add %1").arg(name);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3)
        return fail(QStringLiteral("usage: updatezip <archive> <folder> <file>..."));
    const QString archive = args.at(0);
    const QDir folder(args.at(1));

    QFile::remove(archive);
    QuaZip zip(archive);
    zip.setFileNameCodec("UTF-8");
    zip.setOsCode(kUnixHost);
    if (!zip.open(QuaZip::mdCreate))
        return fail(QStringLiteral("cannot create %1").arg(archive));
    QString error;
    for (const QString &name : args.mid(2)) {
        error = addEntry(zip, folder, name);
        if (!error.isEmpty())
            break;
    }
    zip.close();
    if (error.isEmpty() && zip.getZipError() != 0)
        error = QStringLiteral("cannot write %1").arg(archive);
    if (!error.isEmpty()) {
        QFile::remove(archive);
        return fail(error);
    }
    return 0;
}
