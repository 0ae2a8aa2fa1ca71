/*
 * Shows the margin subjects as a flat table of texts, filtered by role. slotSubjectInfoUpdated
 * copies the subjects from VexBusinessData into m_subjects, and rebuildRows picks the keys to show
 * into m_rowKeys. data() then goes from row number to key to record, and looks up the security's
 * name separately. Both the update and a filter change do their work inside a model reset, and the
 * chosen filter stays in force across updates.
 */
#include "SubjectInfoModel.h"

#include "CreditQueries.h"

#include <SkinChangeInterface.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>

#include <QColor>

namespace margindesk {

// The model starts without rows; they appear after the first slotSubjectInfoUpdated. The order of
// the titles must match the cases in data().
SubjectInfoModel::SubjectInfoModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers { QStringLiteral("序号"), QStringLiteral("证券代码"), QStringLiteral("证券名称"),
        QStringLiteral("市场类别"), QStringLiteral("标的类型"), QStringLiteral("折算率"), QString() }
{
}

int SubjectInfoModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowKeys.size();
}

int SubjectInfoModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant SubjectInfoModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

bool SubjectInfoModel::setData(const QModelIndex &index, const QVariant &, int)
{
    return index.isValid();
}

QString SubjectInfoModel::roleText(const TSSubjectInfoField &subject)
{
    // The flags are independent: a subject with IsGuarantee and IsCreditStock gives "担保品;融券", and
    // one with no flag set gives an empty text.
    QStringList roles;
    if (subject.IsGuarantee)
        roles << QStringLiteral("担保品");
    if (subject.IsCreditFund)
        roles << QStringLiteral("融资");
    if (subject.IsCreditStock)
        roles << QStringLiteral("融券");
    return roles.join(QLatin1Char(';'));
}

QVariant SubjectInfoModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowKeys.size() || index.column() >= m_headers.size())
        return QVariant();
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return column == 0 ? int(Qt::AlignHCenter | Qt::AlignVCenter)
            : column == 5  ? int(Qt::AlignRight | Qt::AlignVCenter)
                           : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole)
        return QColor(SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("basicFontColor")));
    if (role != Qt::DisplayRole)
        return QVariant();
    const TSSubjectInfoField subject = m_subjects.value(m_rowKeys.at(index.row()), TSSubjectInfoField {});
    switch (column) {
    case 0:
        return QString::number(index.row() + 1);
    case 1:
        return credit::utf8(subject.securityCode);
    case 2: {
        TSMdcSecurityInfoField info {};
        // The market is part of the lookup because the same code can be listed on more than one
        // market.
        const QString key
            = QStringLiteral("%1.%2").arg(credit::utf8(subject.securityCode)).arg(int(subject.marketCode));
        if (VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) <= 0)
            return QString();
        return credit::utf8(info.StockName);
    }
    case 3:
        return TradeApiConvert::convertTSMarketCodeEnumToString(subject.marketCode);
    case 4:
        return roleText(subject);
    case 5:
        // Three decimals are shown throughout, so 0.65 reads "0.650" and the right-aligned figures
        // line up at the decimal point.
        return QString::number(subject.ConvertRate, 'f', 3);
    default:
        return QString();
    }
}

void SubjectInfoModel::slotSubjectInfoUpdated()
{
    beginResetModel();
    // The old subjects are dropped first, so one that has left the store also leaves the table.
    m_subjects.clear();
    QList<TSSubjectInfoField> subjects;
    VexBusinessData::GetInstance()->GetSubjectInfo(subjects);
    // If two subjects share code and market, the later one replaces the earlier, since
    // QMap::insert overwrites.
    for (const TSSubjectInfoField &subject : qAsConst(subjects))
        m_subjects.insert(
            QStringLiteral("%1.%2").arg(credit::latin1(subject.securityCode)).arg(int(subject.marketCode)), subject);
    rebuildRows();
    endResetModel();
}

// Filters the subjects already held without asking the store again. A type outside 0 to 3 matches
// nothing and leaves the table empty.
void SubjectInfoModel::setSubjectTypeFilter(int type)
{
    beginResetModel();
    m_filter = type;
    rebuildRows();
    endResetModel();
}

void SubjectInfoModel::rebuildRows()
{
    m_rowKeys.clear();
    // QMap iterates in key order, so rows are sorted by the key as text: "000001.2" comes before
    // "600000.1". A subject with several roles appears under each matching filter, but once per
    // listing.
    for (auto it = m_subjects.constBegin(); it != m_subjects.constEnd(); ++it) {
        const TSSubjectInfoField &s = it.value();
        const bool shown = m_filter == 0 || (m_filter == 1 && s.IsGuarantee) || (m_filter == 2 && s.IsCreditFund)
            || (m_filter == 3 && s.IsCreditStock);
        if (shown)
            m_rowKeys << it.key();
    }
}

} // namespace margindesk
