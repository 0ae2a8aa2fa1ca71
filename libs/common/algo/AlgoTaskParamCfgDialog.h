#pragma once

#include <HVCommonDialog.h>

#include <QMap>
#include <QString>
#include <QVariant>

class AlgoTaskParamCfgDelegate;
class AlgoTaskParamCfgModel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTextBrowser;

// Review and change one algorithm's parameter set, give it a note and confirm it. The caller passes an entry
// with "AlgoContent" (the parameter map), "Remark" and "AlgoName" and, after result 1, reads the edited map and
// the note back.
class AlgoTaskParamCfgDialog : public HVCommonDialog
{
    Q_OBJECT

public:
    AlgoTaskParamCfgDialog(const QMap<QString, QVariant> &algoEntry, QString note, QWidget *parent = nullptr);

    // Sets out["AlgoContent"] to the edited parameter map; other keys of out stay.
    void getAlgoData(QMap<QString, QVariant> &out);
    QString getAlgoNote();

public slots:
    void slotBtnCommitClicked();
    void slotBtnCancelClicked();

private:
    friend class tst_AlgoTaskParamCfgDialog;

    QWidget *buildContent();

    QLineEdit *m_note = nullptr;
    QTableView *m_table = nullptr;
    QTextBrowser *m_remark = nullptr;
    QPushButton *m_commit = nullptr;
    QPushButton *m_cancel = nullptr;
    AlgoTaskParamCfgModel *m_model = nullptr;
    AlgoTaskParamCfgDelegate *m_delegate = nullptr;
};
