// TestCertificateAuthority: a certificate authority of the test's own, made with the openssl
// command in a folder, that issues server certificates for 127.0.0.1 and localhost. A client
// trusts it through SSL_CERT_FILE (caFile()) or SSL_CERT_DIR (a folder with hashed links).
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace testing_support {

struct ServerCertificate {
  std::filesystem::path certificate;  // PEM, signed by the authority
  std::filesystem::path key;          // PEM, unencrypted
};

class TestCertificateAuthority {
 public:
  // Makes the authority's key and self-signed certificate in `folder` (created if missing),
  // named after the folder: authorities that share a name hide each other from a verifier.
  explicit TestCertificateAuthority(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    openssl("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj '/CN=Qeld Test CA " +
            folder_.filename().string() +
            "' "
            "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign "
            "-keyout " +
            quoted(folder_ / "ca.key") + " -out " + quoted(caFile()));
  }

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path caFile() const { return folder_ / "ca.pem"; }

  // A certificate for a server on 127.0.0.1 (or localhost), named `name` in the folder.
  ServerCertificate issue(const std::string& name) const {
    const ServerCertificate issued{folder_ / (name + ".pem"), folder_ / (name + ".key")};
    const auto request = folder_ / (name + ".csr");
    const auto extensions = folder_ / (name + ".ext");
    std::ofstream(extensions) << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                 "basicConstraints=CA:FALSE\n"
                                 "keyUsage=critical,digitalSignature\n"
                                 "extendedKeyUsage=serverAuth\n";
    openssl("req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj '/CN=127.0.0.1' -keyout " +
            quoted(issued.key) + " -out " + quoted(request));
    openssl("x509 -req -days 2 -in " + quoted(request) + " -CA " + quoted(caFile()) + " -CAkey " +
            quoted(folder_ / "ca.key") + " -CAcreateserial -extfile " + quoted(extensions) + " -out " +
            quoted(issued.certificate));
    return issued;
  }

  // A folder that holds the authority's certificate under its hashed name, as SSL_CERT_DIR wants.
  std::filesystem::path hashedFolder() const {
    const auto hashed = folder_ / "hashed";
    std::filesystem::create_directories(hashed);
    std::filesystem::copy_file(caFile(), hashed / "ca.pem", std::filesystem::copy_options::overwrite_existing);
    openssl("rehash " + quoted(hashed));
    return hashed;
  }

 private:
  static std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

  void openssl(const std::string& arguments) const {
    const std::string command = "openssl " + arguments + " >" + quoted(folder_ / "openssl.log") + " 2>&1";
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("failed: " + command);
  }

  std::filesystem::path folder_;
};

}  // namespace testing_support
