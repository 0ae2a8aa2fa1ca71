/*
 * Wraps a QCheckBox in a layout without margins and passes on its state changes, from clicks and
 * from setChecked alike, together with the row given at construction.
 */
#include "CheckBoxWidget.h"

#include <QCheckBox>
#include <QHBoxLayout>

CheckBoxWidget::CheckBoxWidget(int row, QWidget *parent)
    : QWidget(parent)
    , m_row(row)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_checkBox = new QCheckBox(this);
    m_checkBox->setFixedWidth(18);
    m_checkBox->setObjectName(QString::number(row));
    layout->addWidget(m_checkBox);
    connect(m_checkBox, &QCheckBox::stateChanged, this, &CheckBoxWidget::slotCheckBoxStatusChanged);
}

CheckBoxWidget::~CheckBoxWidget() = default;

bool CheckBoxWidget::isChecked() const
{
    return m_checkBox->isChecked();
}

void CheckBoxWidget::setChecked(bool checked)
{
    // QCheckBox signals only a real change, so setting the state it already has emits nothing.
    m_checkBox->setChecked(checked);
}

void CheckBoxWidget::slotCheckBoxStatusChanged(int state)
{
    emit checkStatusChanged(m_row, state);
}
