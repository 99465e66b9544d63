// The process-wide holder of the engine argument ("KV_Keyplay*" followed by a folder, UTF-8).
// The entry writes it once before the frame loop starts; afterwards it is only read, so it
// has no lock.
#pragma once

#include <string>

class Date {
public:
    // Created on first use and never freed.
    static Date* getInstance();

    virtual ~Date() = default;
    virtual std::string getValue() const { return m_value; }
    virtual void setValue(const std::string& value) { m_value = value; }

private:
    Date() = default;

    std::string m_value;
};
