#pragma once

#include <QMap>
#include <QObject>
#include <QString>

namespace algodesk {

// The algo desk's texts of the trade sides, one process-wide instance. init() fills the seven sides the desk
// shows; getSideText() answers an empty text for any other code and never adds one.
class CommonInfo : public QObject
{
    Q_OBJECT

public:
    static CommonInfo *GetInstance();
    ~CommonInfo() override;

    void init();
    QString getSideText(int side) const;
    // The codes held, in key order (for the views that list them).
    QList<int> sides() const { return sideTexts.keys(); }

private:
    CommonInfo();
    QMap<int, QString> sideTexts;
};

} // namespace algodesk
