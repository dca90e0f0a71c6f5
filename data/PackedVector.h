// A vector of plain items in as little room as the document can afford: a
// pointer and 32-bit size and capacity. A file holds hundreds of thousands
// of records, many of them short, and each carries one of these.
//
// Its items may also lie in a block someone else owns (see Borrowing), so
// that a loader can place a whole file's items in one allocation; such a
// vector has no room to spare, and growing moves its items to a block of
// its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace vt {

template <class T>
class PackedVector {
    // Items are moved and copied as bytes, and never destroyed one by one.
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;

    PackedVector() noexcept = default;
    PackedVector(std::initializer_list<T> items) { CopyFrom(items.begin(), items.size()); }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    PackedVector(It first, It last)
    {
        const auto n = static_cast<std::size_t>(std::distance(first, last));
        Own(Allocate(n), 0, n);
        for (; first != last; ++first)
            m_data[m_size++] = *first;
    }
    PackedVector(const PackedVector& other) { CopyFrom(other.m_data, other.m_size); }
    PackedVector(PackedVector&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)),
          m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    PackedVector& operator=(PackedVector other) noexcept
    {
        swap(other);
        return *this;
    }
    ~PackedVector() { Free(m_data, m_capacity); }

    // n items at `items`, in a block the caller keeps alive for as long as
    // the vector refers to it. Copies own their items.
    static PackedVector Borrowing(T* items, std::size_t n) noexcept
    {
        PackedVector v;
        v.m_data = items;
        v.m_size = static_cast<std::uint32_t>(n);
        return v;
    }

    void swap(PackedVector& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    std::size_t size() const noexcept { return m_size; }
    std::size_t capacity() const noexcept { return m_capacity != 0 ? m_capacity : m_size; }
    static constexpr std::size_t max_size() noexcept { return std::numeric_limits<std::uint32_t>::max(); }
    bool empty() const noexcept { return m_size == 0; }

    T* data() noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }
    T* begin() noexcept { return m_data; }
    T* end() noexcept { return m_data + m_size; }
    const T* begin() const noexcept { return m_data; }
    const T* end() const noexcept { return m_data + m_size; }
    const T* cbegin() const noexcept { return m_data; }
    const T* cend() const noexcept { return m_data + m_size; }

    T& operator[](std::size_t i) noexcept { return m_data[i]; }
    const T& operator[](std::size_t i) const noexcept { return m_data[i]; }
    T& front() noexcept { return m_data[0]; }
    const T& front() const noexcept { return m_data[0]; }
    T& back() noexcept { return m_data[m_size - 1]; }
    const T& back() const noexcept { return m_data[m_size - 1]; }
    const T& at(std::size_t i) const
    {
        if (i >= m_size)
            throw std::out_of_range("PackedVector::at");
        return m_data[i];
    }
    T& at(std::size_t i) { return const_cast<T&>(std::as_const(*this).at(i)); }

    // Room for exactly n items. Throws std::bad_alloc when memory runs out
    // or n is beyond max_size(), leaving the vector as it was.
    void reserve(std::size_t n)
    {
        if (n > capacity())
            Reallocate(n);
    }

    // Throws std::bad_alloc when memory runs out, leaving the vector as it was.
    void push_back(const T& item)
    {
        if (m_size == capacity()) {
            const T copy = item;  // item may live in the block about to be freed
            Reallocate(GrownCapacity());
            m_data[m_size++] = copy;
        } else {
            m_data[m_size++] = item;
        }
    }
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        push_back(T(std::forward<Args>(args)...));
        return back();
    }

    void clear() noexcept { m_size = 0; }

    // Exactly n items in exactly that much room, their bytes for the caller
    // to copy in: a reader fills them straight from its buffer. Throws
    // std::bad_alloc as reserve does, leaving the vector as it was.
    T* resize_for_overwrite(std::size_t n)
    {
        if (n != m_capacity || n == 0) {
            T* block = Allocate(n);
            Free(m_data, m_capacity);
            Own(block, 0, n);
        }
        m_size = static_cast<std::uint32_t>(n);
        return m_data;
    }

    friend bool operator==(const PackedVector& a, const PackedVector& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static T* Allocate(std::size_t n)
    {
        if (n > max_size() || n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        return n == 0 ? nullptr : static_cast<T*>(::operator new(n * sizeof(T)));
    }
    // A capacity of 0 owns nothing: no block, or a borrowed one.
    static void Free(T* block, std::size_t capacity) noexcept
    {
        if (capacity != 0)
            ::operator delete(block);
    }

    void Own(T* block, std::size_t size, std::size_t capacity) noexcept
    {
        m_data = block;
        m_size = static_cast<std::uint32_t>(size);
        m_capacity = static_cast<std::uint32_t>(capacity);
    }

    void CopyFrom(const T* items, std::size_t n)
    {
        Own(Allocate(n), n, n);
        if (n != 0)
            std::memcpy(m_data, items, n * sizeof(T));
    }

    std::size_t GrownCapacity() const
    {
        if (m_size == max_size())
            throw std::bad_alloc();
        return m_size < 2 ? 4 : std::min<std::size_t>(std::size_t(m_size) * 2, max_size());
    }

    void Reallocate(std::size_t capacity)
    {
        T* block = Allocate(capacity);
        if (m_size != 0)
            std::memcpy(block, m_data, m_size * sizeof(T));
        Free(m_data, m_capacity);
        Own(block, m_size, capacity);
    }

    T* m_data = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0;
};

}  // namespace vt
