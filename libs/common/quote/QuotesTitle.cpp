/*
 * Two fixed-height widgets that stack rows of labels and pass each label call to the row
 * responsible for its key. Both follow one pattern: the constructor builds the rows from
 * key-to-text maps, row() picks one by key range, and the accessors forward to it. The maps given
 * to a constructor must be split at the same keys that row() uses, or a label would be looked up
 * in the wrong row.
 */
#include "QuotesTitle.h"

#include "MarketDataLayout.h"

#include <QLabel>
#include <QVBoxLayout>

QuotesTitle::QuotesTitle(const QMap<int, QString> &first, const QMap<int, QString> &second, QWidget *parent)
    : QWidget(parent)
{
    // The rows start without a parent; addLayout below makes them children of m_layout.
    m_first = new MarketDataLayout(first);
    m_second = new MarketDataLayout(second);
    m_layout = new QVBoxLayout(this);
    m_layout->addLayout(m_first);
    m_layout->addLayout(m_second);
    m_layout->setSpacing(5);
    m_layout->setContentsMargins(0, 10, 0, 10);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Equal minimum and maximum fix the height, whatever the size policy would allow.
    setMinimumHeight(55);
    setMaximumHeight(55);
}

// The rows are child layouts of m_layout, which deletes them with itself.
QuotesTitle::~QuotesTitle() = default;

MarketDataLayout *QuotesTitle::row(int key) const
{
    // Keys 1 to 3 lie in the first row and 4 to 6 in the second. There is no range check, so a key
    // such as 10 is also passed to the second row.
    return key < 4 ? m_first : m_second;
}

QString QuotesTitle::labelText(int key) const
{
    MarketDataLayout *r = row(key);
    return r ? r->labelText(key) : QString();
}

QLabel *QuotesTitle::label(int key) const
{
    MarketDataLayout *r = row(key);
    return r ? r->label(key) : nullptr;
}

bool QuotesTitle::setLabelObjectName(int key, const QString &name)
{
    // False means there is no row or the row itself reported false; the other setters work alike.
    MarketDataLayout *r = row(key);
    return r && r->setLabelObjectName(key, name);
}

bool QuotesTitle::setLabelText(int key, const QString &text)
{
    MarketDataLayout *r = row(key);
    return r && r->setLabelText(key, text);
}

bool QuotesTitle::setLabelStyleSheet(int key, const QString &styleSheet)
{
    MarketDataLayout *r = row(key);
    return r && r->setLabelStyleSheet(key, styleSheet);
}

bool QuotesTitle::setFusionToolTip(const QString &tip)
{
    // Goes straight to the first row, as the mark this tip explains is label 3.
    return m_first && m_first->setFusionToolTip(tip);
}

QuotesOneByoneTitle::QuotesOneByoneTitle(
    const QMap<int, QString> &first, const QMap<int, QString> &second, const QMap<int, QString> &third, QWidget *parent)
    : QFrame(parent)
{
    m_layout = new QVBoxLayout(this);
    m_first = new MarketDataLayout(first);
    m_second = new MarketDataLayout(second);
    m_third = new MarketDataLayout(third);
    m_layout->addLayout(m_first);
    m_layout->addLayout(m_second);
    m_layout->addLayout(m_third);
    m_layout->setSpacing(5);
    m_layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMinimumHeight(89);
    setMaximumHeight(89);
}

QuotesOneByoneTitle::~QuotesOneByoneTitle() = default;

MarketDataLayout *QuotesOneByoneTitle::row(int key) const
{
    // The bounds follow the side maps, with keys 10 to 13, 14 to 17 and 18 to 21. Key 15 fails the
    // first test, passes the second and lands in the middle row.
    if (key <= 13)
        return m_first;
    if (key <= 17)
        return m_second;
    return m_third;
}

QString QuotesOneByoneTitle::labelText(int key) const
{
    MarketDataLayout *r = row(key);
    return r ? r->labelText(key) : QString();
}

QLabel *QuotesOneByoneTitle::label(int key) const
{
    MarketDataLayout *r = row(key);
    return r ? r->label(key) : nullptr;
}

bool QuotesOneByoneTitle::setLabelObjectName(int key, const QString &name)
{
    MarketDataLayout *r = row(key);
    return r && r->setLabelObjectName(key, name);
}

bool QuotesOneByoneTitle::setLabelText(int key, const QString &text)
{
    MarketDataLayout *r = row(key);
    return r && r->setLabelText(key, text);
}

bool QuotesOneByoneTitle::setLabelStyleSheet(int key, const QString &styleSheet)
{
    MarketDataLayout *r = row(key);
    return r && r->setLabelStyleSheet(key, styleSheet);
}
