#include "restarter/RestarterCommand.h"

#include "framework/LeadingInteger.h"

#include <cwchar>
#include <cwctype>

namespace {

bool SameSwitch(const std::wstring& arg, const wchar_t* name) { return ::_wcsicmp(arg.c_str(), name) == 0; }

void Append(std::wstring& target, const std::wstring& word) {
    target += L' ';
    target += word;
}

}  // namespace

RestarterCommand ParseRestarterCommandLine(const std::vector<std::wstring>& args) {
    enum class Continuation { None, Exec, Param };
    RestarterCommand command;
    Continuation continuation = Continuation::None;
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        const std::wstring& arg = args[i];
        const std::wstring& next = args[i + 1];
        if (SameSwitch(arg, L"/exec")) {
            command.exec = next;
            continuation = Continuation::Exec;
            ++i;
        } else if (SameSwitch(arg, L"/param")) {
            command.param = next;
            continuation = Continuation::Param;
            ++i;
        } else if (SameSwitch(arg, L"/guid")) {
            command.guid = next;  // the value is looked at again as an ordinary word
            continuation = Continuation::None;
        } else if (SameSwitch(arg, L"/timeout")) {
            command.timeout = fw::LeadingInteger(next);
            continuation = Continuation::None;
        } else if (SameSwitch(arg, L"/proc")) {
            command.proc = next;
            continuation = Continuation::None;
        } else if (continuation == Continuation::Exec) {
            Append(command.exec, arg);
        } else if (continuation == Continuation::Param) {
            Append(command.param, arg);
        }
    }
    return command;
}
