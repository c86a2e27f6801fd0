#pragma once
#include <string>
#include <vector>

namespace sp {

/// Makes a self-signed TLS certificate and its private key (ECDSA P-256, SHA-256) as PEM files, for a
/// server on this machine. The certificate names the given DNS names and IP addresses as its
/// subject alternative names and serves as its own certificate authority, so a client can trust
/// exactly it (its CA file is certPath). The key file is written readable by its owner only.
struct SelfSignedCertificate {
    std::vector<std::string> dnsNames{"localhost"};
    std::vector<std::string> ipAddresses{"127.0.0.1", "::1"};
    std::string commonName = "localhost";
    int validDays = 365;

    /// Writes both files; on failure returns false and says why in error.
    bool write(const std::string& certPath, const std::string& keyPath, std::string* error) const;
};

}  // namespace sp
