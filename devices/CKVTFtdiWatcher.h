#pragma once
// Stands in for the device-manager control where it is not installed: lists the
// FTDI devices each time method 1 is called and announces every card reader as
// event 6 while the kiosk's reader is closed, so a reader that failed to open or
// to read is tried again a second later.
#include "devices/CKVTFtdiWrapper.h"
#include "devices/IKVTDeviceSource.h"

#include <functional>
#include <string>
#include <vector>

struct FtdiDeviceEntry {
    DWORD flags = 0;
    std::string serialNumber;
    std::string description;
};

class CKVTFtdiWatcher final : public IKVTDeviceSource {
public:
    static constexpr long MethodPoll = 1;
    // USB description with which the card reader presents itself.
    static constexpr const char* ReaderDescriptionPrefix = "KRVRFID";

    CKVTFtdiWatcher(IKVTDeviceEvents& events, std::function<bool()> readerOpen);

    // Method 1 lists and announces, and answers 1 so it is called again a second
    // later; other methods have nothing to do here.
    unsigned long CallMethod(long dispId, std::optional<long> argument) override;

    // The driver's device list; empty when the driver or its list functions are missing.
    std::vector<FtdiDeviceEntry> ListDevices();

private:
    void AnnounceReaders();

    IKVTDeviceEvents& events_;
    std::function<bool()> readerOpen_;
    // Not the reader's binding: the two are loaded and freed independently.
    CKVTFtdiWrapper driver_;
};
