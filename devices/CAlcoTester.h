#pragma once
// The link to the alcohol tester: the serial port it was found on and its lamp query.
// Used by one thread only (the tester worker); not thread-safe by design.
#include "devices/IComPortList.h"
#include "devices/LampReply.h"

#include <functional>

class CAlcoTester {
public:
    using Probe = std::function<bool()>;

    // Walks the machine's COM ports.
    CAlcoTester();
    // Walks the given ports; they must outlive the link.
    explicit CAlcoTester(const IComPortList& ports);
    CAlcoTester(const CAlcoTester&) = delete;
    CAlcoTester& operator=(const CAlcoTester&) = delete;

    // Opens each candidate port in turn and runs the probe on it; the first port the
    // probe accepts stays open and is remembered (tried first by the next walk).
    bool FindPort(const Probe& probe);
    // FindPort with the lamp query as the probe.
    bool FindPort();

    // One "GETLAMP" query on the open port. False when no port is open, the command
    // cannot be written, or the reply is not one the tester gives.
    bool GetLamp(LampCode& code);

    // True when an open port was closed.
    bool Close();

    bool IsOpen() const { return port_.valid(); }
    int RememberedPort() const { return rememberedPort_; }

private:
    bool TryPort(int number, const Probe& probe);

    const IComPortList& ports_;
    fw::UniqueFile port_;
    int rememberedPort_ = 0;
};
