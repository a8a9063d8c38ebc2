#pragma once
// Serial port I/O of the tester link: opening a port with the tester's line settings,
// and text written and read with overlapped calls that wait for their own completion.
#include "framework/Handles.h"

#include <string>

// Opens "\\.\COMn" for overlapped I/O, exclusively, and applies the queue sizes, line
// settings (9600 8N1, no flow control, DTR and RTS off) and time-outs; an empty handle
// when the port is missing, taken, or refuses any of the settings.
fw::UniqueFile OpenTesterPort(int number);

// Writes the text in the ANSI code page; true when every byte went out.
bool WriteText(HANDLE port, const std::wstring& text);

// What the port has received so far (the bytes queued at the moment of the call), as text
// in the ANSI code page; empty when nothing is waiting. Never waits for more bytes.
std::wstring ReadText(HANDLE port);
