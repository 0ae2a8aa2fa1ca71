/*
 * Sets up the subject list page on top of the shared credit list: the constructor passes its texts
 * and columns to the base, creates the model and connects the signals. The model is filled once at
 * construction and again each time the backstage emits subjectInfoUpdate. The query button only
 * sends a request and leaves the table alone, and the type combo only changes the model's filter.
 */
#include "SubjectInfoWidget.h"

#include "CreditQueries.h"
#include "MargindeskBackstage.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>
#include <VexBusinessData.h>

#include <QComboBox>
#include <QPushButton>

namespace margindesk {

SubjectInfoWidget::SubjectInfoWidget(QWidget *parent)
    : CreditListWidget(QStringLiteral("SubjectInfoWidget"), QSize(753, 299), QStringLiteral("标的类型："),
        QStringLiteral("comboBoxSubjectType"), QStringLiteral("subject"),
        { QStringLiteral("序号"), QStringLiteral("证券代码"), QStringLiteral("证券名称"), QStringLiteral("市场类别"),
            QStringLiteral("标的类型"), QStringLiteral("折算率") },
        parent)
{
    auto *header = new HVHorizontalHeaderView(-1, nullptr);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setColumnAlignment(0, int(Qt::AlignHCenter | Qt::AlignVCenter));
    header->setColumnAlignment(5, int(Qt::AlignRight | Qt::AlignVCenter));
    m_model = new SubjectInfoModel(this);
    // Called directly because the connection to subjectInfoUpdate, made below, covers later
    // updates only.
    m_model->slotSubjectInfoUpdated();
    setPageModel(m_model, header, new HVCommonDelegate(-1, nullptr));
    form.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    form.table->setSelectionMode(QAbstractItemView::NoSelection);
    form.table->setColumnWidth(0, 50);
    form.table->setColumnWidth(4, 200);
    const QStringList types { QStringLiteral("全部"), QStringLiteral("担保品"), QStringLiteral("融资"),
        QStringLiteral("融券") };
    // The position in the list doubles as the filter code: 担保品 is 1, 融资 is 2 and 融券 is 3, so
    // reordering the texts changes what each one selects.
    for (int i = 0; i < types.size(); ++i)
        choice()->addItem(types.at(i), i);
    connect(MargindeskBackstage::GetInstance(), &MargindeskBackstage::subjectInfoUpdate, this,
        &SubjectInfoWidget::slotSubjectInfoUpdate);
    connect(btnSelect, &QPushButton::clicked, this, &SubjectInfoWidget::slotBtnSelectClicked);
    // Connected after the items are added, because the first item put into an empty combo becomes
    // current and would already call the slot.
    connect(choice(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &SubjectInfoWidget::slotCmbBoxSecurityType);
}

SubjectInfoWidget::~SubjectInfoWidget()
{
    releasePage();
}

void SubjectInfoWidget::slotBtnSelectClicked()
{
    // The query goes out for the first credit account alone; with no account nothing is sent.
    const QStringList accounts = VexBusinessData::GetInstance()->GetCreditFundAccounts();
    if (!accounts.isEmpty())
        credit::sendSubjectQuery(accounts.first());
}

void SubjectInfoWidget::slotBtnLoadOutClicked()
{
    slotBtnRecordClicked();
}

void SubjectInfoWidget::slotCmbBoxSecurityType()
{
    m_model->setSubjectTypeFilter(choice()->currentIndex());
}

void SubjectInfoWidget::slotSubjectInfoUpdate()
{
    m_model->slotSubjectInfoUpdated();
}

} // namespace margindesk
