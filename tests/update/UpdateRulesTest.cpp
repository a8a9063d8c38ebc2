// The update road's rules that need no network: versions, digests, the descriptor's
// lines, what may go into the installer script, and the script's bytes.
#include "tests/support/TestHelpers.h"
#include "update/CMd5.h"
#include "update/InstallerScript.h"
#include "update/UpdateDescriptor.h"
#include "update/VersionCompare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testing_support;

namespace {

struct VersionCase {
    const wchar_t* a;
    const wchar_t* b;
    bool older;
};

TEST(VersionCompare, OlderOnlyWhenLowerInTheFirstThreeNumbers) {
    const VersionCase cases[] = {
        {L"1.2", L"1.2.0", false},     {L"1.2.0", L"1.2", false},      {L"1.9", L"1.10", true},
        {L"1.10", L"1.9", false},      {L"1.99.99", L"2", true},       {L"2", L"1.99.99", false},
        {L"1.2.3.9", L"1.2.3", false}, {L"1.2.3", L"1.2.3.9", false},  {L"1.2.3", L"1.2.4", true},
        {L"..1..2", L"1.2", false},    {L"1.2", L"..1..2.1", true},    {L"1.-1", L"1.0", true},
        {L"1.+2", L"1.2", false},      {L" 1. 2", L"1.2", false},      {L"1.2", L" 1. 3x", true},
        {L"", L"0", false},            {L"", L"0.0.1", true},          {L"abc", L"0", false},
        {L"1.2beta", L"1.2", false},   {L"1.0.52", L"1.0.53", true},   {L"99999999999", L"2147483647", false},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(IsOlderVersion(c.a, c.b), c.older) << WideToUtf8(c.a) << " < " << WideToUtf8(c.b);
    }
}

TEST(VersionCompare, ReadsLeadingIntegersOfTheFirstThreeTokens) {
    EXPECT_EQ(ParseVersion(L"..1..2"), (VersionTriple{1, 2, 0}));
    EXPECT_EQ(ParseVersion(L"-3.+4. 5.6"), (VersionTriple{-3, 4, 5}));
    EXPECT_EQ(ParseVersion(L"x.7"), (VersionTriple{0, 7, 0}));
}

// Files of a fixed pattern; the digests are md5sum's for the same bytes.
struct DigestCase {
    size_t size;
    const wchar_t* md5;
};

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + (i >> 8)) & 0xFF);
    return bytes;
}

TEST(FileDigest, MatchesMd5sumAcrossThePieceSize) {
    const DigestCase cases[] = {
        {0, L"d41d8cd98f00b204e9800998ecf8427e"},       {1, L"93b885adfe0da089cdf634904fd59f71"},
        {99999, L"42d23127394c9202ef6dcea151e7a211"},   {100000, L"d4c384f151c640e0d4cbd259b70cc598"},
        {100001, L"ab429048b666470b4dfed129b5b22dd2"},  {3000017, L"13e3f174f8da886f34c1a2dda9d4d026"},
    };
    const std::wstring folder = MakeTempFolder(L"digests");
    for (const DigestCase& c : cases) {
        const std::wstring file = folder + L"\\f" + std::to_wstring(c.size);
        ASSERT_TRUE(WriteFileBytes(file, Pattern(c.size)));
        EXPECT_EQ(Md5OfFile(file), c.md5) << c.size;
        EXPECT_TRUE(FileMatchesMd5(file, c.md5)) << c.size;
        std::wstring upper = c.md5;
        for (wchar_t& ch : upper) ch = static_cast<wchar_t>(towupper(ch));
        EXPECT_TRUE(FileMatchesMd5(file, upper)) << "case is ignored";
        std::wstring other = c.md5;
        other[31] = other[31] == L'0' ? L'1' : L'0';
        EXPECT_FALSE(FileMatchesMd5(file, other)) << c.size;
        EXPECT_FALSE(FileMatchesMd5(file, L"")) << c.size;
    }
    EXPECT_FALSE(FileMatchesMd5(folder + L"\\missing", L"d41d8cd98f00b204e9800998ecf8427e"));
    WipeFolder(folder);
}

TEST(UpdateDescriptorText, LinesSplitAtCrAndLfWithEmptyLinesSkipped) {
    const std::wstring texts[] = {
        L"1.2.3\r\nhttps://h/i.exe\r\n0123\r\n", L"1.2.3\nhttps://h/i.exe\n0123",
        L"\r\n\r\n1.2.3\r\n\r\nhttps://h/i.exe\r\n\n\r0123\r\nextra\r\n", L"1.2.3\rhttps://h/i.exe\r0123",
    };
    for (const std::wstring& text : texts) {
        const UpdateDescriptor d = ParseUpdateDescriptor(text);
        EXPECT_EQ(d.version, L"1.2.3");
        EXPECT_EQ(d.downloadUrl, L"https://h/i.exe");
        EXPECT_EQ(d.md5, L"0123");
    }
    const UpdateDescriptor twoLines = ParseUpdateDescriptor(L"2\r\nhttps://h/i.exe\r\n");
    EXPECT_EQ(twoLines.md5, L"");
    EXPECT_EQ(ParseUpdateDescriptor(L"").version, L"");
}

TEST(InstallerScriptValues, RefuseWhatWouldChangeTheScript) {
    EXPECT_TRUE(IsPlainInstallerName(L"setup-1.0.1 (x86).exe"));
    for (const wchar_t* name : {L"", L"a\\b.exe", L"a/b.exe", L"c:b.exe", L"a\"b.exe", L"a&b.exe", L"a|b.exe",
                                L"a<b.exe", L"a>b.exe", L"a^b.exe", L"a%b.exe", L"a!b.exe", L"a\tb.exe"}) {
        EXPECT_FALSE(IsPlainInstallerName(name)) << WideToUtf8(name);
    }
    EXPECT_TRUE(IsSafeQuotedFolder(L"\\\\server\\share\\Updates & more (1)"));
    for (const wchar_t* folder : {L"", L"C:\\a\"b", L"C:\\a%b", L"C:\\a^b", L"C:\\a\nb"}) {
        EXPECT_FALSE(IsSafeQuotedFolder(folder)) << WideToUtf8(folder);
    }
    EXPECT_TRUE(IsSafeUnquotedFolder(L"C:\\ProgramData\\Korvath\\Ebrodex"));
    for (const wchar_t* folder : {L"", L"C:\\Program Files\\x", L"C:\\a,b", L"C:\\a;b", L"C:\\a=b", L"C:\\a&b",
                                  L"C:\\a|b", L"C:\\a<b", L"C:\\a>b", L"C:\\a^b", L"C:\\a%b", L"C:\\a\tb"}) {
        EXPECT_FALSE(IsSafeUnquotedFolder(folder)) << WideToUtf8(folder);
    }
}

TEST(InstallerScriptText, BothRoadsByteForByte) {
    EXPECT_EQ(NetworkRoadScript(L"\\\\srv\\upd", L"setup.exe", L"RU", L"C:\\ProgramData\\Korvath\\Ebrodex"),
              std::string("@echo off\r\ncall \"\\\\srv\\upd\\setup.exe\" /SILENT /LANG=RU\r\ntimeout /T 1\r\n"
                          "del /s C:\\ProgramData\\Korvath\\Ebrodex\\autoinstall.*\r\n"));
    EXPECT_EQ(InternetRoadScript(L"C:\\ProgramData\\Korvath\\Ebrodex", L"RU"),
              std::string("@echo off\r\ncall \"C:\\ProgramData\\Korvath\\Ebrodex\\autoinstall.exe\" /SILENT "
                          "/LANG=RU\r\ntimeout /T 1\r\ndel /s C:\\ProgramData\\Korvath\\Ebrodex\\autoinstall.*\r\n"));
    EXPECT_FALSE(NetworkRoadScript(L"\\\\srv\\upd", L"a&b.exe", L"RU", L"C:\\data"));
    EXPECT_FALSE(NetworkRoadScript(L"\\\\srv\\100%", L"setup.exe", L"RU", L"C:\\data"));
    EXPECT_FALSE(NetworkRoadScript(L"\\\\srv\\upd", L"setup.exe", L"RU", L"C:\\Program Files\\data"));
    EXPECT_FALSE(InternetRoadScript(L"C:\\Program Files\\data", L"RU"));
}

// cmd.exe reads the script in the console's (OEM) code page: paths are spelled in it,
// and a path it cannot spell makes no script at all.
TEST(InstallerScriptText, PathsInTheConsoleCodePageOrNoScript) {
    const unsigned oem = ScriptCodePage();
    const std::wstring accented = L"C:\\Donn\u00e9es";
    const auto script = InternetRoadScript(accented, L"RU");
    const auto spelled = ToCodePageExactly(accented, oem);
    ASSERT_TRUE(spelled) << "code page " << oem;
    ASSERT_TRUE(script);
    EXPECT_NE(script->find(*spelled + "\\autoinstall.exe"), std::string::npos);
    if (oem != ::GetACP()) {
        const auto ansi = ToCodePageExactly(accented, ::GetACP());
        ASSERT_TRUE(ansi);
        EXPECT_NE(*ansi, *spelled);
        EXPECT_EQ(script->find(*ansi), std::string::npos) << "not the ANSI spelling";
    }
    // A character with only a look-alike in the code page is refused, not replaced.
    EXPECT_FALSE(ToCodePageExactly(L"C:\\\u0100\u4e2d", 437));
    EXPECT_FALSE(ToCodePageExactly(L"C:\\\u0434", 437)) << "Cyrillic is not in 437";
    EXPECT_TRUE(ToCodePageExactly(L"C:\\\u0434", 866)) << "but in 866, the Russian OEM page";
}

}  // namespace
