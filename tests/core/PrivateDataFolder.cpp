// Every test starts with a data folder of its own, so that no vtd it runs,
// and no store it opens without a path, reads or writes the labels of the
// user who runs the tests. A test that looks at the labels makes a folder of
// its own (DataFolder), since the tests of one process share this one.
#include <gtest/gtest.h>

#include <memory>

#include "VtdRun.h"

namespace vt::test {
namespace {

class PrivateDataFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir = std::make_unique<TempDir>();
        m_folder = std::make_unique<DataFolder>(*m_dir);
    }
    void TearDown() override
    {
        m_folder.reset();
        m_dir.reset();
    }

private:
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<DataFolder> m_folder;
};

[[maybe_unused]] ::testing::Environment* const g_privateDataFolder =
    ::testing::AddGlobalTestEnvironment(new PrivateDataFolder);

}  // namespace
}  // namespace vt::test
