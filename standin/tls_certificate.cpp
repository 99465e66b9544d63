#include "standin/tls_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "standin/internal/stored_file.h"

namespace {

// Lets unique_ptr call the matching OpenSSL free function.
template <typename T, void (*Free)(T*)> struct OpenSslDeleter {
    void operator()(T* object) const { Free(object); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, OpenSslDeleter<X509, X509_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, OpenSslDeleter<X509_EXTENSION, X509_EXTENSION_free>>;
using BioPtr = std::unique_ptr<BIO, OpenSslDeleter<BIO, BIO_free_all>>;

void require(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("TLS certificate: ") + what);
    }
}

void addExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject, since it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const ExtPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    require(extension != nullptr, "extension");
    require(X509_add_ext(certificate, extension.get(), -1) == 1, "add extension");
}

std::string toPem(bool (*write)(BIO*, void*), void* object)
{
    const BioPtr bio(BIO_new(BIO_s_mem()));
    // The writer reports whether OpenSSL wrote; a failed write or a BIO that could not be made
    // throws.
    require(bio != nullptr && write(bio.get(), object), "PEM");
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // The BIO's memory is copied into the string before the BIO is freed at the end of this scope.
    return std::string(data, static_cast<std::size_t>(length));
}

}  // namespace

TlsFiles tlsFilesIn(const std::string& folder)
{
    return {folder + "/certificate.pem", folder + "/key.pem"};
}

TlsFiles ensureTlsFiles(const std::string& folder)
{
    const TlsFiles files = tlsFilesIn(folder);
    // If either file is missing, both are made again.
    if (std::filesystem::exists(files.certificatePath) && std::filesystem::exists(files.keyPath)) {
        return files;
    }
    std::filesystem::create_directories(folder);

    const KeyPtr key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key");
    const CertPtr certificate(X509_new());
    require(certificate != nullptr, "X509_new");
    // Version value 2 marks an X.509 v3 certificate, which the extensions below need.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), static_cast<long>(std::time(nullptr)));
    // Valid from an hour back and for ten years, so a verifier whose clock runs a little behind
    // still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    addExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1");
    addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
    require(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "sign");

    const std::string keyPem = toPem(
        [](BIO* bio, void* object) {
            // No cipher and no passphrase, so the key is stored unencrypted.
            return PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY*>(object), nullptr, nullptr, 0, nullptr,
                                            nullptr) == 1;
        },
        key.get());
    const std::string certificatePem =
        toPem([](BIO* bio, void* object) { return PEM_write_bio_X509(bio, static_cast<X509*>(object)) == 1; },
              certificate.get());
    // The key is stored first; if only the key ends up on disk, the next run finds the certificate
    // missing and makes both again.
    storeFile(files.keyPath, keyPem);
    storeFile(files.certificatePath, certificatePem);
    return files;
}
