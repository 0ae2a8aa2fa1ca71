#pragma once

// The details of one order or cancel file: a frameless dialog titled with the file's name and the number of
// records, over a table of the records as they stood when the dialog opened.

#include "FileStatisticStore.h"

#include <HVCommonDialog.h>

class HVTableView;
class QVBoxLayout;

namespace filebasket {

class DetailDataModel;

class DetailInfoDialog : public HVCommonDialog
{
    Q_OBJECT

public:
    DetailInfoDialog(const QList<DetailInfo> &records, QWidget *parent = nullptr);
    ~DetailInfoDialog() override;

    bool closeDialog() override;

    DetailDataModel *model() const { return m_model; }
    HVTableView *table() const { return m_table; }

signals:
    void signalWidgetClosed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    HVTableView *m_table = nullptr;
    DetailDataModel *m_model = nullptr;
    bool m_widened = false;
};

} // namespace filebasket
