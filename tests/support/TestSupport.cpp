/*
 * Provides two scoped guards, a temporary folder and a lowered file-size limit, that set up in the
 * constructor and undo it in the destructor.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir()
{
    const char* base = std::getenv("OSTRUNE_TEST_TMP");
    std::string root = base && *base ? base : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(root);
    std::string pattern = root + "/ostrune-XXXXXX";
    // mkdtemp replaces the X's in place, so afterwards the pattern is the folder's real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder in " + root);
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error-code form reports a failed removal without throwing from the destructor.
    std::filesystem::remove_all(path_, ignored);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    // Only the soft limit drops; the untouched hard limit lets the destructor raise it again.
    lowered.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &lowered) != 0)
        throw std::runtime_error("cannot lower the file-size limit");
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedHandler_);
}

} // namespace testsupport
