#pragma once
// What Restarter was asked to do, as taken from its command line.
#include <string>
#include <vector>

struct RestarterCommand {
    std::wstring exec;   // file or program to run through the shell
    std::wstring param;  // its parameters
    std::wstring guid;   // accepted and ignored
    std::wstring proc;   // decimal ID of the process to wait for
    int timeout = 1000;  // delay in ms before running when no process is named
};

// Parses the arguments as split by the system (the first is the program's own path).
// Unquoted paths cut at spaces are rejoined with one space; only the arguments up to
// the last but one are examined, so a value-taking switch always has its value.
RestarterCommand ParseRestarterCommandLine(const std::vector<std::wstring>& args);
