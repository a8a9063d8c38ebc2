#pragma once
// Breaks the rule: a component that reaches up for the kiosk window's messages.
#include "devices/CPort.h"
#include "kiosk/KioskMessages.h"
