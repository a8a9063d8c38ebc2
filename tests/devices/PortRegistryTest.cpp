// Port numbers from "PortName" registry values, read through real registry keys.
#include "devices/PortRegistry.h"

#include "framework/Handles.h"
#include "framework/WideFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A registry key of the test's own, deleted with everything below it afterwards.
class PortRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        path_ = fw::Format(L"Software\\EbrodexTests\\PortRegistry%lu", ::GetCurrentProcessId());
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    key_.put(), nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        key_.reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    }

    void SetString(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ, bool withNul = true) {
        const DWORD bytes = static_cast<DWORD>((text.size() + (withNul ? 1 : 0)) * sizeof(wchar_t));
        ASSERT_EQ(::RegSetValueExW(key_.get(), name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()), bytes),
                  ERROR_SUCCESS);
    }

    bool PortNumberOf(const std::wstring& portName, int& number) {
        SetString(L"PortName", portName);
        return GetPortNumber(key_.get(), number);
    }

    std::wstring path_;
    fw::UniqueKey key_;
};

TEST_F(PortRegistryTest, ComNamesGiveTheirNumberInAnyLetterCase) {
    int number = 0;
    EXPECT_TRUE(PortNumberOf(L"COM3", number));
    EXPECT_EQ(number, 3);
    EXPECT_TRUE(PortNumberOf(L"com3", number));
    EXPECT_EQ(number, 3);
    EXPECT_TRUE(PortNumberOf(L"COM10", number));
    EXPECT_EQ(number, 10);
    EXPECT_TRUE(PortNumberOf(L"COM10:", number));
    EXPECT_EQ(number, 10);
}

TEST_F(PortRegistryTest, NamesThatAreNoComPortGiveNoNumber) {
    int number = 0;
    EXPECT_FALSE(PortNumberOf(L"LPT1", number));
    EXPECT_FALSE(PortNumberOf(L"COM", number));
    EXPECT_FALSE(PortNumberOf(L"COM:", number));
    // Port 0 does not exist; discovery skips it.
    EXPECT_TRUE(PortNumberOf(L"COMx", number));
    EXPECT_EQ(number, 0);
}

TEST_F(PortRegistryTest, KeyWithoutPortNameGivesNoNumber) {
    int number = 0;
    EXPECT_FALSE(GetPortNumber(key_.get(), number));
}

TEST_F(PortRegistryTest, OnlyStringValuesAreRead) {
    std::wstring text = L"untouched";
    SetString(L"Expand", L"%SystemRoot%\\x", REG_EXPAND_SZ);
    EXPECT_TRUE(QueryStringValue(key_.get(), L"Expand", text));
    EXPECT_EQ(text, L"%SystemRoot%\\x");

    const DWORD value = 3;
    ASSERT_EQ(
        ::RegSetValueExW(key_.get(), L"PortName", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
        ERROR_SUCCESS);
    text = L"untouched";
    EXPECT_FALSE(QueryStringValue(key_.get(), L"PortName", text));
    EXPECT_EQ(text, L"untouched");
    EXPECT_FALSE(QueryStringValue(key_.get(), L"Missing", text));
}

TEST_F(PortRegistryTest, StringsStoredWithoutTerminatorOrWithEmbeddedNulReadCleanly) {
    std::wstring text;
    SetString(L"NoNul", L"COM7", REG_SZ, false);
    EXPECT_TRUE(QueryStringValue(key_.get(), L"NoNul", text));
    EXPECT_EQ(text, L"COM7");

    SetString(L"Embedded", std::wstring(L"COM8\0junk", 9));
    EXPECT_TRUE(QueryStringValue(key_.get(), L"Embedded", text));
    EXPECT_EQ(text, L"COM8");
}

}  // namespace
