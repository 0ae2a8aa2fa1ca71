#include "PositionDetailFilter.h"

#include <DetailViewSupport.h>
#include <EntrustDetailFilter.h>
#include <SecurityTool.h>
#include <VexCommonMetaTypes.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

using DetailView::utf8;

PositionDetailFilter::PositionDetailFilter(int api, QObject *parent)
    : AccountCodeFilter(api, parent)
{
}

bool PositionDetailFilter::filterAcceptRows(const QVariant &row) const
{
    if (unsigned(api()) > 3)
        return true;
    const TSShareEntityField record = row.value<TSShareEntityField>();
    return accepted.accepts(utf8(record.fundAccount), utf8(record.securityCode));
}

PositionDetailFilterBar::PositionDetailFilterBar(int api, SecurityTool *tool, QWidget *parent)
    : AbstractFilterBar(api, parent)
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
    DetailView::finishBar(this, parts);
    connect(cmbBoxFundAccount, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &PositionDetailFilterBar::slotFilterConfitionsChanged);
    connect(securityTool, &SecurityTool::textChanged, this, &PositionDetailFilterBar::slotFilterConfitionsChanged);
}

PositionDetailFilterBar::~PositionDetailFilterBar() = default;

QVariantMap PositionDetailFilterBar::filterConditions() const
{
    return { { QStringLiteral("fundAccount"), DetailView::chosenAccount(cmbBoxFundAccount) },
        { QStringLiteral("securityCode"), lineEditSecurityCode->text() } };
}

void PositionDetailFilterBar::slotFilterConfitionsChanged()
{
    emit filterConditionsChanged();
}
