#pragma once

#include <QWidget>

class QCheckBox;

// A check box placed in a table cell that reports its row with every state change.
class CheckBoxWidget : public QWidget
{
    Q_OBJECT

public:
    CheckBoxWidget(int row, QWidget *parent);
    ~CheckBoxWidget() override;

    bool isChecked() const;
    void setChecked(bool checked);

public slots:
    void slotCheckBoxStatusChanged(int state);

signals:
    void checkStatusChanged(int row, int state);

private:
    int m_row;
    QCheckBox *m_checkBox;
};
