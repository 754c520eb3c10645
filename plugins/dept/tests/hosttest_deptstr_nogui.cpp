// DeptStr called by a host without windows shows nothing and waits for nobody: it says so
// through the notifier and returns.

#include "platform/notify/scriptednotifier.h"
#include "platform/plugin/pluginlibrary.h"

#include <gmock/gmock.h>

#include <cstdint>

namespace {

TEST(DeptStrWithoutWindows, ReportsAndReturns)
{
    klv::ScriptedNotifier notifier;
    klv::PluginLibrary lib(std::string(KLV_BIN_DIR) + "/libklvdept.so");
    ASSERT_TRUE(lib.isLoaded()) << lib.errorText();
    auto deptStr = lib.symbol<void (*)(int32_t, int32_t)>("DeptStr");
    ASSERT_NE(deptStr, nullptr);
    deptStr(0, 1);
    ASSERT_EQ(notifier.texts().size(), 1u);
    EXPECT_THAT(notifier.texts()[0], ::testing::HasSubstr("window thread"));
}

}  // namespace
