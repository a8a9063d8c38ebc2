#pragma once
// The terminal's three site-specific messages: their settings keys and default texts,
// always in this order (the index is used by the settings page, the editor and the kiosk).
#include <string>

enum TerminalMessage : int {
    MessageIdle = 0,        // idle screen
    MessageResultGood = 1,  // after a passed test
    MessageResultBad = 2,   // after a failed test
};

constexpr int kTerminalMessageCount = 3;

const wchar_t* TerminalMessageKey(TerminalMessage message);
const wchar_t* TerminalMessageDefault(TerminalMessage message);
// The caption of the message's row in the messages editor.
const wchar_t* TerminalMessageCaption(TerminalMessage message);
