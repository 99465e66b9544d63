/*
 * Unit tests for the package pieces that the engine and the publishing tool share. They cover the
 * rule that rearranges the code text, the passphrase derived from it, package encryption,
 * signatures added to an encrypted package, and the tool that publishes a package with its update
 * list and version entry. Each test works on files in a TempFolder. The last test checks that the
 * tool's output opens with the engine's passphrase and zip reader.
 */
#include "standin/update_package.h"
#include "upgrader/json_text.h"
#include "upgrader/package_cipher.h"
#include "upgrader/package_passphrase.h"
#include "upgrader/package_signature.h"
#include "upgrader/version_manager.h"
#include "platform/os/zip_front.h"

#include "shell/md5.h"
#include "tests/support/temp_folder/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

TEST(PackagePassphrase, RearrangesFullBlocksByTheRule)
{
    // Rule "2031" takes each full block of four from positions 2, 0, 3, 1. "abcd" becomes "cadb",
    // "efgh" becomes "gehf", and the leftover "ij" is kept as is.
    EXPECT_EQ(rearrangePackageCode("abcdefghij", "2031"), "cadbgehfij");
    EXPECT_EQ(rearrangePackageCode("abcdef", "10"), "badcfe");
    EXPECT_EQ(rearrangePackageCode("abc", "2031"), "abc");
    EXPECT_EQ(rearrangePackageCode("", "2031"), "");
    // Each of these rules is refused and falls back to the built-in rule.
    for (const char* bad : {"", "0", "11", "0123456789", "3012x", "2041"}) {
        EXPECT_FALSE(isPackageCodeRule(bad)) << bad;
        EXPECT_EQ(rearrangePackageCode("abcdefgh", bad),
                  rearrangePackageCode("abcdefgh", kBuiltInPackageCodeRule));
    }
}

TEST(PackagePassphrase, IsTheMd5OfTheRearrangedCodeAndFollowsTheSetting)
{
    ::unsetenv("KV_PACKAGE_CODE_RULE");
    // With no setting the built-in rule applies, and for this input it gives the same order as
    // "2031".
    EXPECT_EQ(packagePassphrase("abcdefgh"), md5Hex("cadbgehf"));
    ::setenv("KV_PACKAGE_CODE_RULE", "10", 1);
    EXPECT_EQ(packagePassphrase("abcdefgh"), md5Hex("badcfehg"));
    ::setenv("KV_PACKAGE_CODE_RULE", "99", 1);
    // An invalid setting falls back to the built-in rule.
    EXPECT_EQ(packagePassphrase("abcdefgh"), md5Hex("cadbgehf"));
    ::unsetenv("KV_PACKAGE_CODE_RULE");
}

TEST(PackageCipher, RoundTripsAndRefusesAWrongPassphraseOrDamage)
{
    const TempFolder folder;
    std::string content(100000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        // A repeating byte pattern, so both a mismatch and a wrong offset would show.
        content[i] = static_cast<char>(i * 7 % 251);
    }
    const std::string plain = folder.write("a.zip", content);
    ASSERT_TRUE(encryptPackageFile(plain, folder.path() + "a.kv", "secret"));
    EXPECT_NE(folder.read("a.kv"), content);

    ASSERT_TRUE(decryptPackageFile(folder.path() + "a.kv", folder.path() + "b.zip", "secret"));
    EXPECT_EQ(folder.read("b.zip"), content);

    // A wrong passphrase is reported as a failure rather than producing garbage output.
    EXPECT_FALSE(decryptPackageFile(folder.path() + "a.kv", folder.path() + "c.zip", "wrong"));

    std::string damaged = folder.read("a.kv");
    // Flipping one bit in the middle must be detected, as must a file cut to 100 bytes and a
    // missing file.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 1);
    folder.write("d.kv", damaged);
    EXPECT_FALSE(decryptPackageFile(folder.path() + "d.kv", folder.path() + "d.zip", "secret"));
    folder.write("e.kv", damaged.substr(0, 100));
    EXPECT_FALSE(decryptPackageFile(folder.path() + "e.kv", folder.path() + "e.zip", "secret"));
    EXPECT_FALSE(decryptPackageFile(folder.path() + "missing.kv", folder.path() + "f.zip", "secret"));
}

TEST(PackageSignature, CoversEveryByteAndLeavesTheContentDecryptable)
{
    const TempFolder folder;
    const std::string plain = folder.write("a.zip", std::string(5000, 'z'));
    const std::string package = folder.path() + "a.kv";
    ASSERT_TRUE(encryptPackageFile(plain, package, "secret"));
    // Kept to compare with the content length the signed package reports.
    const std::string unsigned_ = folder.read("a.kv");
    const SigningKeys keys = makeSigningKeys();
    EXPECT_EQ(publicKeyOf(keys.privateKeyHex), keys.publicKeyHex);
    EXPECT_EQ(checkPackageSignature(package, "KV_Keyplay", "1.0.2", keys.publicKeyHex),
              SignatureCheck::Unsigned);

    ASSERT_TRUE(signPackageFile(package, "KV_Keyplay", "1.0.2", keys.privateKeyHex));
    // A second signature on an already signed package is refused.
    EXPECT_FALSE(signPackageFile(package, "KV_Keyplay", "1.0.2", keys.privateKeyHex)) << "signed once only";
    EXPECT_EQ(checkPackageSignature(package, "KV_Keyplay", "1.0.2", keys.publicKeyHex),
              SignatureCheck::Valid);
    EXPECT_EQ(checkPackageSignature(package, "KVPK-BT-JR", "1.0.2", keys.publicKeyHex),
              SignatureCheck::Invalid);
    EXPECT_EQ(checkPackageSignature(package, "KV_Keyplay", "1.0.2", "00ff"), SignatureCheck::KeyUnusable);
    // The content length still equals the unsigned size, so the signature block follows the
    // content and decryption reads only the content.
    EXPECT_EQ(packageContentLength(package), unsigned_.size());
    ASSERT_TRUE(decryptPackageFile(package, folder.path() + "b.zip", "secret"));
    EXPECT_EQ(folder.read("b.zip"), std::string(5000, 'z'));

    const std::string signed_ = folder.read("a.kv");
    for (const std::size_t at :
         {std::size_t{0}, unsigned_.size() / 2, signed_.size() - kSignatureBlockSize}) {
        std::string tampered = signed_;
        tampered[at] = static_cast<char>(tampered[at] ^ 1);
        folder.write("t.kv", tampered);
        EXPECT_EQ(checkPackageSignature(folder.path() + "t.kv", "KV_Keyplay", "1.0.2", keys.publicKeyHex),
                  SignatureCheck::Invalid)
            << at;
    }
}

TEST(PackageTool, PublishesAPackageItsListsAndTheVersionEntry)
{
    const TempFolder source;
    const TempFolder server;
    const TempFolder out;
    source.write("res/a.png", "picture");
    const std::string program = source.write("exe/KV_Keyplay.exe", "#!/bin/sh\n");
    ::chmod(program.c_str(), 0755);

    PackageRequest request;
    request.sourceFolder = source.path();
    request.serverRoot = server.path();
    request.baseUrl = "http://127.0.0.1:8490";
    request.version = "1.0.2";
    request.codeText = "KVCODE-1234";
    // Copied into the Add entry's UpdateState, as checked below.
    request.updateState = "remove_self";
    request.removeRes = {"res/old.png"};
    std::string error;
    const auto published = publishUpdatePackage(request, error);
    ASSERT_TRUE(published) << error;
    request.version = "1.0.3";
    ASSERT_TRUE(publishUpdatePackage(request, error)) << error;
    // A version with a parent step is refused.
    request.version = "../1.0.4";
    EXPECT_FALSE(publishUpdatePackage(request, error));

    EXPECT_EQ(md5HexOfFile(published->packagePath), published->md5);
    const Json::Value updateList = readJsonFile(server.path() + "KV_Keyplay/1.0.2/update_list.json");
    const Json::Value& add = updateList["1.0.2"]["Add"][0];
    EXPECT_EQ(add["DownPath"].asString(), "http://127.0.0.1:8490/KV_Keyplay/1.0.2/1.0.2.kv");
    EXPECT_EQ(add["FileCode"].asString(), published->md5);
    EXPECT_EQ(add["UpdateState"].asString(), "remove_self");
    EXPECT_EQ(updateList["1.0.2"]["Remove"][0]["res"][0].asString(), "res/old.png");

    const Json::Value versions = readJsonFile(server.path() + "KV_Keyplay/KV_Keyplay.json");
    // Both published versions are listed in publish order.
    ASSERT_EQ(versions["update"].size(), 2U);
    EXPECT_EQ(versions["update"][1]["updateJson"]["ID"].asString(), "1.0.3");
    EXPECT_EQ(versions["update"][0]["updateJson"]["Link"].asString(),
              "http://127.0.0.1:8490/KV_Keyplay/1.0.2/update_list.json");
    // Publishing also writes the network test file under KV_Beat.
    EXPECT_TRUE(std::filesystem::exists(server.path() + "KV_Beat/KVPK-BT-JR.json"));

    // The engine's side opens it with the same passphrase.
    const std::string zip = out.path() + "1.0.2.zip";
    ASSERT_TRUE(decryptPackageFile(published->packagePath, zip, packagePassphrase("KVCODE-1234")));
    auto archive = zipfront::zipOpen(L"" + std::wstring(zip.begin(), zip.end()));
    ASSERT_TRUE(archive);
    zipfront::ZipItem item;
    // Asking for item -1 leaves the entry count in item.index: two, the program and the picture.
    zipfront::zipGetItem(archive.get(), -1, item);
    ASSERT_EQ(item.index, 2);
    // Entries follow the order exe/ then res/.
    zipfront::zipGetItem(archive.get(), 0, item);
    EXPECT_EQ(item.name, L"exe/KV_Keyplay.exe");
    zipfront::zipGetItem(archive.get(), 1, item);
    EXPECT_EQ(item.name, L"res/a.png");
}
