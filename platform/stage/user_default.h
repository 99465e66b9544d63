// The user-default store: strings, integers, booleans and floats under text keys, kept in
// the JSON file $XDG_CONFIG_HOME/KV_Keyplay/UserDefault.json (mode 0600). Every set writes
// the whole file atomically, so a crash never leaves half a file.
#pragma once

#include <memory>
#include <string>

namespace stage {

class UserDefault {
public:
    static UserDefault* getInstance();
    // Forgets the loaded values; the next getInstance() reads the file again (a restart).
    static void destroyInstance();
    ~UserDefault();

    // Values. A get of a missing key gives the default; a value stored as another type is
    // converted where it reads as one (the text "12" as 12, "true" as true), else the default.
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "") const;
    void setStringForKey(const std::string& key, const std::string& value);
    int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
    void setIntegerForKey(const std::string& key, int value);
    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    void setBoolForKey(const std::string& key, bool value);
    float getFloatForKey(const std::string& key, float defaultValue = 0) const;
    void setFloatForKey(const std::string& key, float value);
    double getDoubleForKey(const std::string& key, double defaultValue = 0) const;
    void setDoubleForKey(const std::string& key, double value);
    bool hasKey(const std::string& key) const;
    void deleteValueForKey(const std::string& key);
    // Writes the file (every set already does). False when it cannot be written (logged).
    bool flush();

    // $XDG_CONFIG_HOME (or ~/.config) + "/KV_Keyplay/UserDefault.json".
    static std::string getFilePath();

private:
    struct Store;
    UserDefault();

    std::unique_ptr<Store> store_;
};

}  // namespace stage
