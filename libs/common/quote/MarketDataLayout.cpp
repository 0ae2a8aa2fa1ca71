/*
 * Turns a map of texts into one row of labels and later changes each label through its map key.
 * The constructor fills m_labels, and the look-ups and setters go through it. An unknown key gives
 * an empty text, a null label or false, so a caller may address a label that this row does not
 * have.
 */
#include "MarketDataLayout.h"

#include "QuotaCommon.h"

#include <QLabel>

MarketDataLayout::MarketDataLayout(const QMap<int, QString> &texts, QWidget *parent)
    : QGridLayout(parent)
{
    int column = 0;
    // QMap iterates in ascending key order, and the column is counted apart from the key: keys 7,
    // 8 and 9 land in columns 0, 1 and 2.
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it, ++column) {
        auto *label = new QLabel(it.value());
        label->setObjectName(QuoteWidgetNames::quotesLabel);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        addWidget(label, 0, column);
        m_labels.insert(it.key(), label);
    }
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

MarketDataLayout::~MarketDataLayout() = default;

QString MarketDataLayout::labelText(int key) const
{
    QLabel *found = m_labels.value(key);
    return found ? found->text() : QString();
}

QLabel *MarketDataLayout::label(int key) const
{
    return m_labels.value(key);
}

bool MarketDataLayout::setLabelObjectName(int key, const QString &name)
{
    QLabel *found = m_labels.value(key);
    if (!found)
        return false;
    found->setObjectName(name);
    return true;
}

bool MarketDataLayout::setLabelText(int key, const QString &text)
{
    QLabel *found = m_labels.value(key);
    if (!found)
        return false;
    // An unchanged text still counts as success: true tells that the label exists, not that it
    // changed.
    if (found->text() != text)
        found->setText(text);
    return true;
}

bool MarketDataLayout::setLabelStyleSheet(int key, const QString &styleSheet)
{
    QLabel *found = m_labels.value(key);
    if (!found)
        return false;
    if (found->styleSheet() != styleSheet)
        found->setStyleSheet(styleSheet);
    return true;
}

bool MarketDataLayout::setFusionToolTip(const QString &tip)
{
    QLabel *found = m_labels.value(QuotaCommon::SecurityFusion);
    if (!found)
        return false;
    found->setToolTip(tip);
    return true;
}
