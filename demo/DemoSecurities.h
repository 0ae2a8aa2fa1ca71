#pragma once

// The securities of the demo market: codes of both exchanges with their Chinese names, previous closes,
// price steps, limit widths and trading lots. Prices are in thousandths of a yuan throughout the demo
// market, so that every price step (0.001 for funds and bonds, 0.005 for the repo rate) is a whole number.
//
// Quantities are what the counter counts: shares and fund units, and for Shanghai bonds and the Shanghai repo
// hands (手) of ten pieces, whose price is quoted per piece of 100 yuan face value.

#include <QString>
#include <QVector>

namespace demo {

enum class SecurityKind { Stock = 2, Fund = 3, Bond = 4, Repo = 5 };

// The bond sub type by which clients know a reverse repo.
inline constexpr char kRepoSubType[] = "05001";

struct SecurityDef
{
    QString code;
    int market = 101; // 101 Shanghai, 102 Shenzhen
    QString name;
    SecurityKind kind = SecurityKind::Stock;
    QString subType; // board or class, shown to the client as the security sub type ("05001" for the repo)
    QString pinyin; // initials of the name, for the look-up by letters
    qint64 prevClose = 0; // thousandths of a yuan (for the repo: thousandths of a percent)
    qint64 step = 10;
    int limitPercent = 10; // price limits: previous close plus or minus this share, on the step grid
    qint64 lot = 100; // buy quantities are whole lots
    bool sameDaySale = false; // bought quantities may be sold the same day (bonds)
    qint64 upLimit() const;
    qint64 downLimit() const;
    // Priced pieces in one counted quantity: ten for a Shanghai bond or repo (counted in hands), else one.
    qint64 piecesPerQty() const;
    // The security type the clients keep: the repo is a bond to them, known by its sub type.
    int wireType() const;
    // What the book shows at a level, in whole units of this many.
    qint64 depthUnit() const;
};

// The fixed list of the demo market (about fifty securities).
const QVector<SecurityDef> &demoSecurities();

} // namespace demo
