// Every end-to-end test runs in a home of its own. The library reads its
// options and content folders from the preferences under HOME (and makes
// their folder): a test must neither see the preferences of whoever runs it
// nor write beside them. The command-line host the tests start inherits it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ScopedEnv.h"
#include "TestSupport.h"

namespace {

class TemporaryHomeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        dir = std::make_unique<testsupport::TempDir>();
        std::filesystem::create_directories(dir->file("home"));
        home = std::make_unique<ScopedEnv>("HOME", dir->file("home").c_str());
        config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", dir->file("config").c_str());
    }
    void TearDown() override
    {
        config.reset();
        home.reset();
        dir.reset();
    }

private:
    std::unique_ptr<testsupport::TempDir> dir;
    std::unique_ptr<ScopedEnv> home;
    std::unique_ptr<ScopedEnv> config;
};

const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new TemporaryHomeEnvironment);

} // namespace
