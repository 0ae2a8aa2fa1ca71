#pragma once

#include <AbstractFilter.h>
#include <AbstractFilterBar.h>
#include <DetailViewSupport.h>

#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class SecurityTool;

// Row test of the algo task view. Conditions: "fundAccount" (exact), "securityCode" (part of the code),
// "algoName" (exact strategy name), "algoTaskId" (part of the task number) and "unfinished" (hide tasks in a
// final state). Runs on the model's worker thread.
class AlgoTaskDetailFilter : public AccountCodeFilter
{
    Q_OBJECT

public:
    AlgoTaskDetailFilter(int api, QObject *parent = nullptr);

    void setFilterConditions(const QVariantMap &conditions) override;
    bool filterAcceptRows(const QVariant &row) const override;

private:
    QString algoName;
    QString algoTaskId;
    bool unfinished = false;
};

// Filter strip of the algo task view: fund account, algorithm, task number, security code and a switch for
// unfinished tasks only.
class AlgoTaskDetailFilterBar : public AbstractFilterBar
{
    Q_OBJECT

public:
    AlgoTaskDetailFilterBar(int api, SecurityTool *tool, QWidget *parent = nullptr);
    ~AlgoTaskDetailFilterBar() override;

    QVariantMap filterConditions() const override;

private slots:
    void slotFilterConfitionsChanged();

private:
    QComboBox *m_accounts = nullptr;
    QComboBox *m_algos = nullptr;
    QLineEdit *m_taskNo = nullptr;
    QLineEdit *m_securityCode = nullptr;
    QCheckBox *m_unfinished = nullptr;
    SecurityTool *m_tool = nullptr;
};
