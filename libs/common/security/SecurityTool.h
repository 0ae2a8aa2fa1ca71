#pragma once

#include "VexCommonGlobal.h"

#include <TradeRecords.h>

#include <QObject>
#include <QString>

// The policy of one security code edit registered with SecurityTools: which securities may be offered, three
// behaviour switches, the last chosen and last edited candidate, and the signals the page listens to.
class VEXCOMMON_EXPORT SecurityTool : public QObject
{
    Q_OBJECT

public:
    explicit SecurityTool(QObject *parent = nullptr);
    SecurityTool(bool autoClear, QObject *parent = nullptr);
    SecurityTool(bool autoClear, bool flag, QObject *parent = nullptr);
    ~SecurityTool() override;

    // Whether the security may be offered; this policy offers every one. Called on the GUI thread.
    virtual bool filter(const TSMdcSecurityInfoField &record) const;

    bool autoClear() const;
    void setAutoClear(bool on);
    bool enableAllEtfCode() const;
    void setEnableAllEtfCode(bool on);
    bool flag() const;

    QString &changedSymbol();
    QString &editedSymbol();

public slots:
    void slotActivited(QString text);

signals:
    void securityChanged(QString symbol);
    void securityEdited(QString symbol);
    void textChanged(QString text);
    void textEdited(QString text);
    void highLighted(QString symbol);

private:
    QString m_changedSymbol;
    QString m_editedSymbol;
    bool m_autoClear = false;
    bool m_enableAllEtfCode = false;
    bool m_flag = false;
};
