#include "AlgodeskWidget.h"

#include "AlgodeskSignalCenter.h"

#include <QVBoxLayout>

namespace algodesk {

AlgodeskWidget::AlgodeskWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AlgodeskWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void AlgodeskWidget::initialLoad()
{
    emit AlgodeskSignalCenter::GetInstance()->sigQueryPortfolioInfo();
}

void AlgodeskWidget::slotOnSendInfoToModule(QString info)
{
    m_lastInfo = info;
}

} // namespace algodesk
