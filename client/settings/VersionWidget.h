#pragma once

#include <QMap>
#include <QPair>
#include <QWidget>

class QGridLayout;
class QLabel;

// The about page: every version of the client with its update notes along a time line, newest on top, and a
// notice at the bottom.
class VersionWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VersionWidget(QWidget *parent = nullptr);

    // Adds one row; a version already shown keeps its first row. "\n" in the notes (backslash, n) breaks the line.
    void addVersionInfo(const QString &version, const QString &info);
    int rowCount() const { return rows.size(); }
    QLabel *noteLabel(const QString &version) const { return rows.value(version).second; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QMap<QString, QPair<QLabel *, QLabel *>> rows;
    QGridLayout *grid = nullptr;
    QLabel *bottom = nullptr;
};
