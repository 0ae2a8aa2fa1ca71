// The security look-up with 20,000 securities: the candidate list of one keystroke (what the popup shows, with
// the policy applied), by code and by pinyin initials, and one whole keystroke in a registered edit (validator,
// candidates, completer model and popup).

#include "BenchGui.h"

#include <SecurityTool.h>
#include <SecurityTools.h>
#include <VexBusinessData.h>

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <cstring>
#include <memory>
#include <random>

namespace {

constexpr int kSecurities = 20000;

template <std::size_t N> void put(char (&field)[N], const QByteArray &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), std::min<std::size_t>(N - 1, std::size_t(text.size())));
}

// Shanghai and Shenzhen codes in equal parts, stocks, funds and bonds, pinyin initials of three or four
// letters (every tenth with a second reading), drawn from a fixed seed.
void storeSecurities()
{
    std::mt19937 random(20000);
    std::uniform_int_distribution<int> letter(0, 25);
    QList<TSMdcSecurityInfoField> list;
    list.reserve(kSecurities);
    for (int i = 0; i < kSecurities; ++i) {
        TSMdcSecurityInfoField info;
        std::memset(&info, 0, sizeof info);
        const bool shanghai = i % 2 == 0;
        const int n = i / 2;
        put(info.StockCode, QByteArray::number(shanghai ? 600000 + n : 1 + n).rightJustified(6, '0'));
        info.MarketCode = TSMarketCodeEnum(shanghai ? 101 : 102);
        info.SecurityType = i % 10 == 9 ? 4 : i % 10 == 8 ? 3 : 2;
        QByteArray pinyin;
        for (int k = 0; k < 3 + i % 2; ++k)
            pinyin.append(char('a' + letter(random)));
        if (i % 10 == 0)
            pinyin += '|' + pinyin.left(2) + char('a' + letter(random));
        put(info.PinYinSymbol, pinyin);
        put(info.StockName, QStringLiteral("证券%1").arg(i).toUtf8());
        info.FinStatus = 1;
        info.SloStatus = 1;
        list << info;
    }
    VexBusinessData::GetInstance()->AddSecurityInfo(list);
}

SecurityTools *lookUp()
{
    static SecurityTools *tools = [] {
        auto *made = new SecurityTools(5, nullptr);
        QSignalSpy finished(made, &SecurityTools::sigSecurityInitFinished);
        storeSecurities();
        QElapsedTimer timer;
        timer.start();
        while (finished.isEmpty() && timer.elapsed() < 60000)
            finished.wait(100);
        made->wait();
        return made;
    }();
    return tools;
}

// Offers no bonds, as the order pages do.
class NoBonds : public SecurityTool
{
public:
    using SecurityTool::SecurityTool;
    bool filter(const TSMdcSecurityInfoField &record) const override { return record.SecurityType != 4; }
};

const char *const kInputs[]
    = { "6", "60", "600", "6000", "60012", "600123", "0", "000", "00123", "z", "zs", "zsy", "zsyh", "999" };

void BM_CandidatesPerKeystroke(benchmark::State &state)
{
    SecurityTools *tools = lookUp();
    NoBonds policy;
    const QString text = QString::fromLatin1(kInputs[state.range(0)]);
    state.SetLabel(text.toStdString());
    int found = 0;
    for (auto _ : state) {
        const QStringList list = tools->candidates(text, &policy);
        found = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["candidates"] = found;
}
BENCHMARK(BM_CandidatesPerKeystroke)->DenseRange(0, int(std::size(kInputs)) - 1)->Unit(benchmark::kMicrosecond);

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Types a six-digit code and a four-letter pinyin into a registered edit, one key at a time, and clears it.
// Each keystroke is timed until the user sees its result: the event loop runs until the candidate pop-up has
// painted (or, with no candidate to show, is hidden).
void BM_TypingInARegisteredEdit(benchmark::State &state)
{
    SecurityTools *tools = lookUp();
    QLineEdit edit;
    NoBonds policy;
    tools->setLineEditForSecurityCode(&edit, &policy);
    edit.show();
    QAbstractItemView *popup = edit.completer()->popup();
    PaintCounter painted;
    popup->viewport()->installEventFilter(&painted);
    const QString typed = state.range(0) == 0 ? QStringLiteral("600123") : QStringLiteral("zsyh");
    state.SetLabel(typed.toStdString());
    qint64 typingNs = 0;
    int unpainted = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (const QChar key : typed) {
            const int before = painted.paints;
            QElapsedTimer waited;
            waited.start();
            QTest::keyClick(&edit, key.toLatin1());
            do
                QCoreApplication::processEvents();
            while (painted.paints == before && popup->isVisible() && waited.elapsed() < 1000);
            unpainted += painted.paints == before ? 1 : 0;
        }
        typingNs += timer.nsecsElapsed();
        state.PauseTiming();
        popup->hide();
        edit.clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    popup->viewport()->removeEventFilter(&painted);
    state.counters["us_per_keystroke"] = double(typingNs) / 1000.0 / double(state.iterations() * typed.size());
    state.counters["keystrokes_unpainted"] = double(unpainted);
}
BENCHMARK(BM_TypingInARegisteredEdit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    vexbench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndefault.info=false\ndefault.warning=false"));
    return vexbench::runSpecified(argc, argv);
}
