#pragma once

#include <csignal>
#include <string>

#include <sys/resource.h>

namespace testsupport {

// A fresh, empty folder for one test, below the build's test-tmp folder.
// It is removed again when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& leaf) const { return path_ + "/" + leaf; }

private:
    std::string path_;
};

// A disk that fills up after `bytes` bytes of any one file, for one scope:
// the process's file-size limit is lowered (and the signal that goes with
// it ignored, so that writes past it fail with an error instead). Restored
// when the object goes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*savedHandler_)(int) = SIG_DFL;
};

} // namespace testsupport
