#pragma once
// Byte streams the pattern parser reads from and its writer appends to. Internal to the module:
// the host never sees them (it reads through its own file-reader interface).
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace nextvesk {

class IReader {
public:
    virtual ~IReader() = default;
    // Copies the next n bytes to dst. False when fewer than n bytes were left: the bytes that
    // were there are copied, the rest of dst is zeroed and the position stops at the end. At or
    // past the end nothing is copied.
    virtual bool read(void* dst, uint32_t n) = 0;
    virtual uint32_t tell() = 0;
    virtual uint32_t size() = 0;
};

class IWriter {
public:
    virtual ~IWriter() = default;
    virtual void write(const void* src, uint32_t n) = 0;
    // The text's bytes and its terminating NUL.
    virtual void write_string(const char* text) = 0;
    virtual uint32_t size() = 0;
};

// Reads from a malloc'd buffer that it owns and frees. Every read is checked against the end of
// the buffer: no byte outside [data, data + size) is ever touched.
class BufferReader final : public IReader {
public:
    // Takes over `data`, which must come from malloc (or be null when size is 0).
    BufferReader(uint32_t size, uint8_t* data) : size_(size), data_(data) {}
    ~BufferReader() override;
    BufferReader(const BufferReader&) = delete;
    BufferReader& operator=(const BufferReader&) = delete;

    bool read(void* dst, uint32_t n) override {
        if (pos_ >= size_) {
            pos_ = size_;
            return false;
        }
        const uint32_t left = size_ - pos_;
        if (n <= left) {
            std::memcpy(dst, data_ + pos_, n);
            pos_ += n;
            return true;
        }
        // A partial read must not leave the caller's field half old: what remains, then zeros.
        std::memcpy(dst, data_ + pos_, left);
        std::memset(static_cast<uint8_t*>(dst) + left, 0, n - left);
        pos_ = size_;
        return false;
    }
    uint32_t tell() override { return pos_; }
    uint32_t size() override { return size_; }

    // read() of one fixed-size value, without a call for the common whole case.
    template <class T>
    bool read_value(T& value) {
        if (size_ - pos_ >= sizeof(T)) {  // pos_ never passes size_
            std::memcpy(&value, data_ + pos_, sizeof(T));
            pos_ += sizeof(T);
            return true;
        }
        return read(&value, sizeof(T));
    }

    // The unread bytes, for a reader that takes several fields after one check of its own; skip
    // moves past what it took (at most remaining()).
    const uint8_t* unread() const { return data_ + pos_; }
    uint32_t remaining() const { return size_ - pos_; }
    void skip(uint32_t n) { pos_ += n; }

private:
    uint32_t size_;
    uint32_t pos_ = 0;
    uint8_t* data_;
};

// Appends to a growable byte vector that it owns; the owner reads the bytes after writing.
class MemoryStream final : public IWriter {
public:
    MemoryStream() : bytes_(std::make_unique<std::vector<uint8_t>>()) {}

    void write(const void* src, uint32_t n) override {
        const auto* p = static_cast<const uint8_t*>(src);
        bytes_->insert(bytes_->end(), p, p + n);
    }
    void write_string(const char* text) override;
    uint32_t size() override { return static_cast<uint32_t>(bytes_->size()); }

    const std::vector<uint8_t>& bytes() const { return *bytes_; }
    // Appends n bytes for the caller to fill in place, for writers that know their exact size.
    uint8_t* extend(size_t n) {
        const size_t old = bytes_->size();
        bytes_->resize(old + n);
        return bytes_->data() + old;
    }

private:
    std::unique_ptr<std::vector<uint8_t>> bytes_;
};

}  // namespace nextvesk
