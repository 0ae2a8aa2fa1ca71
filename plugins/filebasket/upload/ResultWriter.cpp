#include "ResultWriter.h"

#include "FileStatisticStore.h"

#include <AnswerFieldsQt.h>
#include <MessageIdentifiers.h>
#include <VexBusinessData.h>

namespace filebasket {

ResultWriter::ResultWriter(
    FileStatisticStore *store, std::vector<std::pair<QString, QString>> files, ResultFileSet::Clock clock)
    : m_store(store ? store : FileStatisticStore::GetInstance())
    , m_files(std::move(files), std::move(clock))
    , m_writer([this](const QList<QVariantMap> &replies) { writeReplies(replies); },
          [this] {
              int retryInMs = 0;
              return m_files.writeWithheld(&retryInMs) ? 0 : retryInMs;
          })
{
}

ResultWriter::~ResultWriter()
{
    m_writer.stopWriting();
}

void ResultWriter::addReply(const QVariantMap &reply)
{
    m_writer.add(reply);
    if (m_listener)
        m_listener(reply);
}

bool ResultWriter::match(const QVariantMap &reply, Match &out) const
{
    out.clientSeqId = reply.value(KEY_CLIENT_SEQ_ID).toString();
    out.fileName = m_store->FileNameOf(out.clientSeqId);
    if (out.fileName.isEmpty())
        return false;
    // Padded, the account would be found under no type and the line's answer would get no row.
    out.fundAccount = AnswerFields::trimmedText(reply.value(KEY_FUND_ACCOUNT).toString());
    out.accountType = VexBusinessData::GetInstance()->GetFundAccountType(out.fundAccount);
    if (out.accountType != TSFundAccountType_SPOT && out.accountType != TSFundAccountType_CREDIT)
        return false;
    out.orderStatus = int(reply.value(KEY_ORDER_STATUS).toLongLong());
    return true;
}

} // namespace filebasket
