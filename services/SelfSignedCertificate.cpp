/*
 * Generates a P-256 key, fills in an X.509 certificate around it, signs that with the same key and
 * writes both as PEM. Signing comes after the fields and extensions because the signature covers
 * them all. No file is opened until signing has succeeded, so an earlier failure leaves existing
 * files as they were.
 */
#include "services/SelfSignedCertificate.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace sp {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* x) const { X509_free(x); }
};
struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Issuer and subject in the context are the same certificate, as it signs itself; the "hash" key
// identifier is computed from the public key already set in it. X509_add_ext stores a copy, so ext
// is freed on success and failure alike.
bool addExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// open() uses mode only when it creates the file, and reduces it by the umask, hence the second
// setting on the descriptor. Once fdopen succeeds the FILE owns fd; if it fails, fd must be closed
// by hand.
std::unique_ptr<FILE, FileClose> openForWriting(const std::string& path, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return nullptr;
    ::fchmod(fd, mode);
    FILE* f = ::fdopen(fd, "w");
    if (!f) ::close(fd);
    return std::unique_ptr<FILE, FileClose>(f);
}

}  // namespace

bool SelfSignedCertificate::write(const std::string& certPath, const std::string& keyPath, std::string* error) const {
    const auto failed = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    if (!key) return failed("cannot make a key");
    std::unique_ptr<X509, CertFree> cert(X509_new());
    if (!cert) return failed("cannot make a certificate");

    // Versions count from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1) return failed("no random bytes for the serial number");
    serial[0] &= 0x7F;  // positive
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting an hour back lets a client whose clock runs slightly behind accept the certificate
    // at once.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(validDays) * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    // The name is copied, so the CN must already be in it.
    X509_set_issuer_name(cert.get(), name);

    std::string alt;
    for (const auto& dns : dnsNames) alt += (alt.empty() ? "" : ",") + std::string("DNS:") + dns;
    for (const auto& ip : ipAddresses) alt += (alt.empty() ? "" : ",") + std::string("IP:") + ip;
    if (!alt.empty() && !addExtension(cert.get(), NID_subject_alt_name, alt))
        return failed("bad subject alternative names: " + alt);
    if (!addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") ||
        !addExtension(cert.get(), NID_ext_key_usage, "serverAuth") ||
        !addExtension(cert.get(), NID_subject_key_identifier, "hash"))
        return failed("cannot set the certificate's extensions");
    // X509_sign returns the signature's size, so zero is the failure value.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return failed("cannot sign the certificate");

    auto keyFile = openForWriting(keyPath, 0600);
    if (!keyFile) return failed("cannot write " + keyPath);
    if (PEM_write_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return failed("cannot write " + keyPath);
    auto certFile = openForWriting(certPath, 0644);
    if (!certFile) return failed("cannot write " + certPath);
    if (PEM_write_X509(certFile.get(), cert.get()) != 1) return failed("cannot write " + certPath);
    return true;
}

}  // namespace sp
