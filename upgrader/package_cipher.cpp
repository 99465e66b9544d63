/*
 * Encrypts and decrypts package files by piping a file through Crypto++'s passphrase encryptor or
 * decryptor with MAC into a file sink. Encryption reads the whole plain file. Decryption first
 * gets the encrypted length, pumps only that many bytes, then ends the message so the decryptor
 * checks the MAC. Crypto++ errors are caught and logged, and the function returns false.
 */
#include "upgrader/package_cipher.h"

#include "platform/os/log.h"
#include "upgrader/package_signature.h"

#include <cryptopp/aes.h>
#include <cryptopp/default.h>
#include <cryptopp/files.h>
#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

namespace {

using Parameters = CryptoPP::DataParametersInfo<16, 16, 32, 8, 2500>;
using PackageEncryptor = CryptoPP::DataEncryptorWithMAC<CryptoPP::Rijndael, CryptoPP::SHA256,
                                                        CryptoPP::HMAC<CryptoPP::SHA256>, Parameters>;
using PackageDecryptor = CryptoPP::DataDecryptorWithMAC<CryptoPP::Rijndael, CryptoPP::SHA256,
                                                        CryptoPP::HMAC<CryptoPP::SHA256>, Parameters>;

}  // namespace

// The filters below are handed over to the pipeline, which owns and deletes them.
bool encryptPackageFile(const std::string& plainPath, const std::string& packagePath,
                        const std::string& passphrase)
{
    try {
        // Pump-all is true, so the whole file is read and encrypted inside the constructor; the
        // last true opens the file in binary mode.
        CryptoPP::FileSource source(
            plainPath.c_str(), true,
            new PackageEncryptor(passphrase.c_str(), new CryptoPP::FileSink(packagePath.c_str(), true)),
            true);
        return true;
    } catch (const CryptoPP::Exception& error) {
        os::logLine(std::string("package encryption failed: ") + error.what());
        return false;
    }
}

bool decryptPackageFile(const std::string& packagePath, const std::string& plainPath,
                        const std::string& passphrase)
{
    // An empty result means the package's layout could not be read, so nothing is decrypted.
    const auto length = packageContentLength(packagePath);
    if (!length) {
        os::logLine("package decryption failed: " + packagePath + " cannot be read");
        return false;
    }
    try {
        // Pump-all is false here, so no bytes move until the Pump below limits them.
        CryptoPP::FileSource source(
            packagePath.c_str(), false,
            new PackageDecryptor(passphrase.c_str(), new CryptoPP::FileSink(plainPath.c_str(), true), true),
            true);
        source.Pump(*length);  // a signature block after the encrypted bytes is not theirs
        // Ending the message flushes the last block and runs the MAC check.
        source.AttachedTransformation()->MessageEnd();
        return true;
    } catch (const CryptoPP::Exception& error) {
        os::logLine(std::string("package decryption failed: ") + error.what());
        return false;
    }
}
