#pragma once

#include "MulAccountListModel.h"
#include "VexReuseGlobal.h"

#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;
class SecurityTool;
class SecurityTools;
class VexLoadingWidget;

namespace legacy {

class AccountCodeConditions;
class DetailModel;

// The execution and position lists of either side: a filter bar (accounts and code) over a table sorted by
// presses on a few columns, and "导出" that writes the list to a CSV file. The view owns its model, whose
// destructor stops its worker.
class VEXREUSE_EXPORT DetailViewBase : public QWidget
{
    Q_OBJECT

public:
    // Asks where to save; an empty answer cancels. The default is QFileDialog::getSaveFileName.
    using SaveFileNameAsker
        = std::function<QString(QWidget *parent, const QString &caption, const QString &name, const QString &filter)>;

    // What sets one list apart from the other.
    struct Form
    {
        QString viewName; // "DealDetailWidget"
        QSize size;
        QString tableName; // "tableViewDeal"
        QString styleSheet; // resource path
        QString recordPrefix; // "deal"
        QVector<int> sortColumns;
        bool songFont = false; // the account button in "宋体"
    };

    // What a side hands the view.
    struct Wiring
    {
        DetailModel *model = nullptr; // taken over
        AccountCodeConditions *filter = nullptr; // the model's
        QObject *sourceRunnable = nullptr; // the side's update worker of this kind
        SecurityTools *securityTools = nullptr;
        SecurityTool *tool = nullptr; // null: the view makes its own
        QVector<int> hiddenColumns;
    };

    ~DetailViewBase() override;

    DetailModel *baseModel() const { return detailModel.get(); }
    void setSaveFileNameAsker(SaveFileNameAsker asker) { askSaveFileName = std::move(asker); }
    // "<desktop>/<prefix>_yyyyMMddhhmmss.csv" at the given local time.
    QString defaultRecordName(const QDateTime &now) const;

protected slots:
    void slotFilterConditionsChanged();
    void slotBeginLoading();
    void slotEndLoading();
    void slotHeaderSectionClicked(int column);
    void slotBtnRecordClicked();
    void slotRecordResult(bool success, int count);

protected:
    DetailViewBase(const Form &form, QWidget *parent);
    void wire(const Wiring &wiring);
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();

    Form form;
    std::unique_ptr<DetailModel> detailModel;
    MulAccountListModel accountList;
    VexLoadingWidget *loading = nullptr;
    SecurityTool *securityTool = nullptr;
    AccountCodeConditions *filter = nullptr;
    SaveFileNameAsker askSaveFileName;

    QPushButton *btnFundAccount = nullptr;
    QLineEdit *lineEditSecurityCode = nullptr;
    QPushButton *btnRecord = nullptr;
    QTableView *table = nullptr;
};

} // namespace legacy
