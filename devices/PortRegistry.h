#pragma once
// Registry reads of the port discovery: string values and COM port numbers.
#include "framework/Win32.h"

#include <string>

// Reads a REG_SZ or REG_EXPAND_SZ value (unexpanded); any other type fails.
bool QueryStringValue(HKEY key, const wchar_t* valueName, std::wstring& text);

// Port number of a "COMn" name ("com3", "COM10:" too); false when the name does not start
// with "COM" or nothing follows it. A tail without leading digits gives true and 0.
bool PortNumberFromName(const std::wstring& portName, int& number);

// Port number from the "PortName" value of an open device registry key.
bool GetPortNumber(HKEY deviceKey, int& number);
