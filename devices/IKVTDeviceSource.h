#pragma once
// What the kiosk needs of the device manager, whoever provides it: its dispatch
// methods by ID, and its events 1 and 6 delivered on the kiosk's thread.
#include <optional>
#include <string>

class IKVTDeviceEvents {
public:
    virtual void OnDeviceEvent1(unsigned long value) = 0;
    virtual void OnDeviceEvent6(const std::wstring& serialNumber, const std::wstring& productTag, long flag) = 0;

protected:
    ~IKVTDeviceEvents() = default;
};

class IKVTDeviceSource {
public:
    virtual ~IKVTDeviceSource() = default;
    // A dispatch method with an optional 32-bit argument; its unsigned 32-bit answer.
    virtual unsigned long CallMethod(long dispId, std::optional<long> argument) = 0;
};
