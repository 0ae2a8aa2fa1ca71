#pragma once

#include <QWidget>

class QCheckBox;

// A check box placed in a table cell that reports its row with every state change.
class CheckBoxWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CheckBoxWidget(int row, QWidget *parent = nullptr);
    ~CheckBoxWidget() override;

    bool isChecked() const;
    void setChecked(bool checked);
    QCheckBox *checkBox() const { return m_checkBox; }

public slots:
    void slotCheckBoxStatusChanged(int state);

signals:
    void checkStatusChanged(int row, int state);

private:
    int m_row;
    QCheckBox *m_checkBox;
};
