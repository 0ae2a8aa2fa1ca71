#pragma once

#include "ChunkWorker.h"

#include <QByteArray>

struct evp_md_ctx_st;

namespace updater {

// The MD5 and SHA-256 of a package as it arrives, each on a worker thread of its own (OpenSSL's digests, whose
// SHA-256 uses the processor's SHA instructions): hashing overlaps the network instead of holding the GUI thread.
class PackageDigest
{
public:
    PackageDigest();
    ~PackageDigest();

    // Drops what waits and starts both digests over.
    void reset();
    void addData(const QByteArray &data);
    // Lower-case hex of what was added since the last reset, once the workers have caught up; empty when OpenSSL
    // failed. Reading them starts the digests over.
    QByteArray md5Hex();
    QByteArray sha256Hex();

    PackageDigest(const PackageDigest &) = delete;
    PackageDigest &operator=(const PackageDigest &) = delete;

private:
    struct Digest
    {
        explicit Digest(const void *type);
        ~Digest();
        bool start();
        QByteArray finish();

        const void *const type;
        evp_md_ctx_st *const context;
        bool started = false;
    };

    Digest m_md5;
    Digest m_sha256;
    // After the digests: the workers end before the contexts go.
    ChunkWorker m_md5Worker;
    ChunkWorker m_sha256Worker;
};

} // namespace updater
