#pragma once

#include <TradeRecords.h>

#include <QAbstractTableModel>
#include <QMap>
#include <QStringList>

namespace margindesk {

// The margin subjects of the store, keyed "code.market", filtered by role: 0 all, 1 collateral, 2 financing,
// 3 securities lending.
class SubjectInfoModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit SubjectInfoModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setSubjectTypeFilter(int type);
    int subjectTypeFilter() const { return m_filter; }
    // The roles of a subject in the fixed order collateral, financing, lending, joined by ";".
    static QString roleText(const TSSubjectInfoField &subject);

public slots:
    void slotSubjectInfoUpdated();

private:
    void rebuildRows();

    QStringList m_headers;
    QStringList m_rowKeys;
    QMap<QString, TSSubjectInfoField> m_subjects;
    int m_filter = 0;
};

} // namespace margindesk
