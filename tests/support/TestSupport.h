#pragma once

#include <string>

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

} // namespace testsupport
