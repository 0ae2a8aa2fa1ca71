/*
 * Builds the demo's fixed list of shares, funds, one bond and one repo, and derives price limits
 * and quantity units from each definition. All entries start from the stock helper, and the other
 * kinds then override what differs, so the order of those assignments matters. Prices are whole
 * thousandths throughout, which keeps the limit arithmetic in integers. The list is built on first
 * use and shared by reference afterwards.
 */
#include "DemoSecurities.h"

#include <algorithm>

namespace demo {

namespace {

SecurityDef stock(const char *code, int market, const char *name, double prevClose, const char *board = "主板")
{
    SecurityDef s;
    s.code = QString::fromLatin1(code);
    s.market = market;
    s.name = QString::fromUtf8(name);
    s.subType = QString::fromUtf8(board);
    s.prevClose = qRound64(prevClose * 1000);
    // STAR and ChiNext shares move up to 20% a day.
    if (s.subType != QStringLiteral("主板"))
        s.limitPercent = 20;
    // STAR buy orders start at 200 shares; the demo keeps whole lots of 100 for every board.
    return s;
}

SecurityDef fund(const char *code, int market, const char *name, double prevClose)
{
    SecurityDef s = stock(code, market, name, prevClose, "ETF");
    s.kind = SecurityKind::Fund;
    s.step = 1;
    // Must follow the call to stock(), which has just set 20 because "ETF" is not the main board.
    s.limitPercent = 10;
    return s;
}

} // namespace

qint64 SecurityDef::upLimit() const
{
    // Rounded half up to the step grid, as the exchanges publish them.
    const qint64 raw = prevClose * (100 + limitPercent);
    // The percentage leaves raw a hundred times too large, so one division removes that factor and
    // counts steps, and adding half the divisor rounds. A close of 1925 with 10% and step 1 gives
    // 211750, then 211800 / 100 = 2118, up from 2117.5.
    return ((raw + 50 * step) / (100 * step)) * step;
}

qint64 SecurityDef::downLimit() const
{
    const qint64 raw = prevClose * (100 - limitPercent);
    const qint64 limit = ((raw + 50 * step) / (100 * step)) * step;
    // Keeps the limit at one step or more, since a price of 0 marks an empty level in the quotes.
    // A close of 20 with 90% and step 5 rounds to 0 and is returned as 5.
    return limit < step ? step : limit;
}

qint64 SecurityDef::piecesPerQty() const
{
    // Shanghai bonds and repos are counted in hands, so a quantity of 3 means 30 pieces. A bond on
    // another market counts as single pieces.
    return market == 101 && (kind == SecurityKind::Bond || kind == SecurityKind::Repo) ? 10 : 1;
}

int SecurityDef::wireType() const
{
    // Gives the repo the bond's number, in line with the record type the quote server sends for
    // it.
    return kind == SecurityKind::Repo ? int(SecurityKind::Bond) : int(kind);
}

qint64 SecurityDef::depthUnit() const
{
    // The bond and the repo have a lot of 1, which would make the unit tiny, so it is raised to
    // 100; a larger lot is kept.
    return std::max<qint64>(lot, 100);
}

const QVector<SecurityDef> &demoSecurities()
{
    // A function-local static: the first call runs the lambda, the language makes concurrent first
    // calls wait, and the returned reference stays good for the rest of the run.
    static const QVector<SecurityDef> list = [] {
        QVector<SecurityDef> l;
        // Shanghai main board.
        l << stock("600519", 101, "贵州茅台", 1650.00) << stock("600036", 101, "招商银行", 35.20)
          << stock("601318", 101, "中国平安", 45.60) << stock("600000", 101, "浦发银行", 8.90)
          << stock("601398", 101, "工商银行", 5.60) << stock("600030", 101, "中信证券", 21.50)
          << stock("600276", 101, "恒瑞医药", 44.80) << stock("600887", 101, "伊利股份", 27.30)
          << stock("601888", 101, "中国中免", 68.50) << stock("600900", 101, "长江电力", 28.40)
          << stock("601012", 101, "隆基绿能", 19.80) << stock("600309", 101, "万华化学", 78.60)
          << stock("601166", 101, "兴业银行", 17.90) << stock("600048", 101, "保利发展", 9.80)
          << stock("601668", 101, "中国建筑", 5.40) << stock("600104", 101, "上汽集团", 14.20)
          << stock("601857", 101, "中国石油", 8.10) << stock("600028", 101, "中国石化", 6.20)
          << stock("600585", 101, "海螺水泥", 23.60) << stock("601288", 101, "农业银行", 4.30);
        // STAR market.
        l << stock("688981", 101, "中芯国际", 52.30, "科创板") << stock("688111", 101, "金山办公", 268.00, "科创板")
          << stock("688012", 101, "中微公司", 148.50, "科创板") << stock("688036", 101, "传音控股", 82.40, "科创板")
          << stock("688599", 101, "天合光能", 18.70, "科创板");
        // Shenzhen main board.
        l << stock("000001", 102, "平安银行", 10.80) << stock("000002", 102, "万科A", 7.20)
          << stock("000333", 102, "美的集团", 66.50) << stock("000651", 102, "格力电器", 39.80)
          << stock("000858", 102, "五粮液", 135.60) << stock("002415", 102, "海康威视", 30.20)
          << stock("002594", 102, "比亚迪", 245.00) << stock("000725", 102, "京东方A", 4.15)
          << stock("002475", 102, "立讯精密", 33.60) << stock("000568", 102, "泸州老窖", 158.20)
          << stock("001979", 102, "招商蛇口", 9.60) << stock("002714", 102, "牧原股份", 40.10)
          << stock("000063", 102, "中兴通讯", 28.90) << stock("002352", 102, "顺丰控股", 38.70)
          << stock("000538", 102, "云南白药", 52.80) << stock("002304", 102, "洋河股份", 95.30);
        // ChiNext.
        l << stock("300750", 102, "宁德时代", 198.50, "创业板") << stock("300059", 102, "东方财富", 14.80, "创业板")
          << stock("300760", 102, "迈瑞医疗", 268.00, "创业板") << stock("300015", 102, "爱尔眼科", 13.20, "创业板")
          << stock("300124", 102, "汇川技术", 56.40, "创业板");
        // Two exchange-traded funds.
        l << fund("510300", 101, "沪深300ETF", 3.850) << fund("159915", 102, "创业板ETF", 1.920);
        // A treasury bond, counted in hands of ten pieces and sold the same day it is bought.
        SecurityDef bond = stock("019740", 101, "24国债09", 101.250, "国债");
        // From here on the fields replace what stock() set. The step of 1 is 0.001 in price, and
        // with the limit of 20 left in place the band around 101250 runs from 81000 to 121500.
        bond.kind = SecurityKind::Bond;
        bond.step = 1;
        bond.lot = 1;
        bond.sameDaySale = true;
        l << bond;
        // One-day reverse repo: the price is the annual rate in percent; one hand lends 1,000 yuan.
        SecurityDef repo = stock("204001", 101, "GC001", 1.850, kRepoSubType);
        // A step of 5 is 0.005 points of the rate. With 90 percent the band around 1850 is wide:
        // 351500 gives 3515 at the top, and 18500 gives 185 at the bottom.
        repo.kind = SecurityKind::Repo;
        repo.step = 5;
        repo.limitPercent = 90;
        repo.lot = 1;
        l << repo;

        static const char *const initials[][2] = { { "600519", "GZMT" }, { "600036", "ZSYH" }, { "601318", "ZGPA" },
            { "600000", "PFYH" }, { "601398", "GSYH" }, { "600030", "ZXZQ" }, { "600276", "HRYY" },
            { "600887", "YLGF" }, { "601888", "ZGZM" }, { "600900", "CJDL" }, { "601012", "LJLN" },
            { "600309", "WHHX" }, { "601166", "XYYH" }, { "600048", "BLFZ" }, { "601668", "ZGJZ" },
            { "600104", "SQJT" }, { "601857", "ZGSY" }, { "600028", "ZGSH" }, { "600585", "HLSN" },
            { "601288", "NYYH" }, { "688981", "ZXGJ" }, { "688111", "JSBG" }, { "688012", "ZWGS" },
            { "688036", "CYKG" }, { "688599", "THGN" }, { "000001", "PAYH" }, { "000002", "WKA" }, { "000333", "MDJT" },
            { "000651", "GLDQ" }, { "000858", "WLY" }, { "002415", "HKWS" }, { "002594", "BYD" }, { "000725", "JDFA" },
            { "002475", "LXJM" }, { "000568", "LZLJ" }, { "001979", "ZSSK" }, { "002714", "MYGF" },
            { "000063", "ZXTX" }, { "002352", "SFKG" }, { "000538", "YNBY" }, { "002304", "YHGF" },
            { "300750", "NDSD" }, { "300059", "DFCF" }, { "300760", "MRYL" }, { "300015", "AEYK" },
            { "300124", "HCJS" }, { "510300", "HS300ETF" }, { "159915", "CYBETF" }, { "019740", "24GZ09" },
            { "204001", "GC001" } };
        // Runs after all entries are in the list and matches by code alone. A security added above
        // needs a row in the table too, or its pinyin stays unset; a row without a security has no
        // effect.
        for (SecurityDef &s : l) {
            for (const auto &pair : initials) {
                if (s.code == QLatin1String(pair[0]))
                    s.pinyin = QString::fromLatin1(pair[1]);
            }
        }
        return l;
    }();
    return list;
}

} // namespace demo
