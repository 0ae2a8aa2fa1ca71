#pragma once

#include "CreditContractModel.h"

#include <DetailPage.h>

#include <QDate>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class SecurityTool;

namespace margindesk {

// The page of one kind of credit contract: expiry range, status, fund account and code filters, refresh and a
// CSV export over the contract table. In simple mode (the direct-repay page) only the status and account
// filters and the refresh stay.
class CreditContractWidget : public DetailPage
{
    Q_OBJECT

public:
    ~CreditContractWidget() override;

    void setSimpleMode(bool simple);
    bool simpleMode() const { return m_simpleMode; }
    CreditContractModel *model() const { return m_model; }

    // The export text: the header texts and the shown rows' cells, all columns but the untitled last one.
    static int buildContractCsv(CreditContractModel *model, QStringList &headers, QList<QStringList> &rows);

public slots:
    void slotDateChanged(QDate date);
    void slotFilterConditionsChanged();
    void slotBtnLoadOutClicked();
    void slotRefreshBtnClicked();

protected:
    CreditContractWidget(CreditContractModel *model, const QString &objectName, const QString &dateFormat,
        const QString &filePrefix, const QString &what, QWidget *parent);

    QString exportDefaultPath() const override;
    bool exportAllowed() override;
    void startExport(const QString &fileName) override;
    void exportCancelled() override;
    QPair<QString, QString> exportResultTexts(bool success, int count) const override;
    QString chooseExportFile(const QString &defaultPath) override;
    // The warning before an export of an empty table; a modal box by default.
    virtual void warnEmptyExport(const QString &text);

private:
    CreditContractModel *m_model;
    QString m_filePrefix;
    QString m_what;
    bool m_simpleMode = false;
    SecurityTool *m_tool = nullptr;
    QLabel *m_dateLabel = nullptr;
    QDateEdit *m_dateStart = nullptr;
    QLabel *m_dateTo = nullptr;
    QDateEdit *m_dateEnd = nullptr;
    QComboBox *m_status = nullptr;
    QComboBox *m_account = nullptr;
    QLabel *m_codeLabel = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_loadOut = nullptr;
};

class FinancingLiabilitiesWidget : public CreditContractWidget
{
    Q_OBJECT

public:
    explicit FinancingLiabilitiesWidget(QWidget *parent = nullptr);
};

class MarginDebtWidget : public CreditContractWidget
{
    Q_OBJECT

public:
    explicit MarginDebtWidget(QWidget *parent = nullptr);
};

} // namespace margindesk
