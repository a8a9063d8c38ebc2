#pragma once
// The machine's COM ports: the present COM-port device interfaces first, then the ports
// listed in HKLM\HARDWARE\DEVICEMAP\SERIALCOMM that no interface named (drivers that
// register no interface, such as several virtual COM port drivers).
#include "devices/IComPortList.h"

class CSystemComPortList final : public IComPortList {
public:
    std::vector<ComPortEntry> Entries() const override;
    fw::UniqueFile Open(int portNumber) const override;
};
