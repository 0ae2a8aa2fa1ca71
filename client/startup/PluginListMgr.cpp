/*
 * Loads the module menus from JSON into maps keyed by function id and answers lookups from them. A
 * file passes through FillContentByCfgFile() to FillContentByJsonString(), which checks the outer
 * shape, and on to LoadPluginCfg(), which hands each menu to loadMenuEntry(). Success travels back
 * as the text "1", anything else is an error message. Loading adds to what is already held, so
 * clear() comes before a fresh load.
 */
#include "PluginListMgr.h"

#include "ClientConstants.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTextStream>

PluginListMgr *PluginListMgr::GetInstance()
{
    static PluginListMgr instance;
    return &instance;
}

QString PluginListMgr::FillContentByCfgFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString result = QStringLiteral("error in opening config file: ") + path;
        qWarning().noquote() << "plug-in list not loaded, the main window has no modules:" << result << "-"
                             << file.errorString();
        return result;
    }
    QTextStream stream(&file);
    stream.setCodec("utf-8");
    const QString text = stream.readAll();
    const QString result = FillContentByJsonString(text);
    if (result != QLatin1String("1")) {
        // Without it the main window opens with no modules: say which file and what is wrong, where it shows.
        QJsonParseError error {};
        // The first parse handed back only a message, so the text is parsed again for the
        // position. The offset counts UTF-8 bytes, not characters: a Chinese character before the
        // error adds three. When the JSON is valid but has the wrong shape, no offset is shown.
        QJsonDocument::fromJson(text.toUtf8(), &error);
        const QString where
            = error.error != QJsonParseError::NoError ? QStringLiteral(" (at offset %1)").arg(error.offset) : QString();
        qWarning().noquote() << QStringLiteral("plug-in list %1 not loaded in full: %2%3").arg(path, result, where);
    }
    return result;
}

QString PluginListMgr::FillContentByJsonString(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        const QString result = QStringLiteral("error in parsing config file. error info:") + error.errorString();
        qDebug().noquote() << result;
        return result;
    }
    // A document whose top level is an array yields an empty object here and so ends in the
    // wrong-format message below.
    const QJsonObject root = document.object();
    if (root.contains(PluginListKeys::MenuList) && root.value(PluginListKeys::MenuList).isArray()) {
        m_root = root;
        return LoadPluginCfg();
    }
    const QString result = QStringLiteral("wrong json format for %1.").arg(PluginListKeys::MenuList);
    qDebug().noquote() << result;
    return result;
}

QString PluginListMgr::LoadPluginCfg()
{
    QString result = QStringLiteral("1");
    const QJsonArray menus = m_root.value(PluginListKeys::MenuList).toArray();
    for (const QJsonValue &value : menus) {
        const QJsonObject entry = value.toObject();
        if (loadMenuEntry(entry) == 0) {
            // The loop goes on after a malformed menu. With three menus and a bad second one, the
            // first and third are loaded and the caller still gets this error.
            result = QStringLiteral("wrong json format for subMenu.");
            qDebug().noquote() << result << entry.toVariantMap();
        }
    }
    return result;
}

int PluginListMgr::loadMenuEntry(const QJsonObject &entry)
{
    if (!entry.contains(PluginListKeys::FuncID) || !entry.contains(PluginListKeys::Caption)
        || !entry.contains(PluginListKeys::SubMenu))
        return 0;

    // toInt() gives 0 for anything but a JSON number, so an id written as the text "12" is
    // registered as 0.
    const int entryId = entry.value(PluginListKeys::FuncID).toInt();
    m_entries.insert(entryId, entry.toVariantMap());
    // The ids keep the order of the file, which the map, sorted by id, does not.
    m_entryIds.append(entryId);

    const QJsonValue subMenu = entry.value(PluginListKeys::SubMenu);
    // The menu itself is already registered at this point, so a subMenu of the wrong type reports
    // failure but leaves the menu without items.
    if (!subMenu.isArray())
        return 0;
    const QJsonArray items = subMenu.toArray();
    for (const QJsonValue &value : items) {
        const QJsonObject object = value.toObject();
        // An item lacking one of the three keys is passed over without a log line, and its menu
        // still counts as accepted.
        if (!object.contains(PluginListKeys::FuncID) || !object.contains(PluginListKeys::Name)
            || !object.contains(PluginListKeys::Caption))
            continue;
        PluginMenuItem item;
        item.Name = object.value(PluginListKeys::Name).toString();
        item.Caption = object.value(PluginListKeys::Caption).toString();
        item.FuncID = object.value(PluginListKeys::FuncID).toInt();
        item.ParentFuncID = entryId;
        // A repeated FuncID replaces the earlier item here, while the list per menu keeps both. If
        // menus 1 and 2 both hold item 7, a lookup of 7 gives the one with ParentFuncID 2 when
        // menu 2 comes later.
        m_items.insert(item.FuncID, item);
        m_entryItems[entryId].append(item);
    }
    return 1;
}

PluginMenuItem PluginListMgr::getMenuItem(int FuncID) const
{
    return m_items.value(FuncID);
}

QList<PluginMenuItem> PluginListMgr::getMenuItems() const
{
    return m_items.values();
}

QList<int> PluginListMgr::getMenuItemIds() const
{
    // Same ascending order as getMenuItems(), so equal positions in both lists belong together.
    return m_items.keys();
}

void PluginListMgr::clear()
{
    m_root = QJsonObject();
    m_items.clear();
    m_entryItems.clear();
    m_entries.clear();
    m_entryIds.clear();
}
