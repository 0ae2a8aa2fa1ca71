#pragma once

#include <QWidget>

namespace algodesk {

// The desk's main widget. So far an empty frame: its first load asks the hub for the basket list, and the
// texts the host sends to the desk are kept for the widgets that will read them.
class AlgodeskWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AlgodeskWidget(QWidget *parent = nullptr);

    void initialLoad();
    QString lastModuleInfo() const { return m_lastInfo; }

public slots:
    void slotOnSendInfoToModule(QString info);

private:
    QString m_lastInfo;
};

} // namespace algodesk
