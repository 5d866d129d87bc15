// The writable folder belongs to one game at a time: two games writing one
// settings store would each overwrite what the other saved. The lock is an
// flock on the folder itself, so a killed game releases it with its process.
#pragma once

#include <string>

class FolderLock {
public:
    enum class Result { Taken, Busy, Failed };

    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() { release(); }

    // Takes the lock on `dir` without waiting. Failed (with errno set) when the
    // folder cannot be opened or locked for another reason than another holder.
    Result take(const std::string& dir);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
