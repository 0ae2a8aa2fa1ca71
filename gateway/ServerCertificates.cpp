/*
 * Makes a self-signed P-256 CA and a server certificate signed with its key, and returns both with
 * the server's key as PEM text. Both certificates take the same path: makeCert fills in names,
 * dates and key, addExtension adds to that, and X509_sign comes last because the signature covers
 * everything set before it. The CA is built first, as the server certificate takes its issuer name
 * and key identifier from it. The unique_ptr aliases free keys and certificates when check throws
 * midway.
 */
#include "ServerCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace vexgateway {

namespace {

struct KeyDeleter
{
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct CertDeleter
{
    void operator()(X509 *p) const { X509_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// The value is in OpenSSL's config syntax, such as critical,CA:TRUE. The context carries both
// certificates because "hash" is computed from the subject's public key and "keyid" is read from
// the issuer, so the key must be set on the certificate beforehand.
void addExtension(X509 *cert, X509 *issuer, int nid, const QByteArray &value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData());
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so this one still has to be freed here.
    X509_EXTENSION_free(ext);
}

Cert makeCert(EVP_PKEY *subjectKey, const char *commonName, X509 *issuer, int validDays)
{
    // Shared by the whole process: the first make call gives its CA 1 and its server certificate
    // 2. Atomic, so overlapping calls draw different numbers.
    static std::atomic<long> serial { 1 };
    Cert cert(X509_new());
    check(cert != nullptr, "X509_new");
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(validDays) * 24 * 3600);
    X509_set_pubkey(cert.get(), subjectKey);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    // Without an issuer the certificate names itself, as a root does.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    return cert;
}

QByteArray toPem(X509 *cert)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own buffer, so the bytes are copied before BIO_free releases it.
    QByteArray pem(data, static_cast<int>(size));
    BIO_free(bio);
    return pem;
}

QByteArray toPem(EVP_PKEY *key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    // No cipher and no passphrase are given, so the key loads without a password.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, static_cast<int>(size));
    BIO_free(bio);
    return pem;
}

} // namespace

ServerCertificates ServerCertificates::make(
    const QString &caName, const QStringList &dnsNames, const QStringList &ipAddresses, KeyKind kind, int validDays)
{
    Key caKey(EVP_EC_gen("P-256"));
    Key serverKey(kind == KeyKind::Rsa2048 ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256"));
    check(caKey && serverKey, "EVP_EC_gen");

    Cert ca = makeCert(caKey.get(), caName.toUtf8().constData(), nullptr, validDays);
    addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // Must be present before the server's authority key identifier is added, which copies it.
    addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    check(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "sign CA");

    const QString commonName = dnsNames.isEmpty() ? QStringLiteral("vex gateway server") : dnsNames.first();
    Cert server = makeCert(serverKey.get(), commonName.toUtf8().constData(), ca.get(), validDays);
    addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    // Two names a.test and b.test become DNS:a.test,DNS:b.test; with no names and no addresses the
    // extension is left off.
    QStringList names;
    for (const QString &dns : dnsNames)
        names << QStringLiteral("DNS:") + dns;
    for (const QString &ip : ipAddresses)
        names << QStringLiteral("IP:") + ip;
    if (!names.isEmpty())
        addExtension(server.get(), ca.get(), NID_subject_alt_name, names.join(QLatin1Char(',')).toUtf8());
    check(X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0, "sign server");

    ServerCertificates result;
    result.caPem = toPem(ca.get());
    result.certPem = toPem(server.get());
    result.keyPem = toPem(serverKey.get());
    return result;
}

} // namespace vexgateway
