#include "AlgodeskFilters.h"

#include "AlgodeskEntrustReceiveThread.h"
#include "AlgodeskSignalCenter.h"

#include <RecordTextQt.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <TradeRecords.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>
#include <VexCommonMetaTypes.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

namespace algodesk {

namespace {

constexpr int kAccountKind = 3;

QHBoxLayout *labelled(QWidget *bar, const QString &text, QWidget *control)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *label = new QLabel(text, bar);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    row->addWidget(label);
    row->addWidget(control);
    return row;
}

} // namespace

AlgodeskFilterBarBase::AlgodeskFilterBarBase(QWidget *parent)
    : AbstractFilterBar(kAccountKind, parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    VexBusinessData *store = VexBusinessData::GetInstance();

    cmbBoxFundAccount = new QComboBox(this);
    cmbBoxFundAccount->setObjectName(QStringLiteral("cmbBoxFundAccount"));
    cmbBoxFundAccount->setView(new QListView(cmbBoxFundAccount));
    cmbBoxFundAccount->setFixedSize(140, 26);
    cmbBoxFundAccount->addItem(QStringLiteral("全部"));
    for (const QString &account : store->GetAllFundAccounts())
        cmbBoxFundAccount->addItem(account);

    cmbBoxAlgo = new QComboBox(this);
    cmbBoxAlgo->setObjectName(QStringLiteral("cmbBoxAlgo"));
    cmbBoxAlgo->setView(new QListView(cmbBoxAlgo));
    cmbBoxAlgo->setFixedSize(140, 26);
    cmbBoxAlgo->addItem(QStringLiteral("全部算法"), QString());
    QList<TSAlgoStrategyTypeField> algos;
    store->GetAlgoInfos(algos);
    for (const TSAlgoStrategyTypeField &algo : qAsConst(algos)) {
        const QString code = RecordText::toQString(algo.Code);
        const QString name = RecordText::toQString(algo.agentName);
        cmbBoxAlgo->addItem(code + QLatin1Char(' ') + name, code);
    }

    editTaskNo = new QLineEdit(this);
    editTaskNo->setObjectName(QStringLiteral("editTaskNo"));
    editTaskNo->setPlaceholderText(QStringLiteral("请输入母单编号"));
    editTaskNo->setFixedSize(140, 26);
    editCode = new QLineEdit(this);
    editCode->setObjectName(QStringLiteral("editCode"));
    editCode->setPlaceholderText(QStringLiteral("请输入证券代码"));
    editCode->setFixedSize(160, 26);
    m_pSecurityTool = new SecurityTool(this);
    TransationBackstage::GetInstance()->securityTools()->setLineEditForSecurityCode(editCode, m_pSecurityTool);

    layout->addLayout(labelled(this, QStringLiteral("资金账户"), cmbBoxFundAccount));
    layout->addLayout(labelled(this, QStringLiteral("算法名称"), cmbBoxAlgo));
    layout->addLayout(labelled(this, QStringLiteral("母单编号"), editTaskNo));
    layout->addLayout(labelled(this, QStringLiteral("证券代码"), editCode));

    connect(cmbBoxFundAccount, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &AlgodeskFilterBarBase::slotFilterConfitionsChanged);
    connect(cmbBoxAlgo, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &AlgodeskFilterBarBase::slotFilterConfitionsChanged);
    connect(editTaskNo, &QLineEdit::textChanged, this, &AlgodeskFilterBarBase::slotFilterConfitionsChanged);
    connect(editCode, &QLineEdit::textChanged, this, &AlgodeskFilterBarBase::slotFilterConfitionsChanged);
    connect(AlgodeskSignalCenter::GetInstance(), &AlgodeskSignalCenter::signalUpdateAlgoInstanceTrees, this,
        &AlgodeskFilterBarBase::slotUpdateAlgoInstanceTrees, Qt::QueuedConnection);
}

AlgodeskFilterBarBase::~AlgodeskFilterBarBase() = default;

void AlgodeskFilterBarBase::slotFilterConfitionsChanged()
{
    emit filterConditionsChanged();
}

void AlgodeskFilterBarBase::slotUpdateAlgoInstanceTrees(QVariant data)
{
    m_mapAlgoInstanceTrees = data.value<QMap<QString, QStringList>>();
    emit filterConditionsChanged();
}

QStringList AlgodeskFilterBarBase::algoInstanceIds() const
{
    QStringList candidates;
    if (cmbBoxAlgo->currentIndex() <= 0) {
        for (const QStringList &ids : m_mapAlgoInstanceTrees)
            candidates += ids;
    } else {
        const QString code = cmbBoxAlgo->currentText().split(QLatin1Char(' ')).first();
        candidates = m_mapAlgoInstanceTrees.value(code);
    }
    const QString taskNo = editTaskNo->text();
    return taskNo.isEmpty() ? candidates : candidates.filter(taskNo, Qt::CaseSensitive);
}

QVariantMap AlgodeskFilterBarBase::filterConditions() const
{
    QVariantMap conditions;
    conditions.insert(QStringLiteral("fundAccount"),
        cmbBoxFundAccount->currentIndex() <= 0 ? QString() : cmbBoxFundAccount->currentText());
    conditions.insert(QStringLiteral("securityCode"), editCode->text());
    conditions.insert(QStringLiteral("algoInstanceIds"), algoInstanceIds());
    return conditions;
}

AlgodeskDealFilterBar::AlgodeskDealFilterBar(QWidget *parent)
    : AlgodeskFilterBarBase(parent)
{
}

AlgodeskEntrustFilterBar::AlgodeskEntrustFilterBar(QWidget *parent)
    : AlgodeskFilterBarBase(parent)
{
    checkRevocable = new QCheckBox(QStringLiteral("仅显示可撤委托"), this);
    checkRevocable->setObjectName(QStringLiteral("checkRevocable"));
    checkRevocable->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    static_cast<QHBoxLayout *>(layout())->addWidget(checkRevocable);
    connect(checkRevocable, &QCheckBox::stateChanged, this, [this] { emit filterConditionsChanged(); });
}

QVariantMap AlgodeskEntrustFilterBar::filterConditions() const
{
    QVariantMap conditions = AlgodeskFilterBarBase::filterConditions();
    conditions.insert(QStringLiteral("revocable"), checkRevocable->isChecked());
    conditions.insert(QStringLiteral("tradeSide"), 99);
    return conditions;
}

AlgodeskEntrustFilter::AlgodeskEntrustFilter(QObject *parent)
    : EntrustDetailFilter(kAccountKind, parent)
{
}

void AlgodeskEntrustFilter::setFilterConditions(const QVariantMap &conditions)
{
    m_lstAlgoInstanceIds = conditions.value(QStringLiteral("algoInstanceIds")).toStringList();
    EntrustDetailFilter::setFilterConditions(conditions);
}

bool AlgodeskEntrustFilter::filterAcceptRows(const QVariant &row) const
{
    const TSEntrustEntityField order
        = row.canConvert<TSEntrustEntityField>() ? row.value<TSEntrustEntityField>() : TSEntrustEntityField {};
    if (order.algoTaskNo == 0)
        return false;
    if (!m_lstAlgoInstanceIds.contains(QString::number(quint64(order.algoTaskNo))))
        return false;
    return EntrustDetailFilter::filterAcceptRows(row);
}

AlgodeskDealFilter::AlgodeskDealFilter(QObject *parent)
    : DealDetailFilter(kAccountKind, parent)
{
}

void AlgodeskDealFilter::setFilterConditions(const QVariantMap &conditions)
{
    m_lstAlgoInstanceIds = conditions.value(QStringLiteral("algoInstanceIds")).toStringList();
    DealDetailFilter::setFilterConditions(conditions);
}

bool AlgodeskDealFilter::filterAcceptRows(const QVariant &row) const
{
    const TSExecutionEntityField execution
        = row.canConvert<TSExecutionEntityField>() ? row.value<TSExecutionEntityField>() : TSExecutionEntityField {};
    const QString entrustNo = RecordText::toQString(execution.entrustNo);
    if (entrustNo.isEmpty())
        return false;
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSEntrustEntityField order {};
    for (const QString &fundAccount : store->GetAllFundAccounts()) {
        const QString tradeAccount = store->GetTradeAccountByFundAccount(fundAccount);
        if (store->GetKalOrderByOrderID(tradeAccount, fundAccount, entrustNo, order) == 1
            || store->GetKalCreditOrderByOrderID(tradeAccount, fundAccount, entrustNo, order) == 1)
            break;
        order = TSEntrustEntityField {};
    }
    if (!m_lstAlgoInstanceIds.contains(QString::number(quint64(order.algoTaskNo))))
        return false;
    return DealDetailFilter::filterAcceptRows(row);
}

} // namespace algodesk
