#pragma once
// The one place that includes the Windows headers, in the order they need.
#include <winsock2.h>
#include <windows.h>
#include <objidl.h>
#include <ole2.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
