#pragma once

#include <DetailPage.h>

class QComboBox;
class QPushButton;

namespace margindesk {

// The frame of the margin subject and lendable lists: a labelled choice, refresh and export over the table. The
// export writes the header line and the shown rows' cells as they are shown.
class CreditListWidget : public DetailPage
{
    Q_OBJECT

public:
    QComboBox *choice() const { return m_choice; }

protected:
    CreditListWidget(const QString &objectName, const QSize &size, const QString &choiceLabel,
        const QString &choiceName, const QString &filePrefix, const QStringList &exportHeaders, QWidget *parent);

    QString exportDefaultPath() const override;
    QString chooseExportFile(const QString &defaultPath) override;
    void startExport(const QString &fileName) override;
    QPair<QString, QString> exportResultTexts(bool success, int count) const override;
    // The warning when the file cannot be written; a modal box by default.
    virtual void warnExportFailed();

    QPushButton *btnSelect = nullptr;
    QPushButton *btnLoadOut = nullptr;

private:
    QComboBox *m_choice = nullptr;
    QString m_filePrefix;
    QStringList m_exportHeaders;
};

} // namespace margindesk
