#pragma once

#include <QString>
#include <QWidget>

class DealDetailWidget;
class EntrustDetailWidget;
class PositionDetailFilterBar;
class PositionDetailWidget;
class QScrollArea;
class QSplitter;
class QTabWidget;

namespace algodesk {

class AlgodeskDealFilterBar;
class AlgodeskEntrustFilterBar;
class AlgodeskEntrustReceiveThread;
class InstanceTradeManagerWidget;
class InstanceTradeOperatorWidget;
class InstanceTradeWidget;

// The desk's main widget: the order entry and the basket rows editor on top, the algo task manager and the
// position, order and execution views of the algo desk in tabs below.
class AlgodeskWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AlgodeskWidget(QWidget *parent = nullptr);
    ~AlgodeskWidget() override;

    // The first load, once the bus endpoint exists: accounts into the order entry, then the basket list.
    void initialLoad();
    QString lastModuleInfo() const { return m_lastInfo; }

    InstanceTradeWidget *orderEntry() const { return m_entry; }
    InstanceTradeOperatorWidget *rowsEditor() const { return m_operator; }
    InstanceTradeManagerWidget *taskManager() const { return m_manager; }
    QTabWidget *tabs() const { return m_tabs; }
    QSplitter *splitter() const { return m_splitter; }
    QScrollArea *entryScrollArea() const { return m_scroll; }

public slots:
    // Any text from the host refreshes the basket list.
    void slotOnSendInfoToModule(QString info);

private:
    QSplitter *m_splitter = nullptr;
    QScrollArea *m_scroll = nullptr;
    QTabWidget *m_tabs = nullptr;
    InstanceTradeWidget *m_entry = nullptr;
    InstanceTradeOperatorWidget *m_operator = nullptr;
    InstanceTradeManagerWidget *m_manager = nullptr;
    PositionDetailFilterBar *m_positionBar = nullptr;
    PositionDetailWidget *m_positions = nullptr;
    AlgodeskEntrustReceiveThread *m_groups = nullptr;
    AlgodeskEntrustFilterBar *m_entrustBar = nullptr;
    EntrustDetailWidget *m_entrusts = nullptr;
    AlgodeskDealFilterBar *m_dealBar = nullptr;
    DealDetailWidget *m_deals = nullptr;
    QString m_lastInfo;
};

} // namespace algodesk
