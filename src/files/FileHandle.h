/*
 * Passes a descriptor between owners by moving, never copying, so that one destructor closes it; a
 * negative value means none.
 */
#pragma once

#include <unistd.h>

#include <utility>

// An open POSIX file descriptor, closed with its owner.
class FileHandle
{
public:
    FileHandle() = default;
    explicit FileHandle(int fd)
        : fd_(fd)
    {}
    FileHandle(FileHandle &&other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {}
    FileHandle &operator=(FileHandle &&other) noexcept
    {
        // The old descriptor passes to other and closes with it, at once when other is a
        // temporary.
        std::swap(fd_, other.fd_);
        return *this;
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
