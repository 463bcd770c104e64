// The one door for files from strangers: a cursor that cannot leave its bytes. A bad range fails the reader for good
// and gives zeros or an empty view, so that a loader can read a whole header and ask Failed() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "base/bytes.h"

// Records that lie in a file at any alignment. They are copied out one at a time.
template <plainRecord T>
class RecordView {
public:
    struct iterator {
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = T;

        T operator*() const { return Bytes_Load<T>(position); }
        iterator& operator++() { return position += sizeof(T), *this; }
        iterator operator++(int) { return {(position += sizeof(T)) - sizeof(T)}; }
        bool operator==(const iterator&) const = default;

        const uint8_t* position = nullptr;
    };

    RecordView() = default;
    explicit RecordView(std::span<const uint8_t> bytes) : bytes_{bytes.first(bytes.size() / sizeof(T) * sizeof(T))} {}

    size_t size() const { return bytes_.size() / sizeof(T); }
    bool empty() const { return bytes_.empty(); }
    iterator begin() const { return {bytes_.data()}; }
    iterator end() const { return {bytes_.data() + bytes_.size()}; }

    // A zeroed record for an index out of range.
    T operator[](size_t index) const { return index < size() ? Bytes_Load<T>(&bytes_[index * sizeof(T)]) : T{}; }

    std::span<const uint8_t> Bytes() const { return bytes_; }
    std::vector<T> ToVector() const { return {begin(), end()}; }

private:
    std::span<const uint8_t> bytes_;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_{bytes} {}

    bool Failed() const { return failed_; }
    size_t Position() const { return position_; }
    size_t Remaining() const { return bytes_.size() - position_; }

    // These leave the cursor where it is.
    std::span<const uint8_t> BytesAt(int64_t offset, int64_t count, size_t elementSize = 1) {
        const auto start = static_cast<uint64_t>(offset);
        if (start > bytes_.size() || static_cast<uint64_t>(count) > (bytes_.size() - start) / elementSize)
            failed_ = true;
        return failed_ ? std::span<const uint8_t>{} : bytes_.subspan(start, count * elementSize);
    }

    template <plainRecord T>
    RecordView<T> ArrayAt(int64_t offset, int64_t count) {
        return RecordView<T>{BytesAt(offset, count, sizeof(T))};
    }

    template <plainRecord T>
    T ReadAt(int64_t offset) {
        return ArrayAt<T>(offset, 1)[0];
    }

    // These move it behind what they read.
    std::span<const uint8_t> ReadBytes(int64_t count, size_t elementSize = 1) {
        const auto bytes = BytesAt(static_cast<int64_t>(position_), count, elementSize);
        position_ += bytes.size();
        return bytes;
    }

    template <plainRecord T>
    RecordView<T> ReadArray(int64_t count) {
        return RecordView<T>{ReadBytes(count, sizeof(T))};
    }

    template <plainRecord T>
    T Read() {
        return ReadArray<T>(1)[0];
    }

    void Skip(int64_t count) { ReadBytes(count); }

    void Seek(int64_t offset) {
        BytesAt(offset, 0);
        if (!failed_) position_ = static_cast<size_t>(offset);
    }

private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
    bool failed_ = false;
};
