// The update road's rules that need no network: versions, digests, the descriptor's
// lines, what may go into the installer script, and the script's bytes.
#include "tests/support/TestHelpers.h"
#include "update/CMd5.h"
#include "update/CUpdateRecord.h"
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
        {L"1.2", L"1.2.0", false},
        {L"1.2.0", L"1.2", false},
        {L"1.9", L"1.10", true},
        {L"1.10", L"1.9", false},
        {L"1.99.99", L"2", true},
        {L"2", L"1.99.99", false},
        {L"1.2.3.9", L"1.2.3", false},
        {L"1.2.3", L"1.2.3.9", false},
        {L"1.2.3", L"1.2.4", true},
        {L"..1..2", L"1.2", false},
        {L"1.2", L"..1..2.1", true},
        {L"1.-1", L"1.0", true},
        {L"1.+2", L"1.2", false},
        {L" 1. 2", L"1.2", false},
        {L"1.2", L" 1. 3x", true},
        {L"", L"0", false},
        {L"", L"0.0.1", true},
        {L"abc", L"0", false},
        {L"1.2beta", L"1.2", false},
        {L"1.0.52", L"1.0.53", true},
        {L"99999999999", L"2147483647", false},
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
        {0, L"d41d8cd98f00b204e9800998ecf8427e"},      {1, L"93b885adfe0da089cdf634904fd59f71"},
        {99999, L"42d23127394c9202ef6dcea151e7a211"},  {100000, L"d4c384f151c640e0d4cbd259b70cc598"},
        {100001, L"ab429048b666470b4dfed129b5b22dd2"}, {3000017, L"13e3f174f8da886f34c1a2dda9d4d026"},
    };
    const std::wstring folder = MakeTempFolder(L"digests");
    for (const DigestCase& c : cases) {
        const std::wstring file = folder + L"\\f" + std::to_wstring(c.size);
        ASSERT_TRUE(WriteFileBytes(file, Pattern(c.size)));
        EXPECT_EQ(Md5OfFile(file), c.md5) << c.size;
        // Every empty file has the same digest: it proves nothing and never matches.
        const bool matches = c.size > 0;
        EXPECT_EQ(FileMatchesMd5(file, c.md5), matches) << c.size;
        std::wstring upper = c.md5;
        for (wchar_t& ch : upper) ch = static_cast<wchar_t>(towupper(ch));
        EXPECT_EQ(FileMatchesMd5(file, upper), matches) << "case is ignored";
        std::wstring other = c.md5;
        other[31] = other[31] == L'0' ? L'1' : L'0';
        EXPECT_FALSE(FileMatchesMd5(file, other)) << c.size;
        EXPECT_FALSE(FileMatchesMd5(file, L"")) << c.size;
    }
    EXPECT_FALSE(FileMatchesMd5(folder + L"\\missing", L"d41d8cd98f00b204e9800998ecf8427e"));
    WipeFolder(folder);
}

// A device name opens like a file and reads as empty (or as whatever the device sends).
TEST(FileDigest, DevicesHaveNoDigest) {
    const std::wstring folder = MakeTempFolder(L"digest-devices");
    for (const wchar_t* name : {L"NUL", L"nul.exe", L"CON"}) {
        const std::wstring path = folder + L"\\" + name;
        EXPECT_EQ(Md5OfFile(path), L"") << WideToUtf8(name);
        EXPECT_FALSE(FileMatchesMd5(path, L"d41d8cd98f00b204e9800998ecf8427e")) << WideToUtf8(name);
    }
    WipeFolder(folder);
}

TEST(UpdateDescriptorText, LinesSplitAtCrAndLfWithEmptyLinesSkipped) {
    const std::wstring texts[] = {
        L"1.2.3\r\nhttps://h/i.exe\r\n0123\r\n",
        L"1.2.3\nhttps://h/i.exe\n0123",
        L"\r\n\r\n1.2.3\r\n\r\nhttps://h/i.exe\r\n\n\r0123\r\nextra\r\n",
        L"1.2.3\rhttps://h/i.exe\r0123",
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
    // Device names, with any extension and in any case, name no file in the folder; a
    // trailing dot or space is dropped by Windows, so the script would name another file.
    for (const wchar_t* name : {L"NUL",
                                L"nul",
                                L"NUL.exe",
                                L"nul.tar.gz",
                                L"Con",
                                L"PRN.exe",
                                L"aux",
                                L"COM1",
                                L"com9.exe",
                                L"LPT1",
                                L"lpt9.msi",
                                L"COM0",
                                L"LPT0.exe",
                                L"NUL .exe",
                                L"conin$",
                                L"CONOUT$.exe",
                                L"COM\u00b9.exe",
                                L"setup.exe.",
                                L"setup.exe ",
                                L"setup. ",
                                L".",
                                L"..",
                                L" "}) {
        EXPECT_FALSE(IsPlainInstallerName(name)) << WideToUtf8(name);
    }
    for (const wchar_t* name : {L"NULL.exe", L"console.exe", L"COM10.exe", L"LPT10.exe", L"setup-nul.exe", L"aux1.exe",
                                L"my.con.exe", L".setup.exe"}) {
        EXPECT_TRUE(IsPlainInstallerName(name)) << WideToUtf8(name);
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

TEST(InstallerScriptText, ByteForByte) {
    EXPECT_EQ(InstallerScript(L"C:\\ProgramData\\Korvath\\Ebrodex\\autoinstall.exe", L"RU",
                              L"C:\\ProgramData\\Korvath\\Ebrodex", L"C:\\Program Files (x86)\\Ebrodex"),
              std::string("@echo off\r\n"
                          "\"C:\\ProgramData\\Korvath\\Ebrodex\\autoinstall.exe\" /S /SILENT /LANG=RU "
                          "/D=C:\\Program Files (x86)\\Ebrodex\r\n"
                          "if %ERRORLEVEL% NEQ 0 start \"\" \"C:\\Program Files (x86)\\Ebrodex\\Ebrodex.exe\" "
                          "/updatefailed %ERRORLEVEL%\r\n"
                          "timeout /T 1\r\n"
                          "del /s C:\\ProgramData\\Korvath\\Ebrodex\\autoinstall.*\r\n"));
    const std::wstring work = L"C:\\data";
    const std::wstring installer = work + L"\\autoinstall.exe";
    EXPECT_FALSE(InstallerScript(L"C:\\100%\\autoinstall.exe", L"RU", work, L"C:\\Ebrodex"));
    EXPECT_FALSE(InstallerScript(installer, L"RU", L"C:\\Program Files\\data", L"C:\\Ebrodex"));
    EXPECT_FALSE(InstallerScript(installer, L"RU&x", work, L"C:\\Ebrodex"));
    for (const wchar_t* program : {L"", L"C:\\a&b", L"C:\\a|b", L"C:\\a\"b", L"C:\\a%b", L"C:\\a^b", L"C:\\a<b",
                                   L"C:\\a>b", L"C:\\a!b", L"C:\\a\nb"}) {
        EXPECT_FALSE(IsSafeInstallFolder(program)) << WideToUtf8(program);
        EXPECT_FALSE(InstallerScript(installer, L"RU", work, program)) << WideToUtf8(program);
    }
    EXPECT_TRUE(IsSafeInstallFolder(L"D:\\Kiosk, Zone 1 (old)\\Ebrodex"));
}

// cmd.exe reads the script in the console's (OEM) code page: paths are spelled in it,
// and a path it cannot spell makes no script at all.
TEST(InstallerScriptText, PathsInTheConsoleCodePageOrNoScript) {
    const unsigned oem = ScriptCodePage();
    const std::wstring accented = L"C:\\Donn\u00e9es";
    const auto script = InstallerScript(accented + L"\\autoinstall.exe", L"RU", accented, L"C:\\Korvath\\Ebrodex");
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

// What the terminal remembers of the update it handed over, read back by a new object
// each time as the next start of the terminal would.
TEST(UpdateRecord, AFailedVersionIsHeldForADayOrUntilANewerOne) {
    const std::wstring folder = MakeTempFolder(L"update-record");
    const unsigned long long t = CUpdateRecord::Now();
    const unsigned long long hour = 3600 * CUpdateRecord::kTicksPerSecond;
    ASSERT_TRUE(CUpdateRecord(folder).Begin(L"1.0.1", t));
    EXPECT_EQ(CUpdateRecord(folder).Holds(L"1.0.1", t), L"") << "not failed (yet)";
    const std::wstring line = CUpdateRecord(folder).Settle(L"1.0.0", L"4");
    EXPECT_EQ(line.rfind(L"Update to version 1.0.1 failed: a program file stayed in use", 0), 0u) << WideToUtf8(line);
    EXPECT_EQ(CUpdateRecord(folder).Settle(L"1.0.0", L""), L"") << "said once";
    const CUpdateRecord record(folder);
    EXPECT_NE(record.Holds(L"1.0.1", t + hour).find(L"(a program file stayed in use"), std::wstring::npos);
    EXPECT_NE(record.Holds(L"1.0.1.0", t + 23 * hour), L"");
    EXPECT_EQ(record.Holds(L"1.0.1", t + 24 * hour), L"") << "tried again after a day";
    EXPECT_EQ(record.Holds(L"1.0.2", t + hour), L"") << "a newer version at once";
    EXPECT_EQ(record.Holds(L"1.0.1", t - hour), L"") << "a clock set back counts as time passed";
    WipeFolder(folder);
}

struct SettleCase {
    const char* name;
    bool begun;
    const wchar_t* installed;
    const wchar_t* code;
    const wchar_t* lineStart;  // nullptr: no line
    bool holds;
};

TEST(UpdateRecord, SettlesTheLastHandOverAtStart) {
    const SettleCase cases[] = {
        {"installed", true, L"1.0.1", L"", L"Update to version 1.0.1 installed.", false},
        {"interrupted", true, L"1.0.0", L"", L"Update to version 1.0.1 failed: it did not complete", true},
        {"damaged installer", true, L"1.0.0", L"2", L"Update to version 1.0.1 failed: the installer is damaged", true},
        {"not started", true, L"1.0.0", L"9009", L"Update to version 1.0.1 failed: the installer ended with code 9009",
         true},
        {"new files but a failed installer", true, L"1.0.1", L"3",
         L"Update to version 1.0.1 failed: a program file could not be replaced", true},
        {"no record, a code", false, L"1.0.0", L"4", L"Update failed: a program file stayed in use", false},
        {"no record", false, L"1.0.0", L"", nullptr, false},
    };
    for (const SettleCase& c : cases) {
        const std::wstring folder = MakeTempFolder(L"update-settle");
        const unsigned long long t = CUpdateRecord::Now();
        if (c.begun) {
            ASSERT_TRUE(CUpdateRecord(folder).Begin(L"1.0.1", t));
        }
        const std::wstring line = CUpdateRecord(folder).Settle(c.installed, c.code);
        if (c.lineStart) {
            EXPECT_EQ(line.rfind(c.lineStart, 0), 0u) << c.name << ": " << WideToUtf8(line);
        } else {
            EXPECT_EQ(line, L"") << c.name;
        }
        EXPECT_EQ(!CUpdateRecord(folder).Holds(L"1.0.1", t + 1).empty(), c.holds) << c.name;
        WipeFolder(folder);
    }
}

}  // namespace
