#pragma once
// Not a component: the kiosk may include the application.
#include "app/InstanceWindow.h"
