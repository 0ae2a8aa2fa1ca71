/*
 * Does the work of an update worker for one record kind: either a full reread of the source, or an
 * update of just the records that a batch of payloads names. Both jobs are templates over the
 * source and the signal emitter, so a caller supplies its own source data class and its own
 * signal. In both, the source is changed first, the change signal goes out next, and for positions
 * the quote subscriptions come last. The record kind selects the source call, the id key and the
 * wording of the log lines.
 */
#pragma once

// The work of the update workers, shared by both namespaces. Private to the library.

#include "LegacyIdentifiers.h"
#include "SourceData.h"

#include <QList>
#include <QLoggingCategory>
#include <QVariantMap>
#include <QVector>

Q_DECLARE_LOGGING_CATEGORY(lcReuseWorker)

namespace legacy {

// The code below tests for Position and Entrust and treats anything else as Deal, so a further
// kind would silently take the deal branch until each of those tests is extended.
enum class RecordKind { Position, Entrust, Deal };

inline const char *kindWord(RecordKind kind)
{
    return kind == RecordKind::Position ? "position" : kind == RecordKind::Entrust ? "entrust" : "deal";
}

inline const char *kindTitle(RecordKind kind)
{
    return kind == RecordKind::Position ? "Position" : kind == RecordKind::Entrust ? "Entrust" : "Deal";
}

// Full reread of one kind, then the change signal; positions then subscribe their securities' quotes.
template <class Source, class Emit> void readFromCache(Source *source, RecordKind kind, Emit emitChanged)
{
    qCDebug(lcReuseWorker).nospace() << "TransationUpdateRunnable: Ready to read " << kindWord(kind)
                                     << " data from cache";
    int count = 0;
    // Captures count by reference: it logs the value at the time of the call, so each branch must
    // set count first.
    const auto announce = [&] {
        qCDebug(lcReuseWorker).nospace() << "TransationUpdateRunnable: Read " << count << " " << kindWord(kind)
                                         << " data from cache";
        qCDebug(lcReuseWorker).nospace() << "TransationUpdateRunnable: Emit " << kindWord(kind)
                                         << " sourceDataChanged signal";
    };
    if (kind == RecordKind::Position) {
        // Positions fill a list instead of just returning a number, because the same records are
        // needed after the signal to subscribe their quotes.
        QList<typename Source::Position> records;
        source->rereadPositions(records);
        count = records.size();
        announce();
        emitChanged();
        qCDebug(lcReuseWorker) << "TransationUpdateRunnable: Send position's security quotes request";
        source->subPositionQuotes(records);
    } else if (kind == RecordKind::Entrust) {
        count = source->rereadEntrusts();
        announce();
        emitChanged();
    } else {
        count = source->rereadDeals();
        announce();
        emitChanged();
    }
    qCDebug(lcReuseWorker).nospace() << "TransationUpdateRunnable: " << kindTitle(kind) << " thread work finished!";
}

// Applies the records the payloads name (library keys), as one change, then the change signal once, even
// for no payload; positions then subscribe their securities' quotes.
template <class Source, class Emit>
void applyPayloads(Source *source, RecordKind kind, const QList<QVariantMap> &payloads, Emit emitChanged)
{
    QVector<RecordRef> refs;
    refs.reserve(payloads.size());
    // The id that completes the two account numbers depends on the kind: the security for a
    // position, the order id for an entrust, the execution id for a deal.
    const QString &idKey = kind == RecordKind::Position ? LEGACY_KEY_SECURITY
        : kind == RecordKind::Entrust                   ? LEGACY_KEY_ORDER_ID
                                                        : LEGACY_KEY_EXECUTION_ID;
    for (const QVariantMap &payload : payloads) {
        // A key missing from the payload gives an empty string, not an error. The reference is
        // appended all the same, so refs keeps the length and order of payloads.
        RecordRef ref { payload.value(LEGACY_KEY_TRADE_ACCOUNT).toString(),
            payload.value(LEGACY_KEY_FUND_ACCOUNT).toString(), payload.value(idKey).toString() };
        if (kind == RecordKind::Position) {
            qCDebug(lcReuseWorker).noquote().nospace()
                << "TransationUpdateRunnable: Update position: " << ref.tradeAccount << "." << ref.fundAccount << "."
                << ref.id;
        } else {
            qCDebug(lcReuseWorker).noquote().nospace()
                << (kind == RecordKind::Entrust ? "TransationUpdateRunnable: Update entrust: "
                                                : "TransationUpdateRunnable: Update deal(tradeAccount.tradeAccount): ")
                << ref.tradeAccount << "." << ref.fundAccount << "." << ref.id << "."
                << payload.value(LEGACY_KEY_10004).toString() << " after recive signal";
        }
        refs.append(ref);
    }
    if (kind == RecordKind::Position)
        source->updatePositionsAfterSignals(refs);
    else if (kind == RecordKind::Entrust)
        source->updateEntrustsAfterSignals(refs);
    else
        source->updateDealsAfterSignals(refs);
    qCDebug(lcReuseWorker).nospace() << "TransationUpdateRunnable: Emit " << kindWord(kind)
                                     << " sourceDataChanged signal";
    emitChanged();
    if (kind == RecordKind::Position) {
        qCDebug(lcReuseWorker) << "TransationUpdateRunnable: Send position's security quotes request";
        // Works from refs, not from what the source found. A payload without a security is passed
        // over, and two payloads for one security subscribe it twice.
        for (const RecordRef &ref : qAsConst(refs)) {
            if (!ref.id.isEmpty())
                source->subPositionQuotes(ref.id);
        }
    }
    qCDebug(lcReuseWorker).nospace() << "TransationUpdateRunnable: " << kindTitle(kind) << " thread work finished!";
}

} // namespace legacy
