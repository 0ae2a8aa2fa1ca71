/*
 * Decides which algo tasks become rows, and builds the strip of controls in which the user sets
 * the conditions. The bar announces a change with a signal that carries no values; its owner then
 * fetches the complete map with filterConditions, and the map ends up in the filter's
 * setFilterConditions. The keys of that map are the contract between the two classes. An empty
 * string or false means that a condition does not restrict.
 */
#include "AlgoTaskDetailFilter.h"

#include <RecordTextQt.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>
#include <VexCommonMetaTypes.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpressionValidator>

namespace {

// The delegate offers no button for these four states.
bool isFinal(int status)
{
    return status == 8 || status == 9 || status == 14 || status == 18;
}

} // namespace

AlgoTaskDetailFilter::AlgoTaskDetailFilter(int api, QObject *parent)
    : AccountCodeFilter(api, parent)
{
}

// Each call replaces the whole set: a key absent from the map reads as an empty string or false
// and so lifts its condition. The model's worker makes this call and the row tests one after the
// other on its own thread, which is why no lock is taken.
void AlgoTaskDetailFilter::setFilterConditions(const QVariantMap &conditions)
{
    AccountCodeFilter::setFilterConditions(conditions);
    algoName = conditions.value(QStringLiteral("algoName")).toString();
    algoTaskId = conditions.value(QStringLiteral("algoTaskId")).toString();
    unfinished = conditions.value(QStringLiteral("unfinished")).toBool();
}

bool AlgoTaskDetailFilter::filterAcceptRows(const QVariant &row) const
{
    // The cast folds two range checks into one: a negative api turns into a huge unsigned number,
    // so -1 lets every row through just as 4 does.
    if (unsigned(api()) > 3)
        return true;
    // Zeroed so that a variant holding no task still gives the tests below defined, empty fields.
    TSAlgoTaskEntityField record {};
    if (row.userType() == qMetaTypeId<TSAlgoTaskEntityField>())
        record = row.value<TSAlgoTaskEntityField>();
    else if (row.canConvert<TSAlgoTaskEntityField>())
        record = row.value<TSAlgoTaskEntityField>();
    if (!accepted.accepts(RecordText::toQString(record.fundAccount), RecordText::toQString(record.securityCode)))
        return false;
    if (!algoName.isEmpty() && algoName != RecordText::toQString(record.strategyName))
        return false;
    // Looks for the typed digits anywhere in the decimal number: "12" finds 12, 112 and 1203.
    if (!algoTaskId.isEmpty() && !QString::number(int(record.algoTaskNo)).contains(algoTaskId))
        return false;
    if (unfinished && isFinal(int(record.taskStatus)))
        return false;
    return true;
}

// ---- Filter bar --------------------------------------------------------------------------------------------------

namespace {

// The returned layout has no parent yet; the caller's addLayout takes it over. An empty text adds
// no label, as for the check box, which brings its own caption.
QHBoxLayout *group(const QString &labelText, QWidget *control, QWidget *parent)
{
    auto *layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    if (!labelText.isEmpty()) {
        auto *label = new QLabel(labelText, parent);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        label->setContextMenuPolicy(Qt::NoContextMenu);
        layout->addWidget(label);
    }
    control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    control->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(control);
    return layout;
}

} // namespace

AlgoTaskDetailFilterBar::AlgoTaskDetailFilterBar(int api, SecurityTool *tool, QWidget *parent)
    : AbstractFilterBar(api, parent)
    , m_tool(tool)
{
    m_accounts = new QComboBox(this);
    m_accounts->setObjectName(QStringLiteral("cmbBoxFundAccount"));
    m_accounts->setFixedSize(140, 26);
    m_accounts->setView(new QListView(m_accounts));
    // The "all" entry has to stay at index 0 in both lists, because filterConditions reads index 0
    // as no restriction.
    m_accounts->addItem(QStringLiteral("全部"));
    m_algos = new QComboBox(this);
    m_algos->setObjectName(QStringLiteral("cmbBoxFundAccount"));
    m_algos->setFixedSize(140, 26);
    m_algos->setView(new QListView(m_algos));
    m_algos->addItem(QStringLiteral("全部"));
    m_taskNo = new QLineEdit(this);
    m_taskNo->setFixedSize(140, 26);
    m_taskNo->setPlaceholderText(QStringLiteral("请输入母单编号"));
    m_securityCode = new QLineEdit(this);
    m_securityCode->setFixedSize(160, 26);
    m_securityCode->setPlaceholderText(QStringLiteral("请输入证券代码"));
    m_unfinished = new QCheckBox(QStringLiteral("仅显示未终结实例"), this);
    // Created after the edit it serves, so that it is also deleted after it.
    if (!m_tool)
        m_tool = new SecurityTool(this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addLayout(group(QStringLiteral("资金账户"), m_accounts, this));
    layout->addLayout(group(QStringLiteral("算法名称"), m_algos, this));
    layout->addLayout(group(QStringLiteral("母单编号"), m_taskNo, this));
    layout->addLayout(group(QStringLiteral("证券代码"), m_securityCode, this));
    layout->addLayout(group(QString(), m_unfinished, this));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setContextMenuPolicy(Qt::NoContextMenu);

    // Digits only; the edit owns the validator and deletes it with itself.
    m_securityCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^(\\d+)$")), m_securityCode));
    TransationBackstage::GetInstance()->securityTools()->setLineEditForSecurityCode(m_securityCode, m_tool);

    VexBusinessData *store = VexBusinessData::GetInstance();
    QStringList accounts;
    // The same choice by api as in the worker's reload, so the list offers the accounts whose
    // tasks are read. Any other api leaves just the "all" entry.
    if (api == 2)
        accounts = store->GetCreditFundAccounts();
    else if (api == 3)
        accounts = store->GetAllFundAccounts();
    else if (api == 0 || api == 1)
        accounts = store->GetFundAccounts();
    for (const QString &account : qAsConst(accounts))
        m_accounts->addItem(account);
    QList<TSAlgoStrategyTypeField> algos;
    store->GetAlgoInfos(algos);
    for (const TSAlgoStrategyTypeField &algo : qAsConst(algos)) {
        const QString code = RecordText::toQString(algo.Code);
        // The user sees code and agent name, but the code alone is kept as item data, since the
        // filter compares it with the strategy name of a task.
        m_algos->addItem(code + QLatin1Char(' ') + RecordText::toQString(algo.agentName), code);
    }

    // Connected after the lists are filled, so building the bar announces no change; the owner
    // fetches the first conditions itself.
    connect(m_accounts, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &AlgoTaskDetailFilterBar::slotFilterConfitionsChanged);
    connect(m_algos, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &AlgoTaskDetailFilterBar::slotFilterConfitionsChanged);
    connect(m_taskNo, &QLineEdit::textChanged, this, &AlgoTaskDetailFilterBar::slotFilterConfitionsChanged);
    // Changes of the security code arrive through the tool, while the value is still read from the
    // edit.
    connect(m_tool, &SecurityTool::textChanged, this, &AlgoTaskDetailFilterBar::slotFilterConfitionsChanged);
    connect(m_unfinished, &QCheckBox::stateChanged, this, &AlgoTaskDetailFilterBar::slotFilterConfitionsChanged);
}

AlgoTaskDetailFilterBar::~AlgoTaskDetailFilterBar() = default;

// Always returns all five keys. With the entry "T1 Alpha" chosen, "algoName" is its item data
// "T1"; with index 0 it is empty. A key renamed here has to be renamed where the filter reads it.
QVariantMap AlgoTaskDetailFilterBar::filterConditions() const
{
    return {
        { QStringLiteral("fundAccount"), m_accounts->currentIndex() != 0 ? m_accounts->currentText() : QString() },
        { QStringLiteral("algoName"), m_algos->currentIndex() != 0 ? m_algos->currentData().toString() : QString() },
        { QStringLiteral("securityCode"), m_securityCode->text() },
        { QStringLiteral("unfinished"), m_unfinished->isChecked() },
        { QStringLiteral("algoTaskId"), m_taskNo->text() },
    };
}

void AlgoTaskDetailFilterBar::slotFilterConfitionsChanged()
{
    emit filterConditionsChanged();
}
