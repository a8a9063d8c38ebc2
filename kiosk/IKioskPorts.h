#pragma once
// What the kiosk's state machine needs from its window and devices. The dialog is the
// product's implementation; tests stand in with a virtual clock and scripted devices.
#include "database/TestRecord.h"

class IKioskPorts {
public:
    virtual ~IKioskPorts() = default;

    // One-shot window timers.
    virtual void SetTimer(unsigned id, unsigned ms) = 0;
    virtual void KillTimer(unsigned id) = 0;

    // Recompose and repaint the whole screen.
    virtual void Refresh() = 0;

    virtual bool IsReaderOpen() const = 0;
    virtual bool IsTesterPresent() const = 0;

    // Timer 1: re-check the database connections (the setup holder).
    virtual void RefreshConnections() = 0;
    // Timer 2: the device manager's method 1; true asks to be called again.
    virtual bool PollDeviceManager() = 0;
    // Timer 3: one card poll of the test flow.
    virtual void PollCard() = 0;
    // Timer 7: start or stop the live picture for the current mode.
    virtual void SuperviseCamera() = 0;
    // Timers 14, 15, 16: the background slideshow (each re-arms itself as it needs).
    virtual void OnSlideshowTimer(unsigned id) = 0;

    // The local date and time now, as an OLE date.
    virtual double Now() const = 0;
    // A lamp reading during the breath test: the photo and, after alcohol, the data
    // files for the record. False when they could not be written.
    virtual bool RegisterAlcoData(LampCode lamp, const TestRecord& record) = 0;
    // The result step's save into the employee's profile; false when it failed.
    virtual bool SaveTestResult(const TestRecord& record) = 0;
};
