// The stand-in's own TLS identity: a self-signed certificate for the address 127.0.0.1
// (subject alternative name IP:127.0.0.1), so clients that verify certificate and host name
// can trust it by naming the certificate file as their CA file. The build makes it; the server
// only reads it.
#pragma once

#include <string>

struct TlsFiles {
    std::string certificatePath;
    std::string keyPath;
};

// Where the certificate and its key lie in `folder`.
TlsFiles tlsFilesIn(const std::string& folder);

// Makes the key and certificate in `folder` unless both exist already. Throws
// std::runtime_error when OpenSSL or the file system fails.
TlsFiles ensureTlsFiles(const std::string& folder);
