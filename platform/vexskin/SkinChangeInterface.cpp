/*
 * Loads the two skin tables from embedded resources when the singleton is first requested and then
 * answers look-ups from those hashes. Each look-up goes through table(), which picks the hash by
 * kind; getSkinValue passes the current skinKind. Style sheets take another path: styleSheet reads
 * the .qss resources again at each call and keeps nothing.
 */
#include "SkinChangeInterface.h"

#include <QDir>
#include <QFile>

namespace {

// A file that cannot be opened reads as an empty text, which parses to an empty table, so every
// key of that skin then yields an empty value.
QString readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

SkinChangeInterface *SkinChangeInterface::getInstance()
{
    // Deliberately never destroyed: pages and threads may still ask for colours while the process ends.
    static SkinChangeInterface *const instance = new SkinChangeInterface;
    return instance;
}

SkinChangeInterface::SkinChangeInterface()
    : m_dark(parseSkinTable(readResource(QStringLiteral(":/vexskin/skins/darkblue.skin"))))
    , m_light(parseSkinTable(readResource(QStringLiteral(":/vexskin/skins/lightblue.skin"))))
{
}

SkinChangeInterface::~SkinChangeInterface() = default;

QString SkinChangeInterface::getSkinValue(const QString &key)
{
    return skinValue(skinKind, key);
}

QString SkinChangeInterface::skinValue(int kind, const QString &key) const
{
    return table(kind).value(key);
}

QStringList SkinChangeInterface::keys(int kind) const
{
    return table(kind).keys();
}

QString SkinChangeInterface::skinFolder(int kind)
{
    return kind == DarkBlue ? QStringLiteral("darkblue") : QStringLiteral("lightblue");
}

QString SkinChangeInterface::styleSheet(int kind)
{
    const QDir folder(QStringLiteral(":/resource/style/") + skinFolder(kind));
    QString sheet;
    // Sorting by name fixes the joining order; a later rule of equal specificity wins in a style
    // sheet, so renaming a file can change the look.
    for (const QString &name : folder.entryList({ QStringLiteral("*.qss") }, QDir::Files, QDir::Name))
        sheet += readResource(folder.filePath(name));
    return sheet;
}

QHash<QString, QString> SkinChangeInterface::parseSkinTable(const QString &text)
{
    QHash<QString, QString> values;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        const int bar = line.indexOf(QLatin1Char('|'));
        if (bar <= 0)
            continue;
        const QString key = line.left(bar).trimmed();
        if (key.isEmpty() || values.contains(key))
            continue;
        // Only the first bar splits: "a | b|c" gives the key "a" and the value "b|c".
        values.insert(key, line.mid(bar + 1).trimmed());
    }
    return values;
}

const QHash<QString, QString> &SkinChangeInterface::table(int kind) const
{
    return kind == DarkBlue ? m_dark : m_light;
}
