#pragma once

#include "ISkin.h"
#include "VexWidgetsGlobal.h"

#include <QStringList>
#include <QWidget>

class QKeyEvent;

// Base of every module page that a plug-in publishes. The host creates the page from its meta-type id,
// calls Initialize() once, then setPluginID() with the menu's function id, and connects the signals below.
class VEXWIDGETS_EXPORT VexBaseWidgets : public QWidget, public ISkin
{
    Q_OBJECT

public:
    explicit VexBaseWidgets(QWidget *parent = nullptr);
    // Meta-type registration needs a copy constructor. Widgets cannot be copied: this builds a new page under
    // the same parent with the same title, function id and skin files, and none of the source's children.
    VexBaseWidgets(const VexBaseWidgets &other);
    ~VexBaseWidgets() override;

    VexBaseWidgets &operator=(const VexBaseWidgets &) = delete;

    // True when `object` is the address of a page alive now (a page whose first base is this class). A host
    // that created an object from a type id uses it before treating the object as a page.
    static bool isPage(const void *object);

    // Builds the page; called by the host once, right after it created the page.
    virtual void Initialize() = 0;
    // Applies the skin again and repaints; pages that cache looks override it.
    virtual void Refresh();

    void AddSkinFile(const QString &path) override;
    void LoadSkin() override;
    QStringList skinFiles() const;

    void SetTitle(const QString &title);
    QString Title() const;

    void setPluginID(int funcId);
    int pluginID() const;

signals:
    // Host to page.
    void signalHotKeyDown(const QString &key);
    void signalSendInfoToModule(const QString &moduleId, const QString &info);
    void sigT0ParamChanged();
    void sigT0WorkParamChanged();
    void sigT0WorkShutDown();
    void sigKeyEvent(QKeyEvent *event);
    void signalReceiveInfoFromModule(const QString &info);

    // Page to host (signalSendInfoToModule above travels both ways).
    void sigFilterShortKey();
    void signalSliderWindowChange(const QString &moduleId, const QString &info);
    void sigOpenfundAccountLogin(const QString &fundAccount);
    void sigRefreshFundAccount(const QString &fundAccount);

private:
    QString m_title;
    int m_pluginId = 0;
    QStringList m_skinFiles;
};
