#include "devices/CAlcoTester.h"

#include "devices/CSystemComPortList.h"
#include "devices/PortRegistry.h"
#include "devices/SerialIo.h"

namespace {

const IComPortList& SystemPorts() {
    static const CSystemComPortList ports;
    return ports;
}

constexpr DWORD kReplyWaitMs = 100;

}  // namespace

CAlcoTester::CAlcoTester() : CAlcoTester(SystemPorts()) {}

CAlcoTester::CAlcoTester(const IComPortList& ports) : ports_(ports) {}

bool CAlcoTester::FindPort(const Probe& probe) {
    for (const ComPortEntry& entry : ports_.Entries()) {
        Close();
        if (!entry.keyReadable) continue;
        // A remembered port takes the place of the first readable entry, once per walk.
        int number = rememberedPort_;
        rememberedPort_ = 0;
        if (number == 0 && !PortNumberFromName(entry.portName, number)) continue;
        if (number != 0 && TryPort(number, probe)) return true;
    }
    return false;
}

bool CAlcoTester::FindPort() {
    return FindPort([this] {
        LampCode code = LampNone;
        return GetLamp(code);
    });
}

bool CAlcoTester::TryPort(int number, const Probe& probe) {
    port_ = ports_.Open(number);
    if (!port_) return false;
    if (probe()) {
        rememberedPort_ = number;
        return true;
    }
    Close();
    return false;
}

bool CAlcoTester::GetLamp(LampCode& code) {
    if (!port_) return false;
    // Flushing waits until earlier output has left; it discards no input, so a reply that
    // came too late for the last query is read here in front of this one.
    if (!::FlushFileBuffers(port_.get())) return false;
    if (!WriteText(port_.get(), L"GETLAMP")) return false;
    // NOLINTNEXTLINE(bugprone-unused-return-value): a query that did not go out reads as no reply
    ::FlushFileBuffers(port_.get());
    ::Sleep(kReplyWaitMs);
    return ParseLampReply(ReadText(port_.get()), code);
}

bool CAlcoTester::Close() {
    if (!port_) return false;
    return ::CloseHandle(port_.release()) != FALSE;
}
