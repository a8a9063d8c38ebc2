#pragma once
// The simulated D2XX driver as a test drives it: which variant of ftd2xx.dll the
// process finds, the readers it presents and what each reader sends.
#include "framework/Win32.h"

#include <map>
#include <string>

class SimDriver {
public:
    // variant: a folder beside the test exe holding one ftd2xx.dll ("full",
    // "noread", "nolist"), or "none" for a machine without the driver.
    explicit SimDriver(const std::wstring& variant = L"full");
    SimDriver(const SimDriver&) = delete;
    SimDriver& operator=(const SimDriver&) = delete;
    ~SimDriver();

    // options as the simulator reads them: "absent", "busy", "starting", "failread",
    // "failqueue", "opendelay=N"..
    void AddDevice(const std::string& serial, const std::string& description, const std::string& options = {});
    void SetOptions(const std::string& serial, const std::string& options);
    // What the reader sends next.
    void Send(const std::string& serial, const std::string& bytes);
    std::string CallLog() const;

private:
    struct Device {
        std::string description;
        std::string options;
    };
    void WriteConfig() const;
    std::string FeedPath(const std::string& serial) const;

    std::wstring folder_;
    std::map<std::string, Device> devices_;
};
