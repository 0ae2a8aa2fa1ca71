#pragma once

#include "MulAccountListModel.h"
#include "VexReuseGlobal.h"

#include <QWidget>

#include <functional>
#include <memory>

class EntrustDetailDelegate;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class SecurityTool;
class SecurityTools;
class VexLoadingWidget;

namespace legacy {

class EntrustDetailHeaderView;
class EntrustModelBase;
class RevocableConditions;

// The order list of either namespace: a filter bar (accounts, code, cancellable only), a table with a check box
// per row, "撤 单" that cancels the ticked orders without asking, and "导出" that writes the list to a CSV file.
// The view owns its model and row delegate; the model's destructor stops its worker.
class VEXREUSE_EXPORT EntrustViewBase : public QWidget
{
    Q_OBJECT

public:
    // Asks where to save; an empty answer cancels. The default is QFileDialog::getSaveFileName.
    using SaveFileNameAsker
        = std::function<QString(QWidget *parent, const QString &caption, const QString &name, const QString &filter)>;

    // What a namespace hands the view.
    struct Wiring
    {
        EntrustModelBase *model = nullptr; // taken over
        RevocableConditions *filter = nullptr; // the model's
        QObject *sourceRunnable = nullptr; // the namespace's order update worker
        SecurityTools *securityTools = nullptr;
        SecurityTool *tool = nullptr; // null: the view makes its own
        QVector<int> hiddenColumns;
        bool callerFilter = false; // the first constructor: model set before the load, fixed widths
    };

    ~EntrustViewBase() override;

    EntrustModelBase *baseModel() const { return entrustModel.get(); }
    void filterModelData();
    void setSaveFileNameAsker(SaveFileNameAsker asker) { askSaveFileName = std::move(asker); }
    // "%1/entrust_yyyyMMddhhmmss.csv" on the desktop, at the given local time.
    static QString defaultRecordName(const QDateTime &now);

public slots:
    void slotRepealCount(int count);
    void slotRepealSkipped(int count);
    void slotRepealEntrustResult(QVariantMap data);

protected slots:
    void slotFilterConditionsChanged();
    void slotCursorChanged(int sharp);
    void slotBtnRepealClicked();
    void slotBeginLoading();
    void slotEndLoading();
    void slotHeaderSectionClicked(int column);
    void slotBtnRecordClicked();
    void slotRecordResult(bool success, int count);

protected:
    explicit EntrustViewBase(QWidget *parent);
    void wire(const Wiring &wiring);
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();

    MulAccountListModel accountList;
    std::unique_ptr<EntrustDetailDelegate> rowDelegate;
    std::unique_ptr<EntrustModelBase> entrustModel;
    EntrustDetailHeaderView *header = nullptr;
    VexLoadingWidget *loading = nullptr;
    SecurityTool *securityTool = nullptr;
    RevocableConditions *filter = nullptr;
    SaveFileNameAsker askSaveFileName;
    int pendingSkipped = 0;

    QPushButton *btnFundAccount = nullptr;
    QLineEdit *lineEditSecurityCode = nullptr;
    QCheckBox *checkBoxOnlyRevocable = nullptr;
    QPushButton *btnRepeal = nullptr;
    QPushButton *btnRecord = nullptr;
    QTableView *tableViewEntrust = nullptr;
};

} // namespace legacy
