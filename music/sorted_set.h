// An ordered set kept as a sorted vector: the song's note sets are built once at load and then
// only read, so one contiguous block beats a node per note in both time and memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

template <class T, class Less> class SortedSet {
public:
    using const_iterator = typename std::vector<T>::const_iterator;

    // Inserts unless an equal entry (neither orders before the other) is present.
    bool insert(T value)
    {
        const auto at = std::lower_bound(m_items.begin(), m_items.end(), value, Less{});
        if (at != m_items.end() && !Less{}(value, *at))
            return false;
        m_items.insert(at, std::move(value));
        return true;
    }

    // Replaces the content with `values`, already in order; of equal neighbours the first stays.
    void assignSorted(std::vector<T> values)
    {
        m_items = std::move(values);
        const auto equal = [](const T& a, const T& b) { return !Less{}(a, b) && !Less{}(b, a); };
        m_items.erase(std::unique(m_items.begin(), m_items.end(), equal), m_items.end());
    }
    // Replaces the content with `values`, no two of which may be equal in order; sorts in place,
    // without the extra memory a stable merge would need.
    void assignDistinct(std::vector<T> values)
    {
        m_items = std::move(values);
        std::sort(m_items.begin(), m_items.end(), Less{});
    }

    // Answers the entry after the erased one.
    const_iterator erase(const_iterator at) { return m_items.erase(at); }
    // Erases the entry equal in order to `value`; answers whether there was one.
    bool erase(const T& value)
    {
        const auto at = std::lower_bound(m_items.begin(), m_items.end(), value, Less{});
        if (at == m_items.end() || Less{}(value, *at))
            return false;
        m_items.erase(at);
        return true;
    }
    void clear() { m_items.clear(); }

    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    const T& operator[](std::size_t index) const { return m_items[index]; }

private:
    std::vector<T> m_items;
};
