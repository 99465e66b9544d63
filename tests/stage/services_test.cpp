/*
 * Tests three process-wide services on top of the StageTest fixture: NotificationCenter delivery,
 * UserDefault persistence to a JSON file under XDG_CONFIG_HOME, and FileUtils lookup through
 * search paths plus file reads and writes. Each fixture destroys its singleton around every test,
 * so a test never inherits registrations, values or search paths from an earlier one. File tests
 * work inside a TemporaryFolder that is deleted with the fixture. Log output is captured by
 * installing a LogSink and then restoring the previous one, so a test can count or inspect the
 * lines that failures write.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/stage/file_utils.h"
#include "platform/stage/log.h"
#include "platform/stage/notification_center.h"
#include "platform/stage/user_default.h"
#include "stage_fixture.h"

namespace {

using namespace stage;
namespace fs = std::filesystem;

// A private temporary folder, removed afterwards.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        // mkdtemp replaces the trailing XXXXXX in the buffer and creates a folder with that unique
        // name, so concurrent runs get distinct folders; pattern.data() supplies the writable
        // buffer it needs.
        std::string pattern = (fs::temp_directory_path() / "stage-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TemporaryFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// ---- NotificationCenter

class Observer : public Ref {
public:
    // Observers are reference-counted, so tests hold them in RefPtr and can drop one while it is
    // still registered to see what the centre does with it.
    static RefPtr<Observer> make(std::vector<std::string>* log, const std::string& name)
    {
        RefPtr<Observer> observer = makeRef<Observer>();
        observer->log_ = log;
        observer->name_ = name;
        return observer;
    }
    void onNotice(Ref* object)
    {
        // Logs the observer's name, then ':' and the text when the posted object is a String; any
        // other object, or null, logs the name alone.
        auto* text = dynamic_cast<String*>(object);
        log_->push_back(name_ + (text ? ":" + text->str() : ""));
    }

private:
    std::vector<std::string>* log_ = nullptr;
    std::string name_;
};

class Notifications : public StageTest {
protected:
    void TearDown() override
    {
        // Destroying the singleton drops every registration the test made, before the base fixture
        // resets the director.
        NotificationCenter::destroyInstance();
        StageTest::TearDown();
    }
    NotificationCenter* centre() { return NotificationCenter::getInstance(); }
    void observe(Observer* observer, const std::string& name, Ref* sender = nullptr)
    {
        // The lambda forwards each delivery to onNotice; a non-null sender limits delivery to
        // posts that carry that exact object.
        centre()->addObserver(
            observer, [observer](Ref* object) { observer->onNotice(object); }, name, sender);
    }
    std::vector<std::string> log;
};

TEST_F(Notifications, PostCallsObserversOfTheNameInOrder)
{
    RefPtr<Observer> first = Observer::make(&log, "first");
    RefPtr<Observer> second = Observer::make(&log, "second");
    observe(first.get(), "createLoadingLayer");
    observe(second.get(), "createLoadingLayer");
    observe(second.get(), "removeLoadingLayer");
    observe(second.get(), "createLoadingLayer");  // a second registration of the same name is ignored
    // Logs first and then second, once each, which shows both registration order and the ignored
    // duplicate.
    centre()->postNotification("createLoadingLayer");
    // Nothing observes this name, so the log is unchanged.
    centre()->postNotification("GAMEINFO", String::create("{}"));
    centre()->postNotification("removeLoadingLayer", String::create("x"));
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "second:x"}));
}

TEST_F(Notifications, DeadObserverIsDroppedAndNeverCalled)
{
    RefPtr<Observer> living = Observer::make(&log, "living");
    RefPtr<Observer> dying = Observer::make(&log, "dying");
    observe(dying.get(), "RefreshInfo");
    observe(living.get(), "RefreshInfo");
    dying.reset();                                                 // gone without removing itself
    RefPtr<Observer> newcomer = Observer::make(&log, "newcomer");  // may reuse the address
    // After the post, the dead registration is neither called nor counted, so a newcomer at the
    // same address is not mistaken for it.
    centre()->postNotification("RefreshInfo");
    EXPECT_EQ(log, (std::vector<std::string>{"living"}));
    EXPECT_EQ(centre()->getObserverCount("RefreshInfo"), 1u);
}

TEST_F(Notifications, RemoveAllObserversOfATargetAlsoInsideAPost)
{
    RefPtr<Observer> page = Observer::make(&log, "page");
    RefPtr<Observer> later = Observer::make(&log, "later");
    // page is registered before later, so page's callback runs first and removes later before
    // later is reached for the same post.
    centre()->addObserver(
        page.get(),
        [this, &later](Ref*) {
            log.push_back("page");
            // Two registrations are removed, one per name, and the count of removed registrations
            // is returned.
            EXPECT_EQ(centre()->removeAllObservers(later.get()), 2);
        },
        "UpdateHead", nullptr);
    observe(later.get(), "UpdateHead");
    observe(later.get(), "gameState");
    centre()->postNotification("UpdateHead");
    centre()->postNotification("gameState");
    EXPECT_EQ(log, (std::vector<std::string>{"page"}));
}

TEST_F(Notifications, SenderFilterPassesOnlyPostsWithThatObject)
{
    RefPtr<Observer> observer = Observer::make(&log, "filtered");
    RefPtr<String> sender = String::create("me");
    observe(observer.get(), "notice", sender.get());
    // A post with no object and a post with another String both fail the filter; only the post
    // carrying the sender passes, and it logs the sender's own text.
    centre()->postNotification("notice");
    centre()->postNotification("notice", String::create("someone else"));
    centre()->postNotification("notice", sender.get());
    EXPECT_EQ(log, (std::vector<std::string>{"filtered:me"}));
}

// ---- UserDefault

class UserDefaults : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        // The previous value, or the fact that there was none, is saved so that TearDown can
        // restore the environment exactly.
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        savedConfigHome = previous ? previous : "";
        hadConfigHome = previous != nullptr;
        setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
        // Destroying the instance after the variable changes makes the next getInstance use the
        // new folder rather than a store opened earlier.
        UserDefault::destroyInstance();
    }
    void TearDown() override
    {
        UserDefault::destroyInstance();
        if (hadConfigHome) {
            setenv("XDG_CONFIG_HOME", savedConfigHome.c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        StageTest::TearDown();
    }

    TemporaryFolder folder;
    std::string savedConfigHome;
    bool hadConfigHome = false;
};

TEST_F(UserDefaults, ValuesSurviveARestart)
{
    UserDefault* store = UserDefault::getInstance();
    EXPECT_EQ(store->getStringForKey("Language", "Chinese"), "Chinese");
    store->setStringForKey("Language", "English");
    store->setStringForKey("AccountChina", "甲乙 \"quoted\"");
    store->setIntegerForKey("Server", 2);
    store->setBoolForKey("remember", true);
    store->setFloatForKey("volume", 0.25f);
    // Destroying the instance stands in for a restart: every value must be read back from the
    // file.
    UserDefault::destroyInstance();

    UserDefault* reopened = UserDefault::getInstance();
    EXPECT_EQ(reopened->getStringForKey("Language"), "English");
    EXPECT_EQ(reopened->getStringForKey("AccountChina"), "甲乙 \"quoted\"");
    EXPECT_EQ(reopened->getIntegerForKey("Server"), 2);
    EXPECT_TRUE(reopened->getBoolForKey("remember"));
    EXPECT_FLOAT_EQ(reopened->getFloatForKey("volume"), 0.25f);
    EXPECT_EQ(reopened->getIntegerForKey("missing", -1), -1);
    // The integer 2 stored under Server reads back as "2" through the string getter.
    EXPECT_EQ(reopened->getStringForKey("Server"), "2") << "read across kinds";
}

TEST_F(UserDefaults, FileIsPrivateUnderTheConfigFolderAndLeavesNoTemporaryFiles)
{
    UserDefault::getInstance()->setStringForKey("PasswordChina", "secret");
    const std::string path = folder.path() + "/KV_Keyplay/UserDefault.json";
    EXPECT_EQ(UserDefault::getFilePath(), path);
    struct stat info { };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Only the owner's read and write bits may be set.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A single entry in the folder means saving left no other file behind.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder.path() + "/KV_Keyplay")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(UserDefaults, BrokenFileIsSetAsideAndTheStoreStartsEmpty)
{
    fs::create_directories(folder.path() + "/KV_Keyplay");
    // The file is cut off inside a string value, so it cannot be parsed.
    std::ofstream(folder.path() + "/KV_Keyplay/UserDefault.json") << "{\"Language\": \"Eng";
    std::vector<std::string> lines;
    LogSink previous = setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    // Reading gives the default, writes one log line, and keeps the bad file under a .broken name.
    EXPECT_EQ(UserDefault::getInstance()->getStringForKey("Language", "none"), "none");
    setLogSink(previous);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("not a JSON object"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder.path() + "/KV_Keyplay/UserDefault.json.broken"));
}

// ---- FileUtils

class FileUtilities : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        FileUtils::destroyInstance();
        files = FileUtils::getInstance();
        // The resource root is the temporary folder. res/info.json and passport/info.json differ,
        // so a read shows which search path won. only.png exists only under passport, and res/csb
        // is a folder.
        files->setDefaultResourceRootPath(folder.path());
        fs::create_directories(folder.path() + "/res/csb");
        fs::create_directories(folder.path() + "/passport");
        std::ofstream(folder.path() + "/res/info.json") << "{\"a\":1}";
        std::ofstream(folder.path() + "/passport/info.json") << "passport";
        std::ofstream(folder.path() + "/passport/only.png", std::ios::binary)
            << std::string("\x89PNG\0\1", 6);
    }
    void TearDown() override
    {
        FileUtils::destroyInstance();
        StageTest::TearDown();
    }

    TemporaryFolder folder;
    FileUtils* files = nullptr;
};

TEST_F(FileUtilities, SearchPathsAreTriedInOrderFromTheResourceRoot)
{
    files->addSearchPath("res/");
    files->addSearchPath("res");  // the same folder: not added again
    files->addSearchPath("passport");
    EXPECT_EQ(files->getSearchPaths(),
              (std::vector<std::string>{folder.path() + "/", folder.path() + "/res/",
                                        folder.path() + "/passport/"}));
    // res/ precedes passport in the list, so the res copy of info.json is found first.
    EXPECT_EQ(files->fullPathForFilename("info.json"), folder.path() + "/res/info.json");
    EXPECT_EQ(files->getStringFromFile("info.json"), "{\"a\":1}");
    files->addSearchPath("passport", true);  // already present: the order stays
    // setSearchPaths replaces the whole list: passport now comes first, and the root is put back
    // at the end.
    files->setSearchPaths({"passport", "res"});
    EXPECT_EQ(files->getStringFromFile("info.json"), "passport");
    EXPECT_EQ(files->getSearchPaths().back(), folder.path() + "/") << "the root stays searchable";
    EXPECT_EQ(files->getDataFromFile("only.png").size(), 6u);
    // csb is a folder under res: isFileExist rejects it, while isDirectoryExist finds it through
    // the search paths.
    EXPECT_TRUE(files->isFileExist("csb") == false && files->isDirectoryExist("csb"));
}

TEST_F(FileUtilities, MissingFilesGiveEmptyResultsAndALogLine)
{
    std::vector<std::string> lines;
    LogSink previous = setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(files->fullPathForFilename("nothing.png"), "");
    EXPECT_EQ(files->getStringFromFile("nothing.png"), "");
    EXPECT_TRUE(files->getDataFromFile(folder.path() + "/res").empty()) << "a folder is not a file";
    EXPECT_FALSE(files->isFileExist(""));
    EXPECT_FALSE(files->removeFile(folder.path() + "/nothing"));
    setLogSink(previous);
    // The count pins exactly how many lines these five failures write together.
    EXPECT_EQ(lines.size(), 4u);
}

TEST_F(FileUtilities, WritableFolderIsCreatedAndFilesCanBeWrittenAndRemoved)
{
    // The path is given without a trailing slash; getWritablePath returns it with one, and the
    // folder exists on disk afterwards.
    files->setWritablePath(folder.path() + "/data/KV_Keyplay");
    const std::string writable = files->getWritablePath();
    EXPECT_EQ(writable, folder.path() + "/data/KV_Keyplay/");
    EXPECT_TRUE(fs::is_directory(writable));
    // Both nested levels, songs and book1, are created by one call.
    EXPECT_TRUE(files->createDirectory(writable + "songs/book1"));
    EXPECT_TRUE(files->writeStringToFile("png", writable + "HeadPortrait.png"));
    EXPECT_EQ(files->getStringFromFile(writable + "HeadPortrait.png"), "png");
    EXPECT_TRUE(files->removeFile(writable + "HeadPortrait.png"));
    EXPECT_FALSE(files->isFileExist(writable + "HeadPortrait.png"));
}

}  // namespace
