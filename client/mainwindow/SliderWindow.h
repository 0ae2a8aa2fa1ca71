#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QWidget>

class QKeyEvent;
class QTabWidget;
class VexBaseWidgets;

// The middle of the main window: one tab per module that the logged-in user may use and that the plug-in list
// describes, in the order of the user's functions. A tab's page is created from the type its plug-in published
// the first time the tab is activated; the tab area then relays the host's signals to every page, the pages'
// requests to the host and messages from one page to another.
class SliderWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SliderWindow(QWidget *parent = nullptr);
    ~SliderWindow() override;

    // Longest wait for the security look-up before the tabs are built; tests shorten it.
    static void setSecurityWaitMilliseconds(int ms);

    QTabWidget *tabWidget() const { return m_tabWidget; }
    // The created page of a function id, or null.
    VexBaseWidgets *page(int funcId) const;
    int tabCount() const { return m_tabCount; }
    QString tabFuncId(int index) const { return tabFuncIds.value(index); }

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void onModuleChanged(int index);
    void slotOnTabBarClicked(int index);
    void onTabClosedRequest(int index);
    void slotFilterShortKey();
    void slotOnSliderWindowChange(QString moduleID, QString info);
    void slotOnSendInfoToModule(QString moduleId, QString info);
    void slotRefreshAccount(QString fundAccount);

signals:
    void sigFilebasket(QString key);
    void signalSendInfoToModule(QString moduleId, QString info);
    void sigT0ParamChanged();
    void sigT0WorkParamChanged();
    void sigT0WorkShutDown();
    void sigKeyEvent(QKeyEvent *event);
    void sigFilterShortKey();
    void sigOpenfundAccountLogin(QString fundAccount);

private:
    void waitForSecurityLookUp();
    VexBaseWidgets *createPage(int metaId) const;
    void connectPage(VexBaseWidgets *page);

    QTabWidget *m_tabWidget = nullptr;
    mutable QMutex pagesMutex;
    QMap<int, VexBaseWidgets *> pages;
    QMap<int, QString> tabFuncIds;
    int m_tabCount = 0;
    bool filterShortKey = false;
};
