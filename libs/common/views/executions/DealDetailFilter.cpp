/*
 * Decides which executions pass the account and code conditions, and builds the strip of widgets
 * in which the user sets them. The strip only announces that something changed; the receiver then
 * calls `filterConditions` to read the current values. The row test compares each record with the
 * conditions held in `accepted`.
 */
#include "DealDetailFilter.h"

#include <DetailViewSupport.h>
#include <EntrustDetailFilter.h>
#include <SecurityTool.h>
#include <VexCommonMetaTypes.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

using DetailView::utf8;

DealDetailFilter::DealDetailFilter(int api, QObject *parent)
    : AccountCodeFilter(api, parent)
{
}

bool DealDetailFilter::filterAcceptRows(const QVariant &row) const
{
    // The cast turns a negative kind into a very large number, so one comparison covers both ends:
    // kinds outside 0 to 3 accept every row.
    if (unsigned(api()) > 3)
        return true;
    const TSExecutionEntityField record = row.value<TSExecutionEntityField>();
    return accepted.accepts(utf8(record.custId), utf8(record.securityCode));
}

DealDetailFilterBar::DealDetailFilterBar(int api, bool showSummary, SecurityTool *tool, QWidget *parent)
    : AbstractFilterBar(api, parent)
    , showSummary(showSummary)
{
    DetailView::BarParts parts = DetailView::buildBarParts(this, tool);
    lblFundAccount = parts.accountLabel;
    cmbBoxFundAccount = parts.accounts;
    layoutFundAccount = parts.accountRow;
    lblSecurityCode = parts.codeLabel;
    lineEditSecurityCode = parts.code;
    layoutSecurityCode = parts.codeRow;
    securityTool = parts.tool;
    layoutMain = parts.main;
    layoutMain->addLayout(layoutFundAccount);
    layoutMain->addLayout(layoutSecurityCode);
    // Without the summary switch `chkBoxSummary` stays null, so code that uses it must check
    // first.
    if (showSummary) {
        chkBoxSummary = new QCheckBox(QStringLiteral("汇总模式"), this);
        chkBoxSummary->setObjectName(QStringLiteral("chkBoxSummary"));
        chkBoxSummary->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        chkBoxSummary->setContextMenuPolicy(Qt::NoContextMenu);
        layoutMain->addWidget(chkBoxSummary);
        // `clicked` fires on user action and not on `setChecked`, so setting the box from code
        // does not emit the signal.
        connect(chkBoxSummary, &QCheckBox::clicked, this, &DealDetailFilterBar::signalSummaryCheckBoxClicked);
    }
    DetailView::finishBar(this, parts);
    // Connected after `finishBar`, so changes made while the strip is being set up do not announce
    // new conditions.
    connect(cmbBoxFundAccount, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &DealDetailFilterBar::slotFilterConfitionsChanged);
    connect(securityTool, &SecurityTool::textChanged, this, &DealDetailFilterBar::slotFilterConfitionsChanged);
}

DealDetailFilterBar::~DealDetailFilterBar() = default;

// Read from the widgets at each call, so the map reflects the input at that moment and nothing is
// cached.
QVariantMap DealDetailFilterBar::filterConditions() const
{
    return { { QStringLiteral("fundAccount"), DetailView::chosenAccount(cmbBoxFundAccount) },
        { QStringLiteral("securityCode"), lineEditSecurityCode->text() } };
}

void DealDetailFilterBar::slotFilterConfitionsChanged()
{
    emit filterConditionsChanged();
}
