#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

// One module page of the plug-in list: the plug-in that provides it and its caption.
struct PluginMenuItem
{
    QString Name;
    QString Caption;
    int FuncID = 0;
    QString Reserved; // left empty by the loader
    int ParentFuncID = 0;
};

// The module menus of "pluginlist.json", read once at start and looked up by function id afterwards.
// Loading and reading happen on the GUI thread.
class PluginListMgr
{
public:
    static PluginListMgr *GetInstance();

    // "1" on success, otherwise the error text (also logged).
    QString FillContentByCfgFile(const QString &path);
    QString FillContentByJsonString(const QString &text);
    QString LoadPluginCfg();
    // 1 = accepted, 0 = malformed.
    int loadMenuEntry(const QJsonObject &entry);

    // The item registered under `FuncID`, or an item with empty texts and zero ids.
    PluginMenuItem getMenuItem(int FuncID) const;
    // All registered items in ascending FuncID order.
    QList<PluginMenuItem> getMenuItems() const;
    QList<int> getMenuItemIds() const;

    // Forgets everything loaded; for a fresh load in the same process.
    void clear();

    PluginListMgr() = default;

private:
    QJsonObject m_root;
    QMap<int, PluginMenuItem> m_items;
    QMap<int, QList<PluginMenuItem>> m_entryItems;
    QMap<int, QVariantMap> m_entries;
    QList<int> m_entryIds;
};
