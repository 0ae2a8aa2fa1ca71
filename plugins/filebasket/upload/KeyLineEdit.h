#pragma once

// The field of the file-order form that takes the scan hot key: it shows the name of the function key pressed
// (F1 to F12) and takes no typed text.

#include <QLineEdit>

namespace filebasket {

class KeyLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit KeyLineEdit(QWidget *parent = nullptr);
    int key() const { return m_key; }

signals:
    void sigKeyChange(int key);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_key = Qt::Key_unknown;
};

} // namespace filebasket
