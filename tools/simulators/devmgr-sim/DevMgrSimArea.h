#pragma once
// The memory area through which tests drive and watch the stand-in device-manager
// control (devmgr-sim.dll): a named file mapping, so a test can watch a control
// hosted in its own process or in a kiosk it started. The control opens the area
// named by the environment variable EBX_DEVMGR_SIM_AREA, or the default name.
#include "tests/support/MappedArea.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

namespace devmgr_sim {

inline constexpr wchar_t AreaVariable[] = L"EBX_DEVMGR_SIM_AREA";
inline constexpr wchar_t DefaultAreaName[] = L"Local\\EbrodexDevMgrSimArea";
inline constexpr uint32_t AreaMagic = 0x4D564544;  // "DEVM"

// {01E4EF73-5600-4865-970B-A0D1B5FC2135}: the class the control registers under.
inline constexpr CLSID ControlClassId = {0x01E4EF73, 0x5600, 0x4865, {0x97, 0x0B, 0xA0, 0xD1, 0xB5, 0xFC, 0x21, 0x35}};
// {A2A528D4-2BCA-46EB-82C7-2CB80B273168}: the control's default source dispinterface.
inline constexpr IID EventInterface = {0xA2A528D4, 0x2BCA, 0x46EB, {0x82, 0xC7, 0x2C, 0xB8, 0x0B, 0x27, 0x31, 0x68}};

// How the control tells a host its event interface. A control picks it when created.
enum Discovery : int32_t {
    // IProvideClassInfo2::GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID) only: no type
    // information, and a property-notification connection point listed first.
    DiscoveryClassInfo2 = 0,
    // IProvideClassInfo only: the coclass type information marks the default source
    // (after a non-default one); the property-notification point is still listed first.
    DiscoveryTypeInfo = 1,
    // No class information at all: the event connection point is listed first.
    DiscoveryConnectionPoints = 2,
};

struct Call {
    int32_t dispId;
    int32_t argCount;
    int32_t firstArgType;  // VARTYPE of rgvarg[cArgs - 1], VT_EMPTY without arguments
    int32_t firstArgValue;
    int32_t accepted;  // 0: refused because the control was not ready
};

struct Event {
    int32_t dispId;  // 1 or 6
    uint32_t value;  // event 1
    int32_t flag;    // event 6
    wchar_t serialNumber[64];
    wchar_t productTag[64];
};

inline constexpr int MaxCalls = 64;
inline constexpr int MaxEvents = 32;

struct Area {
    uint32_t magic;

    // Kept by the control objects across resets: what is alive and held now.
    volatile LONG liveObjects;  // every COM object of the DLL
    volatile LONG liveControls;
    volatile LONG heldHostReferences;  // references the controls hold on their host's objects
    volatile LONG advisedSinks;

    // Written by the test.
    int32_t discovery;
    uint32_t pollAnswer;         // method 1's answer
    volatile LONG eventsQueued;  // events[0 .. eventsQueued) are to be fired, in order
    Event events[MaxEvents];

    // Written by the latest control.
    volatile LONG eventsFired;  // fired on a timer while active, or inside method 1
    volatile LONG eventThread;  // thread of the latest event
    int32_t siteSetBeforeInit;
    int32_t initialised;
    int32_t active;
    int32_t closed;
    int32_t userMode;          // ambient UserMode at activation: 1, 0, -1 unanswered
    int32_t frameWindowKnown;  // the in-place frame answered GetWindow
    uint64_t siteWindow;       // the window the in-place site gave
    uint64_t controlWindow;
    RECT position;
    volatile LONG refusedActivations;
    // The latest control's way out, one letter a step: U Unadvise, D InPlaceDeactivate,
    // C Close, S SetClientSite(NULL), R its last reference released.
    char teardown[16];
    volatile LONG callCount;
    Call calls[MaxCalls];
};

inline std::wstring AreaName() { return sim_area::NameFrom(AreaVariable, DefaultAreaName); }

// Opens (or makes) the area; a new area starts out reset.
class AreaView : public sim_area::MappedArea<Area, AreaMagic> {
public:
    explicit AreaView(const std::wstring& name = AreaName()) : MappedArea(name) {
        if (Fresh()) Reset();
    }

    // Everything but the live counts back to the start: no calls, no events,
    // discovery by IProvideClassInfo2, method 1 answering 1.
    void Reset() {
        Area& a = **this;
        a.discovery = DiscoveryClassInfo2;
        a.pollAnswer = 1;
        a.eventsQueued = 0;
        std::memset(a.events, 0, sizeof(a.events));
        a.eventsFired = 0;
        a.eventThread = 0;
        a.siteSetBeforeInit = a.initialised = a.active = a.closed = 0;
        a.userMode = -1;
        a.frameWindowKnown = 0;
        a.siteWindow = a.controlWindow = 0;
        a.position = RECT{-1, -1, -1, -1};
        a.refusedActivations = 0;
        std::memset(a.teardown, 0, sizeof(a.teardown));
        a.callCount = 0;
        std::memset(a.calls, 0, sizeof(a.calls));
    }

    // Queues an event for the control to fire; false when the queue is full.
    bool QueueEvent1(uint32_t value) {
        Event e = {};
        e.dispId = 1;
        e.value = value;
        return Queue(e);
    }
    bool QueueEvent6(const wchar_t* serialNumber, const wchar_t* productTag, int32_t flag) {
        Event e = {};
        e.dispId = 6;
        e.flag = flag;
        std::wcsncpy(e.serialNumber, serialNumber, 63);
        std::wcsncpy(e.productTag, productTag, 63);
        return Queue(e);
    }

private:
    bool Queue(const Event& e) {
        Area& a = **this;
        const LONG next = a.eventsQueued;
        if (next >= MaxEvents) return false;
        a.events[next] = e;
        ::MemoryBarrier();
        ::InterlockedExchange(&a.eventsQueued, next + 1);
        return true;
    }
};

}  // namespace devmgr_sim
