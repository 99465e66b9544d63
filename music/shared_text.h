// An immutable text shared by many values: every event and note of a track carries the track's
// name, so the name is stored once and each copy holds a reference to it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string text)
        : m_text(std::make_shared<const std::string>(std::move(text)))
    {
    }

    const std::string& str() const
    {
        static const std::string empty;
        return m_text ? *m_text : empty;
    }
    operator const std::string&() const { return str(); }
    bool empty() const { return str().empty(); }

    friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }

private:
    std::shared_ptr<const std::string> m_text;
};
