/*
 * Hashes each chunk twice, through two OpenSSL contexts with a worker each. A context is used by
 * its worker's callback and by the calling thread, so the caller first drains or discards the
 * worker, then touches the context, then restarts the worker.
 */
#include "PackageDigest.h"

#include <openssl/evp.h>

namespace updater {

namespace {

bool update(evp_md_ctx_st *context, const QByteArray &chunk)
{
    return EVP_DigestUpdate(context, chunk.constData(), size_t(chunk.size())) == 1;
}

} // namespace

PackageDigest::Digest::Digest(const void *type)
    : type(type)
    , context(EVP_MD_CTX_new())
{
    start();
}

PackageDigest::Digest::~Digest()
{
    EVP_MD_CTX_free(context);
}

// Also resets a used context, so one allocation serves many packages. A failed allocation leaves
// `started` false, and finish() then returns an empty string.
bool PackageDigest::Digest::start()
{
    started = context && EVP_DigestInit_ex(context, static_cast<const EVP_MD *>(type), nullptr) == 1;
    return started;
}

QByteArray PackageDigest::Digest::finish()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    QByteArray hex;
    if (started && EVP_DigestFinal_ex(context, digest, &length) == 1)
        hex = QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
    // A finalised context takes no more data until it is initialised again.
    start();
    return hex;
}

PackageDigest::PackageDigest()
    : m_md5(EVP_md5())
    , m_sha256(EVP_sha256())
    , m_md5Worker([this](const QByteArray &chunk) { return m_md5.started && update(m_md5.context, chunk); })
    , m_sha256Worker([this](const QByteArray &chunk) { return m_sha256.started && update(m_sha256.context, chunk); })
{
}

PackageDigest::~PackageDigest() = default;

void PackageDigest::reset()
{
    m_md5Worker.discard();
    m_sha256Worker.discard();
    m_md5.start();
    m_sha256.start();
    m_md5Worker.restart();
    m_sha256Worker.restart();
}

void PackageDigest::addData(const QByteArray &data)
{
    m_md5Worker.add(data);
    m_sha256Worker.add(data);
}

// finish() runs even when drain() reports failure, so the next package starts with a fresh digest.
QByteArray PackageDigest::md5Hex()
{
    const bool ok = m_md5Worker.drain();
    const QByteArray hex = m_md5.finish();
    m_md5Worker.restart();
    return ok ? hex : QByteArray();
}

QByteArray PackageDigest::sha256Hex()
{
    const bool ok = m_sha256Worker.drain();
    const QByteArray hex = m_sha256.finish();
    m_sha256Worker.restart();
    return ok ? hex : QByteArray();
}

} // namespace updater
