/*
 * Checks zipfront, which opens a zip archive, lists its entries by index and extracts them under a
 * base folder, and whose zipUnpackAll unpacks a whole archive while reporting progress. Test
 * archives come from the system zip tool, or from minizip through writeArchive and the hostile_zip
 * helpers, which set exact names, Unix or DOS attributes and declared sizes. The calls go in the
 * order zipOpen, zipSetBaseFolder, zipGetItem with index -1 for the count, zipExtractItem for each
 * index, then zipClose. zipOpen and zipGetItem also leave their result in zipLastResult.
 */
#include "platform/os/zip_front.h"

#include "platform/os/text_encoding.h"
#include "tests/support/hostile_zip/hostile_zip.h"
#include "tests/support/temp_folder/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zip.h>  // minizip's writer, for archives the system's zip tool will not make

#include <cstdlib>
#include <functional>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

using namespace zipfront;

namespace {

// When versionMadeBy names Unix, the upper 16 bits of externalAttributes hold a Unix file mode;
// for DOS, the low byte holds DOS attribute bits.
struct Entry {
    std::string name;
    std::string content;
    unsigned long externalAttributes = 0;
    unsigned long versionMadeBy = 0x031E;  // Unix
};

// Writes a stored (uncompressed) archive with exactly these names and attributes.
void writeArchive(const std::string& path, const std::vector<Entry>& entries)
{
    // Mode 0 creates a new archive rather than appending to an existing one.
    zipFile file = ::zipOpen64(path.c_str(), 0);
    ASSERT_NE(file, nullptr);
    for (const Entry& entry : entries) {
        zip_fileinfo info{};
        info.external_fa = entry.externalAttributes;
        // Method 0 at level 0 stores the data uncompressed, and -MAX_WBITS selects raw data
        // without a zlib header; versionMadeBy decides whether the attributes are read as Unix or
        // DOS.
        ASSERT_EQ(zipOpenNewFileInZip4_64(file, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0,
                                          0, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                          entry.versionMadeBy, 0, 0),
                  ZIP_OK);
        ASSERT_EQ(
            zipWriteInFileInZip(file, entry.content.data(), static_cast<unsigned>(entry.content.size())),
            ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(file), ZIP_OK);
    }
    ASSERT_EQ(::zipClose(file, nullptr), ZIP_OK);
}

std::map<std::wstring, ZipItem> itemsByName(ZipArchive* archive)
{
    ZipItem count;
    // For index -1, zipGetItem puts the number of entries in count.index.
    EXPECT_EQ(zipGetItem(archive, -1, count), ZipResult::Ok);
    std::map<std::wstring, ZipItem> items;
    for (int i = 0; i < count.index; ++i) {
        ZipItem item;
        EXPECT_EQ(zipGetItem(archive, i, item), ZipResult::Ok);
        items[item.name] = item;
    }
    return items;
}

std::wstring wide(const std::string& text)
{
    return os::utf8ToWide(text);
}

std::uint64_t fileTimeOf(std::int64_t unixSeconds)
{
    // Scales seconds to units of 10,000,000 per second and adds a fixed offset, giving the form in
    // which ZipItem reports writeTime.
    return static_cast<std::uint64_t>(unixSeconds) * 10000000ULL + 116444736000000000ULL;
}

}  // namespace

TEST(ZipFront, UnpacksAnArchiveOfTheSystemZipTool)
{
    const TempFolder folder;
    folder.write("src/song/book1/a.mid", "MThd and more");
    folder.write("src/song/\xe6\x95\xb0.txt", "utf-8 name");
    std::filesystem::create_directories(folder.path() + "src/song/empty");
    // The script runs in src so that stored names start with song/; touch gives a.mid a known
    // modification time for the archive to carry.
    const std::string script = "cd '" + folder.path() +
        "src' && touch -d '2020-01-02 03:04:05 UTC' song/book1/a.mid" + " && zip -q -r ../pack.zip song";
    ASSERT_EQ(std::system(script.c_str()), 0);

    ZipHandle archive = zipOpen(wide(folder.path() + "pack.zip"));
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(zipLastResult(), ZipResult::Ok);
    const auto items = itemsByName(archive.get());
    // Five entries: the folders song/, song/book1/ and song/empty/, plus the two files.
    EXPECT_THAT(items, ::testing::SizeIs(5));
    ASSERT_TRUE(items.contains(L"song/book1/a.mid"));
    // The UTF-8 name is read back in its wide form.
    ASSERT_TRUE(items.contains(L"song/\x6570.txt"));
    const ZipItem& mid = items.at(L"song/book1/a.mid");
    // 13 is the length of "MThd and more".
    EXPECT_EQ(mid.uncompressedSize, 13U);
    // 1577934245 is the Unix time that the script gave a.mid with touch.
    EXPECT_EQ(mid.writeTime, fileTimeOf(1577934245));
    EXPECT_EQ(mid.attributes & kZipFolder, 0U);
    EXPECT_NE(items.at(L"song/empty/").attributes & kZipFolder, 0U);

    EXPECT_EQ(zipSetBaseFolder(archive.get(), wide(folder.path() + "out")), ZipResult::Ok);
    for (const auto& [name, item] : items) {
        // Folders are extracted too, and map order puts each folder before the names under it.
        EXPECT_EQ(zipExtractItem(archive.get(), item.index, name), ZipResult::Ok);
    }
    EXPECT_EQ(zipClose(std::move(archive)), ZipResult::Ok);

    EXPECT_EQ(folder.read("out/song/book1/a.mid"), "MThd and more");
    EXPECT_EQ(folder.read("out/song/\xe6\x95\xb0.txt"), "utf-8 name");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() + "out/song/empty"));
    struct stat info { };
    ASSERT_EQ(::stat((folder.path() + "out/song/book1/a.mid").c_str(), &info), 0);
    // The extracted file gets the stored modification time, not the time of extraction.
    EXPECT_EQ(info.st_mtime, 1577934245);
}

TEST(ZipFront, CountsEntriesAndRefusesBadIndexesAndHandles)
{
    const TempFolder folder;
    const std::string path = folder.path() + "two.zip";
    writeArchive(path, {{"a.txt", "a"}, {"b.txt", "b"}});
    ZipHandle archive = zipOpen(wide(path));
    ASSERT_NE(archive, nullptr);

    ZipItem item;
    // Index -1 gives the count in item.index and leaves the name empty.
    EXPECT_EQ(zipGetItem(archive.get(), -1, item), ZipResult::Ok);
    EXPECT_EQ(item.index, 2);
    EXPECT_TRUE(item.name.empty());
    // Valid indexes run from 0 to the count minus one, so 2 and -2 are both rejected.
    EXPECT_EQ(zipGetItem(archive.get(), 2, item), ZipResult::BadArgument);
    EXPECT_EQ(zipLastResult(), ZipResult::BadArgument);
    EXPECT_EQ(zipGetItem(archive.get(), -2, item), ZipResult::BadArgument);
    EXPECT_EQ(zipExtractItem(archive.get(), 2, L"x"), ZipResult::BadArgument);

    // Going back to an earlier entry restarts from the first.
    EXPECT_EQ(zipGetItem(archive.get(), 1, item), ZipResult::Ok);
    EXPECT_EQ(item.name, L"b.txt");
    EXPECT_EQ(zipGetItem(archive.get(), 0, item), ZipResult::Ok);
    EXPECT_EQ(item.name, L"a.txt");

    // Every call rejects a null archive instead of using it.
    EXPECT_EQ(zipGetItem(nullptr, 0, item), ZipResult::BadArgument);
    EXPECT_EQ(zipSetBaseFolder(nullptr, L"/tmp"), ZipResult::BadArgument);
    EXPECT_EQ(zipExtractItem(nullptr, 0, L"a.txt"), ZipResult::BadArgument);
    EXPECT_EQ(zipClose(nullptr), ZipResult::BadArgument);
    EXPECT_EQ(zipClose(std::move(archive)), ZipResult::Ok);
}

TEST(ZipFront, OpensNothingThatIsNotAWholeArchive)
{
    const TempFolder folder;
    const std::string text = folder.write("text.zip", "this is no archive");
    const std::string whole = folder.path() + "whole.zip";
    writeArchive(whole, {{"a.txt", std::string(1000, 'a')}});
    std::filesystem::copy_file(whole, folder.path() + "cut.zip");
    // 600 bytes is less than the 1000 stored bytes alone, so the cut removes the archive's end,
    // including its central directory.
    std::filesystem::resize_file(folder.path() + "cut.zip", 600);

    // A file that is no archive, a cut archive and a missing file all give a null handle and
    // CannotCreate.
    for (const std::string& path : {text, folder.path() + "cut.zip", folder.path() + "missing.zip"}) {
        EXPECT_EQ(zipOpen(wide(path)), nullptr) << path;
        EXPECT_EQ(zipLastResult(), ZipResult::CannotCreate);
    }
}

TEST(ZipFront, MakesStoredNamesSafe)
{
    const TempFolder folder;
    const std::string path = folder.path() + "names.zip";
    writeArchive(path,
                 {{"C:\\..\\..\\Windows\\x.dll", "1"},
                  {"/abs/name", "2"},
                  {"a/../b", "3"},
                  {"\\\\server\\share\\c", "4"},
                  {"../up.txt", "5"}});
    ZipHandle archive = zipOpen(wide(path));
    ASSERT_NE(archive, nullptr);
    const auto items = itemsByName(archive.get());
    EXPECT_THAT(items, ::testing::SizeIs(5));
    // Drive letters and leading slashes or backslashes are removed, backslashes become slashes,
    // the parent steps after the drive vanish and a/../b collapses to b, but a leading ../ is kept
    // so that extraction can refuse it.
    for (const wchar_t* name : {L"Windows/x.dll", L"abs/name", L"b", L"server/share/c", L"../up.txt"}) {
        EXPECT_TRUE(items.contains(name)) << os::wideToUtf8(name);
    }
}

TEST(ZipFront, RefusesEntriesThatWouldLandOutsideTheBaseFolder)
{
    const TempFolder folder;
    const std::string path = folder.path() + "hostile.zip";
    // Mode 0120777 in the upper bits marks link as a symbolic link whose content is its target
    // path.
    writeArchive(path,
                 {{"../up.txt", "up"},
                  {"link", "/etc/passwd", 0120777UL << 16},
                  {"escape/x.txt", "through a link"},
                  {"victim", "through a file link"},
                  {"fine/ok.txt", "ok"}});
    std::filesystem::create_directories(folder.path() + "out");
    std::filesystem::create_directories(folder.path() + "outside");
    // out/escape leads to a folder outside out, and out/victim to a file outside it, so writing
    // through either would leave the base folder.
    std::filesystem::create_directory_symlink(folder.path() + "outside", folder.path() + "out/escape");
    folder.write("target.txt", "untouched");
    std::filesystem::create_symlink(folder.path() + "target.txt", folder.path() + "out/victim");

    ZipHandle archive = zipOpen(wide(path));
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(zipSetBaseFolder(archive.get(), wide(folder.path() + "out/")), ZipResult::Ok);
    std::map<std::wstring, ZipResult> results;
    for (const auto& [name, item] : itemsByName(archive.get())) {
        // Each stored entry is extracted under its own name, and results keeps every outcome for
        // the checks below.
        results[name] = zipExtractItem(archive.get(), item.index, name);
    }
    // Names a caller passes are checked as well as stored ones.
    results[L"/abs"] = zipExtractItem(archive.get(), 4, L"/abs");
    results[L"C:x"] = zipExtractItem(archive.get(), 4, L"C:x");
    results[L"a/../../b"] = zipExtractItem(archive.get(), 4, L"a/../../b");

    EXPECT_EQ(results[L"fine/ok.txt"], ZipResult::Ok);
    for (const wchar_t* refused :
         {L"../up.txt", L"link", L"escape/x.txt", L"victim", L"/abs", L"C:x", L"a/../../b"}) {
        EXPECT_EQ(results[refused], ZipResult::CannotCreate) << os::wideToUtf8(refused);
    }
    EXPECT_EQ(folder.read("out/fine/ok.txt"), "ok");
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "up.txt"));
    // Neither a file nor a link named link was made.
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "out/link"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "outside/x.txt"));
    // The file behind out/victim keeps its content.
    EXPECT_EQ(folder.read("target.txt"), "untouched");
}

TEST(ZipFront, DamagedDataLeavesNoPartFile)
{
    const TempFolder folder;
    const std::string path = folder.path() + "damaged.zip";
    const std::string content(5000, 'k');
    writeArchive(path, {{"data.bin", content}});
    {
        // The stored bytes start after the 30-byte local header and the 8-byte name.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // The change falls inside the stored data, so the archive still opens and only this
        // entry's content stops matching.
        file.seekp(30 + 8 + 100);
        file.write("XXXX", 4);
    }
    ZipHandle archive = zipOpen(wide(path));
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(zipSetBaseFolder(archive.get(), wide(folder.path() + "out")), ZipResult::Ok);
    EXPECT_EQ(zipExtractItem(archive.get(), 0, L"data.bin"), ZipResult::BadData);
    // No partial output remains under the target name.
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "out/data.bin"));
}

namespace {

// Lists every path below folder; for a missing folder, error is set and the list stays empty.
std::vector<std::string> filesBelow(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; ++it) {
        found.push_back(it->path().string());
    }
    return found;
}

}  // namespace

TEST(ZipUnpackAll, RefusesAWholeArchiveBeforeWritingAnyEntry)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> write;
        UnpackOutcome outcome;
    };
    const std::string longPart(300, 'n');
    const std::vector<Case> cases = {
        {"parent step",
         [](auto& p) {
             writeArchive(p, {{"fine.txt", "1"}, {"a/../../up.txt", "2"}});
         },
         UnpackOutcome::RefusedEntry},
        {"drive",
         [](auto& p) {
             writeArchive(p, {{"fine.txt", "1"}, {"C:\\Windows\\x.dll", "2"}});
         },
         UnpackOutcome::RefusedEntry},
        {"absolute",
         [](auto& p) {
             writeArchive(p, {{"fine.txt", "1"}, {"/etc/x", "2"}});
         },
         UnpackOutcome::RefusedEntry},
        {"link",
         [](auto& p) {
             writeArchive(p, {{"fine.txt", "1"}, {"link", "/etc/passwd", 0120777UL << 16}});
         },
         UnpackOutcome::RefusedEntry},
        {"name too long",
         [&](auto& p) {
             writeArchive(p, {{"fine.txt", "1"}, {"deep/" + longPart, "2"}});
         },
         UnpackOutcome::RefusedEntry},
        {"claims 65535 entries",
         [](auto& p) {
             writeArchive(p, {{"fine.txt", "1"}, {"two.txt", "2"}});
             // claimEntryCount makes the archive state a different number of entries than the two
             // it holds.
             ASSERT_TRUE(claimEntryCount(p, 65535));
         },
         UnpackOutcome::Damaged},
        {"claims 3 entries",
         [](auto& p) {
             writeArchive(p, {{"fine.txt", "1"}, {"two.txt", "2"}});
             ASSERT_TRUE(claimEntryCount(p, 3));
         },
         UnpackOutcome::Damaged},
        {"declares 4 GiB",
         [](auto& p) {
             zipFile archive = ::zipOpen64(p.c_str(), 0);
             ASSERT_TRUE(addEntryDeclaring(archive, "fine.txt", "1", 1));
             // The entry holds 1000 bytes but declares 0xFFFFFFFE, far above the 1 GiB limit
             // passed to zipUnpackAll below.
             ASSERT_TRUE(addEntryDeclaring(archive, "bomb.bin", std::string(1000, '\0'), 0xFFFFFFFEULL));
             ::zipClose(archive, nullptr);
         },
         UnpackOutcome::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        const std::string path = folder.path() + "hostile.zip";
        // Every case puts a valid entry first, so an empty out folder shows that the whole archive
        // was checked before any entry was written.
        c.write(path);
        int reported = 0;

        // 1ULL << 30 is 1 GiB.
        const UnpackReport report = zipUnpackAll(
            path, folder.path() + "out/", [&](int, int) { ++reported; }, 1ULL << 30);

        EXPECT_EQ(report.outcome, c.outcome);
        // Refusal comes before any entry is unpacked, so no progress is reported.
        EXPECT_EQ(reported, 0);
        EXPECT_THAT(filesBelow(folder.path() + "out"), ::testing::IsEmpty());
    }
}

TEST(ZipUnpackAll, StopsAtAnEntryThatFailsAndRemovesWhatItMadeForIt)
{
    const TempFolder folder;
    const std::string path = folder.path() + "bad.zip";
    struct Case {
        const char* name;
        std::function<void(zipFile)> add;
    };
    const Case cases[] = {
        // More data than declared: a bomb that hides its size.
        {"data beyond its size",
         [](zipFile archive) {
             // Declares 10 bytes but holds 100000.
             ASSERT_TRUE(addEntryDeclaring(archive, "a/b/c/data.bin", std::string(100000, 'x'), 10));
         }},
        // The name fits, the file beside it (name + ".kvpart") does not.
        {"file cannot be made",
         [](zipFile archive) {
             // 252 characters plus the 7 of ".kvpart" make 259 for the file beside it.
             ASSERT_TRUE(addEntryDeclaring(archive, "a/b/c/" + std::string(252, 'f'), "x", 1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without an out folder, so leftovers from the previous case cannot hide
        // a folder that was not removed.
        std::filesystem::remove_all(folder.path() + "out");
        zipFile archive = ::zipOpen64(path.c_str(), 0);
        // first.txt always unpacks, so the failure lies in the second entry.
        ASSERT_TRUE(addEntryDeclaring(archive, "first.txt", "first", 5));
        c.add(archive);
        ::zipClose(archive, nullptr);
        int reported = 0;

        const UnpackReport report = zipUnpackAll(path, folder.path() + "out/", [&](int done, int count) {
            reported = done;
            // count is the archive's two entries, reported with each finished entry.
            EXPECT_EQ(count, 2);
        });

        EXPECT_EQ(report.outcome, UnpackOutcome::EntryFailed);
        // Only the first entry finished before the failure.
        EXPECT_EQ(reported, 1);
        EXPECT_THAT(report.files, ::testing::ElementsAre(folder.path() + "out/first.txt"));
        EXPECT_EQ(folder.read("out/first.txt"), "first");
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "out/a"))
            << "folders made for the entry are removed";
    }
}

TEST(ZipUnpackAll, KeepsTheOwnersRunBitsAndNeverGivesOthersWrite)
{
    const TempFolder folder;
    const std::string path = folder.path() + "modes.zip";
    struct Case {
        const char* name;
        unsigned long attributes;
        unsigned long madeBy;
        unsigned mode;
    };
    // Group and other write bits are dropped while owner bits, including execute, stay; an entry
    // with no bits gets read for all, and DOS entries get 0644, or 0444 when the read-only bit
    // 0x01 is set.
    const Case cases[] = {
        {"open to all", 0100777UL << 16, 0x031E, 0755},
        {"owner only", 0100700UL << 16, 0x031E, 0700},
        {"group writes", 0100664UL << 16, 0x031E, 0644},
        {"no bits", 0100000UL << 16, 0x031E, 0444},
        {"from DOS", 0x20, 0x0014, 0644},
        {"read-only on DOS", 0x21, 0x0014, 0444},
    };
    std::vector<Entry> entries;
    for (const Case& c : cases) {
        // Each case's name is also its file name in the archive and under out.
        entries.push_back({c.name, "x", c.attributes, c.madeBy});
    }
    writeArchive(path, entries);

    const UnpackReport report = zipUnpackAll(path, folder.path() + "out/", [](int, int) {});

    ASSERT_EQ(report.outcome, UnpackOutcome::Unpacked);
    // report.entries counts all six unpacked entries.
    EXPECT_EQ(report.entries, 6);
    for (const Case& c : cases) {
        struct stat info { };
        ASSERT_EQ(::stat((folder.path() + "out/" + c.name).c_str(), &info), 0) << c.name;
        EXPECT_EQ(info.st_mode & 07777, c.mode) << c.name;
    }
}
