#pragma once
// The test's end of the tester simulator's control connection (tools/simulators/tester-sim).
#include "framework/Win32.h"

#include <string>

class TesterSimControl {
public:
    TesterSimControl();
    ~TesterSimControl();
    TesterSimControl(const TesterSimControl&) = delete;
    TesterSimControl& operator=(const TesterSimControl&) = delete;

    bool Connected() const { return socket_ != INVALID_SOCKET; }
    // One command line; the simulator's one-line answer, empty when the link failed.
    std::string Send(const std::string& line);
    // "<port> <behaviour>", e.g. Set("COM21", "lamp green"); true when accepted.
    bool Set(const std::string& port, const std::string& behaviour);
    // The simulator's own record: "queries" read or "replies" sent; -1 when unknown.
    int Count(const std::string& port, const std::string& what);

private:
    SOCKET socket_ = INVALID_SOCKET;
    std::string pending_;
};
