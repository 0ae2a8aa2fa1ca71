#pragma once

#include "SubjectInfo.h"

#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class HVHorizontalHeaderView;
class HVTableView;
class QLineEdit;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class SecurityTool;

namespace algodesk {

class BasketInfoDelegate;
class SecurityFilterWidget;
class SubjectDetailsDelegate;
class SubjectDetailsModel;

// Where the user keeps baskets: the tree of baskets on the left, the open basket's rows on the right. Every
// request leaves through the hub to the basket worker; results come back as dataManagementResult and the hub's
// list and rows signals. The open basket is known by name and id kept here; delete and save wait until its rows
// have arrived.
class PortfolioManagement : public QWidget
{
    Q_OBJECT

public:
    explicit PortfolioManagement(QWidget *parent = nullptr);
    ~PortfolioManagement() override;

    // "新建组合" followed by one more than the highest number the given names carry after that prefix.
    static QString newBasketName(const QStringList &names);

    QString currentBasketName() const { return m_strCurrBasketName; }
    QString currentBasketId() const { return m_strCurrBasketId; }
    bool basketOpened() const { return m_bBasketOpened; }
    bool rowsPending() const { return m_rowsPending; }
    bool edited() const { return m_bEdited; }
    SubjectDetailsModel *detailModel() const { return m_detailModel; }
    QStandardItemModel *treeModel() const { return m_treeModel; }
    QStandardItem *basketItem(const QString &name) const;

    // The file roads without their dialogs: import into the open basket, export the checked rows, copy the
    // sample. Each reports to the user as the buttons do.
    void importFile(const QString &path);
    bool exportTo(const QString &path);
    bool copySampleTo(const QString &target);
    QString samplePath() const;

public slots:
    void on_showHint(int type);
    void slotBasketTreeChanged(QVariant varlstPortfolio);
    void on_pushButton_rq_clicked();
    void on_pushBtn_new();
    void on_pushBtn_delete();
    void on_pushBtn_save();
    void on_pushBtn_delete_subject();
    void on_pushBtn_input();
    void on_pushBtn_output();
    void on_pushBtn_yanglixiazai();
    void on_lineedit_subject_changed(QString symbol);
    void slotChangeBasketName(QModelIndex index, QString basketName);
    void slotBasketDetails(QVariant data);
    void openABasket(QString basket_name, QModelIndex index);
    void on_dataManagementResult(int index, bool judge);
    void changeBasketEditState();
    void addPortfolioDetails(QVariantMap data);
    void closeUi();

private:
    struct Form;
    void clearOpenedBasket();
    void clearCodeEntry();
    // The save question; false when the user closed the box (the action is abandoned).
    bool askToSave(const QString &title, const QString &text);
    void saveBasketDetails();
    void updateRowButtons();
    QString basketIdByName(const QString &name) const;
    QString startFolder() const;
    void rememberFolder(const QString &path);

    Form *ui;
    QStandardItemModel *m_treeModel = nullptr;
    BasketInfoDelegate *m_treeDelegate = nullptr;
    QStandardItem *m_pRootItem = nullptr;
    const QString m_strRootName = QStringLiteral("我的组合");
    SubjectDetailsModel *m_detailModel = nullptr;
    SubjectDetailsDelegate *m_detailDelegate = nullptr;
    HVHorizontalHeaderView *m_header = nullptr;
    SecurityTool *m_pSecurityTool = nullptr;
    QPointer<SecurityFilterWidget> m_pSecurityFilterWidget;
    bool m_bBasketOpened = false;
    bool m_bEdited = false;
    bool m_bRenaming = false;
    bool m_rowsPending = false;
    QMap<QModelIndex, QString> m_mapRenamedItem;
    QStandardItem *m_pCurrentItem = nullptr;
    QString m_strCurrBasketName;
    QString m_strCurrBasketId;
    QStringList m_lstBasketNames;
    QMap<QString, QString> m_mapBasketNameToId;
    QString m_strLastPath;
    int m_nDetailChangeKind = 1;
};

} // namespace algodesk
