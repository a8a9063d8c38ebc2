#pragma once
// Keeps the rule: the work log is the one part of app/ a component may use.
#include "app/EventLog.h"
#include "storage/CFile.h"
