#pragma once
// The COM ports the tester discovery walks, in walk order, and the way it opens one.
#include "framework/Handles.h"

#include <string>
#include <vector>

struct ComPortEntry {
    bool keyReadable = false;  // the entry's device registry key could be opened
    std::wstring portName;     // its "PortName" value; empty when it has none
};

class IComPortList {
public:
    virtual ~IComPortList() = default;
    virtual std::vector<ComPortEntry> Entries() const = 0;
    // The port opened and configured for the tester; empty when that failed.
    virtual fw::UniqueFile Open(int portNumber) const = 0;
};
