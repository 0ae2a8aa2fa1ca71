#pragma once

#include <QList>
#include <QPushButton>
#include <QRandomGenerator>
#include <QString>

class QPainterPath;

// The verification-code picture beside the login window's code field: four characters drawn slightly rotated,
// shrunk and coloured on white. A click draws a new code (the login window connects clicked()).
class CodeArea : public QPushButton
{
    Q_OBJECT

public:
    explicit CodeArea(QWidget *parent = nullptr);
    ~CodeArea() override;

    void refreshCode();
    // True when `input` equals the current code, letter case ignored.
    bool checkCode(const QString &input) const;

    QString currentCode() const { return code; }
    QStringList pool() const { return charPool; }
    int glyphCount() const { return codePaths.size(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void initCharPool();
    void buildCodePaths();

    QString code;
    QList<QString> charPool;
    QList<QString> codeChars;
    QList<QPainterPath *> codePaths;
    QList<Qt::GlobalColor> colorList;
    int rotationRange;
    int scaleRange;
    int codeLength;
    QRandomGenerator random;
};
