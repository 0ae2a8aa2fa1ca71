#include "SliderWindow.h"

#include "startup/PluginListMgr.h"

#include <PluginManager.h>
#include <PluginSpec.h>
#include <SecurityTools.h>
#include <TransationBackstage.h>
#include <VexBaseWidgets.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>

#include <ClientConfig.h>
#include <SettingsGroupName.h>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMetaType>
#include <QScrollArea>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcTabs, "vex.client.tabs")

namespace {

int securityWaitMs = 5000;

bool storeHoldsSecurities()
{
    QList<TSMdcSecurityInfoField> list;
    VexBusinessData::GetInstance()->GetSecurityInfo(list);
    return !list.isEmpty();
}

} // namespace

void SliderWindow::setSecurityWaitMilliseconds(int ms)
{
    securityWaitMs = ms;
}

SliderWindow::SliderWindow(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint)
{
    waitForSecurityLookUp();

    connect(this, &SliderWindow::sigFilterShortKey, this, &SliderWindow::slotFilterShortKey);

    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget_main"));
    m_tabWidget->setTabPosition(QTabWidget::North);
    connect(m_tabWidget, &QTabWidget::tabCloseRequested, this, &SliderWindow::onTabClosedRequest);
    connect(m_tabWidget, &QTabWidget::tabBarClicked, this, &SliderWindow::slotOnTabBarClicked);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabWidget);

    const QList<int> menuIds = PluginListMgr::GetInstance()->getMenuItemIds();
    QList<TSFuncField> funcs;
    VexBusinessData::GetInstance()->GetUserFuncs(funcs);
    std::sort(
        funcs.begin(), funcs.end(), [](const TSFuncField &a, const TSFuncField &b) { return a.Order_No < b.Order_No; });
    const QString userName = QString::fromUtf8(VexBusinessData::GetInstance()->GetLoginAccount().UserName);

    QList<int> tabList;
    for (const TSFuncField &func : funcs) {
        if (menuIds.contains(func.FuncId) && !tabList.contains(func.FuncId))
            tabList << func.FuncId;
    }

    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    if (!settings.contains(QStringLiteral("Login/defaultModule")))
        settings.setValue(QStringLiteral("Login/defaultModule"), 0);
    const int defaultFuncId = settings.value(QStringLiteral("Login/defaultModule")).toInt();
    bool autoStart107 = false;
    bool autoStart123 = false;
    if (tabList.contains(107))
        autoStart107
            = settings.value(settingsGroupName(QStringLiteral("file_upload_"), userName) + QStringLiteral("/auto_start"))
                  .toInt()
            != 0;
    if (tabList.contains(123))
        autoStart123 = settings.value(QStringLiteral("StrategeApi/autoStart")).toInt() != 0;

    int defaultTab = 0;
    int tab107 = -1;
    int tab123 = -1;
    for (int funcId : tabList) {
        const PluginMenuItem item = PluginListMgr::GetInstance()->getMenuItem(funcId);
        auto *area = new QScrollArea(m_tabWidget);
        area->setObjectName(QStringLiteral("scrollArea") + QString::number(funcId));
        m_tabWidget->addTab(area, item.Caption);
        tabFuncIds.insert(m_tabCount, QString::number(funcId));
        if (funcId == defaultFuncId)
            defaultTab = m_tabCount;
        if (funcId == 107)
            tab107 = m_tabCount;
        if (funcId == 123)
            tab123 = m_tabCount;
        ++m_tabCount;
    }

    m_tabWidget->setAttribute(Qt::WA_MouseTracking);
    m_tabWidget->installEventFilter(this);

    if (tab107 >= 0 && autoStart107)
        onModuleChanged(tab107);
    if (tab123 >= 0 && autoStart123)
        onModuleChanged(tab123);
    if (m_tabCount > 0) {
        m_tabWidget->setCurrentIndex(defaultTab);
        onModuleChanged(defaultTab);
    }
}

SliderWindow::~SliderWindow() = default;

void SliderWindow::waitForSecurityLookUp()
{
    // Securities already in the store need no wait; the look-up announces only the first fill, and a start
    // after that announcement would otherwise cost the whole wait.
    if (storeHoldsSecurities())
        return;
    QEventLoop loop;
    connect(TransationBackstage::GetInstance()->securityTools(), &SecurityTools::sigSecurityInitFinished, &loop,
        &QEventLoop::quit);
    QTimer::singleShot(securityWaitMs, &loop, &QEventLoop::quit);
    if (storeHoldsSecurities())
        return;
    loop.exec();
}

VexBaseWidgets *SliderWindow::page(int funcId) const
{
    QMutexLocker locker(&pagesMutex);
    return pages.value(funcId, nullptr);
}

VexBaseWidgets *SliderWindow::createPage(int metaId) const
{
    // A published id that names no page type would be cast to one. Value types of QObject classes carry no
    // meta-object in the type system, so the object is created and kept only if it turned out to be a page.
    if (metaId == QMetaType::UnknownType || !QMetaType::isRegistered(metaId))
        return nullptr;
    const QMetaType::TypeFlags flags = QMetaType::typeFlags(metaId);
    if (flags & (QMetaType::PointerToQObject | QMetaType::PointerToGadget | QMetaType::IsEnumeration))
        return nullptr;
    void *object = QMetaType::create(metaId);
    if (object == nullptr)
        return nullptr;
    if (!VexBaseWidgets::isPage(object)) {
        QMetaType::destroy(metaId, object);
        return nullptr;
    }
    return static_cast<VexBaseWidgets *>(object);
}

void SliderWindow::onModuleChanged(int index)
{
    if (!tabFuncIds.contains(index))
        return;
    const int funcId = tabFuncIds.value(index).toInt();
    {
        QMutexLocker locker(&pagesMutex);
        if (pages.contains(funcId))
            return;
    }
    const PluginMenuItem item = PluginListMgr::GetInstance()->getMenuItem(funcId);
    auto *area = m_tabWidget->findChild<QScrollArea *>(QStringLiteral("scrollArea") + QString::number(funcId));
    if (area == nullptr)
        return;
    const QList<PluginSpec *> specs = PluginManager::plugins();
    for (PluginSpec *spec : specs) {
        if (spec->name() != item.Name)
            continue;
        qCDebug(lcTabs) << "obj:" << spec->metaData() << ". name:" << spec->name();
        if (spec->plugin() == nullptr)
            continue;
        QObject *object = PluginManager::getObjectByName(spec->name());
        if (object == nullptr)
            continue;
        const int metaId = object->property("metaId").toInt();
        VexBaseWidgets *page = createPage(metaId);
        if (page == nullptr) {
            qCWarning(lcTabs) << "module" << funcId << "of plug-in" << spec->name() << "published no page type";
            continue;
        }
        page->setObjectName(QStringLiteral("pluginWidget") + QString::number(funcId));
        area->setWidget(page);
        area->setWidgetResizable(true);
        area->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        page->Initialize();
        page->setPluginID(funcId);
        connectPage(page);
        QMutexLocker locker(&pagesMutex);
        pages.insert(funcId, page);
    }
}

void SliderWindow::connectPage(VexBaseWidgets *page)
{
    connect(this, &SliderWindow::sigFilebasket, page, &VexBaseWidgets::signalHotKeyDown);
    connect(this, &SliderWindow::signalSendInfoToModule, page, &VexBaseWidgets::signalSendInfoToModule);
    connect(this, &SliderWindow::sigT0ParamChanged, page, &VexBaseWidgets::sigT0ParamChanged);
    connect(this, &SliderWindow::sigT0WorkParamChanged, page, &VexBaseWidgets::sigT0WorkParamChanged);
    connect(this, &SliderWindow::sigT0WorkShutDown, page, &VexBaseWidgets::sigT0WorkShutDown);
    connect(this, &SliderWindow::sigKeyEvent, page, &VexBaseWidgets::sigKeyEvent);

    connect(page, &VexBaseWidgets::sigFilterShortKey, this, &SliderWindow::sigFilterShortKey);
    connect(page, &VexBaseWidgets::signalSliderWindowChange, this, &SliderWindow::slotOnSliderWindowChange);
    connect(page, &VexBaseWidgets::signalSendInfoToModule, this, &SliderWindow::slotOnSendInfoToModule);
    connect(page, &VexBaseWidgets::sigOpenfundAccountLogin, this, &SliderWindow::sigOpenfundAccountLogin);
    connect(page, &VexBaseWidgets::sigRefreshFundAccount, this, &SliderWindow::slotRefreshAccount);
}

void SliderWindow::slotOnTabBarClicked(int index)
{
    onModuleChanged(index);
}

void SliderWindow::onTabClosedRequest(int index)
{
    m_tabWidget->removeTab(index);
}

void SliderWindow::slotFilterShortKey()
{
    filterShortKey = true;
}

void SliderWindow::slotOnSliderWindowChange(QString, QString) { }

void SliderWindow::slotOnSendInfoToModule(QString moduleId, QString info)
{
    bool ok = false;
    const int funcId = moduleId.toInt(&ok, 10);
    if (!ok)
        return;
    VexBaseWidgets *target = page(funcId);
    if (target != nullptr)
        emit target->signalReceiveInfoFromModule(info);
}

void SliderWindow::slotRefreshAccount(QString fundAccount)
{
    VexBizLogic::GetInstance()->reInitFundAccount(fundAccount);
}

bool SliderWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tabWidget && event->type() == QEvent::ShortcutOverride) {
        emit sigKeyEvent(static_cast<QKeyEvent *>(event));
        if (filterShortKey) {
            filterShortKey = false;
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
