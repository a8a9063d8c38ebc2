// Restarter's command-line grammar as a table of command lines.
#include "restarter/RestarterCommand.h"

#include <gtest/gtest.h>

namespace {

struct GrammarCase {
    const char* name;
    std::vector<std::wstring> args;
    std::wstring exec, param, proc;
    int timeout;
};

class RestarterGrammar : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(RestarterGrammar, ParsesIntoExecParamProcTimeout) {
    const GrammarCase& c = GetParam();
    const RestarterCommand command = ParseRestarterCommandLine(c.args);
    EXPECT_EQ(command.exec, c.exec);
    EXPECT_EQ(command.param, c.param);
    EXPECT_EQ(command.proc, c.proc);
    EXPECT_EQ(command.timeout, c.timeout);
}

const std::wstring self = L"C:\\Program Files\\Ebrodex\\Restarter.exe";

INSTANTIATE_TEST_SUITE_P(
    CommandLines, RestarterGrammar,
    ::testing::Values(
        GrammarCase{"TerminalHandOver",
                    {self, L"/exec", L"C:\\ProgramData\\Korvath\\Ebrodex\\autoinstall.cmd", L"/proc", L"4242"},
                    L"C:\\ProgramData\\Korvath\\Ebrodex\\autoinstall.cmd",
                    L"",
                    L"4242",
                    1000},
        GrammarCase{"UnquotedPathWithSpacesIsRejoined",
                    {self, L"/exec", L"C:\\Documents", L"and", L"Settings\\All", L"Users\\a.cmd", L"/proc", L"17"},
                    L"C:\\Documents and Settings\\All Users\\a.cmd",
                    L"",
                    L"17",
                    1000},
        GrammarCase{"QuotedPathArrivesWhole",
                    {self, L"/exec", L"C:\\a b\\c.cmd", L"/proc", L"5"},
                    L"C:\\a b\\c.cmd",
                    L"",
                    L"5",
                    1000},
        GrammarCase{"SwitchesInAnyCase",
                    {self, L"/EXEC", L"x.cmd", L"/Param", L"p", L"/TimeOut", L"250", L"/PROC", L"9"},
                    L"x.cmd",
                    L"p",
                    L"9",
                    250},
        GrammarCase{"ParamCollectsWords",
                    {self, L"/exec", L"x.exe", L"/param", L"-a", L"-b", L"c", L"/timeout", L"0"},
                    L"x.exe",
                    L"-a -b c",
                    L"",
                    0},
        GrammarCase{"GuidAndItsValueChangeNothing",
                    {self, L"/exec", L"x.exe", L"/guid", L"{1234}", L"more", L"/timeout", L"0"},
                    L"x.exe",
                    L"",
                    L"",
                    0},
        GrammarCase{"ValuesOfGuidTimeoutProcAreNotConsumedButIgnored",
                    {self, L"/exec", L"x.exe", L"/proc", L"12", L"tail", L"/timeout", L"7"},
                    L"x.exe",
                    L"",
                    L"12",
                    7},
        GrammarCase{
            "TimeoutTakesLeadingInteger", {self, L"/exec", L"x", L"/timeout", L"1500ms", L"end"}, L"x", L"", L"", 1500},
        GrammarCase{
            "TimeoutWithoutDigitsIsZero", {self, L"/exec", L"x", L"/timeout", L"soon", L"end"}, L"x", L"", L"", 0},
        GrammarCase{"SwitchGivenAgainReplaces",
                    {self, L"/exec", L"a", L"/exec", L"b", L"/proc", L"1", L"/proc", L"2", L"end"},
                    L"b",
                    L"",
                    L"2",
                    1000},
        GrammarCase{"LastArgumentIsNeverExamined", {self, L"/exec", L"a b", L"tail"}, L"a b", L"", L"", 1000},
        GrammarCase{"SwitchAsLastArgumentHasNoValue", {self, L"/exec", L"x", L"/proc"}, L"x", L"", L"", 1000},
        GrammarCase{"NoExec", {self, L"/proc", L"12", L"/timeout", L"0"}, L"", L"", L"12", 0},
        GrammarCase{"OwnPathIsAnOrdinaryWord", {L"/exec"}, L"", L"", L"", 1000},
        GrammarCase{
            "WordsBeforeAnySwitchAreIgnored", {self, L"stray", L"/exec", L"x", L"/proc", L"3"}, L"x", L"", L"3", 1000}),
    [](const ::testing::TestParamInfo<GrammarCase>& info) { return std::string(info.param.name); });

}  // namespace
