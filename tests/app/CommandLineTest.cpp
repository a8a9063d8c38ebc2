// The argument text the switches are searched in, the run-mode choice, and the single-copy name.
#include "app/RunMode.h"
#include "framework/Win32.h"

#include <gtest/gtest.h>

namespace {

TEST(Arguments, ProgramPathIsLeftOut) {
    struct Case {
        const wchar_t* commandLine;
        const wchar_t* arguments;
    };
    const Case cases[] = {
        {L"\"C:\\Program Files\\Ebrodex\\Ebrodex.exe\" /setup /logging", L"/setup /logging"},
        {L"\"C:\\Program Files\\Ebrodex\\Ebrodex.exe\"", L""},
        {L"\"C:\\Program Files\\Ebrodex\\Ebrodex.exe\"/logging", L"/logging"},
        {L"C:\\Ebrodex\\Ebrodex.exe \t x/setupx", L"x/setupx"},
        {L"C:\\Ebrodex\\Ebrodex.exe", L""},
        // The path holds a switch's text: only the arguments count.
        {L"\"C:\\a /setup b\\Ebrodex.exe\" /install", L"/install"},
    };
    for (const Case& c : cases) EXPECT_EQ(ArgumentsOf(c.commandLine), c.arguments) << c.commandLine;
}

TEST(RunModeChoice, Table) {
    struct Case {
        const wchar_t* arguments;
        bool settingsFileExists;
        RunMode mode;
    };
    const Case cases[] = {
        {L"/setup", false, RunMode::Setup},
        {L"/setup", true, RunMode::Setup},
        {L"/install /setup", false, RunMode::Setup},
        {L"/install /setup", true, RunMode::Runtime},
        {L"/install", false, RunMode::Runtime},
        {L"/install", true, RunMode::Runtime},
        {L"", false, RunMode::Runtime},
        {L"/SETUP", false, RunMode::Runtime},
        {L"/Setup", false, RunMode::Runtime},
        {L"x/setupx", false, RunMode::Setup},
        {L"/INSTALL /setup", true, RunMode::Setup},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseRunMode(c.arguments, c.settingsFileExists), c.mode)
            << "arguments '" << ::testing::PrintToString(std::wstring(c.arguments)) << "', file "
            << c.settingsFileExists;
}

TEST(RunModeChoice, SwitchesAreCaseSensitiveSubstrings) {
    EXPECT_TRUE(HasSwitch(L"a/loggingb", L"/logging"));
    EXPECT_FALSE(HasSwitch(L"/Logging", L"/logging"));
    EXPECT_FALSE(HasSwitch(L"", L"/logging"));
}

class InstanceName : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t saved[256] = {};
        hadDomain_ = ::GetEnvironmentVariableW(L"USERDOMAIN", saved, 256) > 0;
        savedDomain_ = saved;
        DWORD length = 64;
        wchar_t user[64] = {};
        ASSERT_TRUE(::GetUserNameW(user, &length));
        user_ = user;
    }
    void TearDown() override { ::SetEnvironmentVariableW(L"USERDOMAIN", hadDomain_ ? savedDomain_.c_str() : nullptr); }

    bool hadDomain_ = false;
    std::wstring savedDomain_;
    std::wstring user_;
};

TEST_F(InstanceName, CarriesDomainAndUser) {
    const std::wstring prefix = L"EBRODEX-890A21A3-38C9-482C-AF1B-732B773E2E7F-";
    ::SetEnvironmentVariableW(L"USERDOMAIN", L"PLANT7");
    EXPECT_EQ(BuildInstanceName(), prefix + L"PLANT7-" + user_);
    ::SetEnvironmentVariableW(L"USERDOMAIN", L"OTHER");
    EXPECT_EQ(BuildInstanceName(), prefix + L"OTHER-" + user_);
    // An unset variable is left unexpanded.
    ::SetEnvironmentVariableW(L"USERDOMAIN", nullptr);
    EXPECT_EQ(BuildInstanceName(), prefix + L"%USERDOMAIN%-" + user_);
}

}  // namespace
