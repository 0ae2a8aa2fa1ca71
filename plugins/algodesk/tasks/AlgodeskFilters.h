#pragma once

#include <AbstractFilterBar.h>
#include <DealDetailFilter.h>
#include <EntrustDetailFilter.h>

#include <QMap>
#include <QStringList>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QLineEdit;
class SecurityTool;

namespace algodesk {

// The algo desk's filter strip of the order or execution view: fund account, algo, parent-order (task) number
// and security code. The task numbers a row may belong to come from the algo instance tree the refresher sends.
class AlgodeskFilterBarBase : public AbstractFilterBar
{
    Q_OBJECT

public:
    explicit AlgodeskFilterBarBase(QWidget *parent);
    ~AlgodeskFilterBarBase() override;

    QVariantMap filterConditions() const override;
    // The candidate task numbers of the current choice.
    QStringList algoInstanceIds() const;

private slots:
    void slotFilterConfitionsChanged();
    void slotUpdateAlgoInstanceTrees(QVariant data);

protected:
    QComboBox *cmbBoxFundAccount = nullptr;
    QComboBox *cmbBoxAlgo = nullptr;
    QLineEdit *editTaskNo = nullptr;
    QLineEdit *editCode = nullptr;
    SecurityTool *m_pSecurityTool = nullptr;
    QMap<QString, QStringList> m_mapAlgoInstanceTrees;
};

class AlgodeskDealFilterBar : public AlgodeskFilterBarBase
{
    Q_OBJECT

public:
    explicit AlgodeskDealFilterBar(QWidget *parent = nullptr);
};

class AlgodeskEntrustFilterBar : public AlgodeskFilterBarBase
{
    Q_OBJECT

public:
    explicit AlgodeskEntrustFilterBar(QWidget *parent = nullptr);
    QVariantMap filterConditions() const override;

private:
    QCheckBox *checkRevocable = nullptr;
};

// Order rows of the desk's algo tasks only: a task number among the candidates, then the order view's own test.
class AlgodeskEntrustFilter : public EntrustDetailFilter
{
    Q_OBJECT

public:
    explicit AlgodeskEntrustFilter(QObject *parent = nullptr);
    void setFilterConditions(const QVariantMap &conditions) override;
    bool filterAcceptRows(const QVariant &row) const override;

private:
    QStringList m_lstAlgoInstanceIds;
};

// Executions of the desk's algo tasks only: the task number of the execution's order among the candidates.
class AlgodeskDealFilter : public DealDetailFilter
{
    Q_OBJECT

public:
    explicit AlgodeskDealFilter(QObject *parent = nullptr);
    void setFilterConditions(const QVariantMap &conditions) override;
    bool filterAcceptRows(const QVariant &row) const override;

private:
    QStringList m_lstAlgoInstanceIds;
};

} // namespace algodesk
