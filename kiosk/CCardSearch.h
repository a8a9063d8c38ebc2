#pragma once
// What follows a card on the idle screen: no database, an unknown card, a repeat test
// inside the block period, or the breath test. Plain logic behind ports: the dialog binds
// them to the setup holder, the lookup and the result queue; tests to a virtual clock.
#include "database/CResultQueue.h"
#include "database/EmployeeInfo.h"
#include "framework/Win32.h"

#include <string>
#include <vector>

class ICardSearchPorts {
public:
    virtual ~ICardSearchPorts() = default;

    // The settings and the connections again (the connection check also starts the retry
    // of queued results).
    virtual void LoadSettings() = 0;
    virtual void RefreshConnections() = 0;
    virtual bool HasAvailableDatabase() const = 0;
    virtual bool FindEmployee(EmployeeInfo& employee) = 0;
    // Found: the screen's photo and the purge of old photos, before the block check.
    virtual void OnEmployeeFound(const EmployeeInfo& employee) = 0;
    // This terminal's results still on their way into their profiles.
    virtual std::vector<QueuedResult> PendingResults() const = 0;
    virtual int BlockMinutes() const = 0;
    virtual SYSTEMTIME LocalNow() const = 0;
};

enum class CardSearchOutcome { NoConnection, NotFound, Blocked, Test };

class CCardSearch {
public:
    explicit CCardSearch(ICardSearchPorts& ports) : ports_(ports) {}

    // One search for the card the ports' lookup reads; employee receives who was found.
    CardSearchOutcome Search(EmployeeInfo& employee);

private:
    ICardSearchPorts& ports_;
};

// The employee's last test as the block check must see it: the later of the profile's
// "EbrodexDate" and the stamps of this terminal's pending results for the same folder.
std::wstring LastTestOf(const EmployeeInfo& employee, const std::vector<QueuedResult>& pending);
