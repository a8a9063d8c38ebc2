#pragma once
// Registering the stand-in device-manager control (tools/simulators/devmgr-sim) in the
// test prefix the way an installer would, with regsvr32. Whoever registers it
// holds the "kiosk" resource lock and unregisters it before letting go: the
// kiosk's end-to-end runs expect no control unless they register it themselves.
#include <string>

namespace testing_support {

// dll: the control's DLL as Windows sees it ("Z:/.../devmgr-sim.dll").
bool RegisterDevMgrSim(const std::wstring& dll);
bool UnregisterDevMgrSim(const std::wstring& dll);

// Registered under the control's class ID, but pointing at a DLL that is not
// there (an uninstall that left its registration behind).
bool RegisterMissingDevMgr();

}  // namespace testing_support
