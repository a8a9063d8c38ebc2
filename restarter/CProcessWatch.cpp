#include "restarter/CProcessWatch.h"

CProcessWatch::CProcessWatch(DWORD processId, const Opener& open) : process_(open(processId)) {}

bool CProcessWatch::Ended() const { return !process_ || ::WaitForSingleObject(process_.get(), 0) != WAIT_TIMEOUT; }

HANDLE CProcessWatch::OpenForWaiting(DWORD processId) { return ::OpenProcess(SYNCHRONIZE, FALSE, processId); }
