#pragma once

#include <dirent.h>

// Owns an open directory stream: closed when the owner goes.
class UniqueDir {
public:
    explicit UniqueDir(DIR* dir)
        : dir_(dir)
    {
    }
    ~UniqueDir()
    {
        if (dir_) {
            ::closedir(dir_);
        }
    }
    UniqueDir(const UniqueDir&) = delete;
    UniqueDir& operator=(const UniqueDir&) = delete;

    DIR* get() const { return dir_; }
    bool isValid() const { return dir_ != nullptr; }

private:
    DIR* dir_;
};
