#pragma once
// The tester's answer to "GETLAMP" and the lamp it stands for.
#include <cstdint>
#include <string>

enum LampCode : std::int32_t {
    LampNone = 0,   // no lamp lit: no verdict yet
    LampRed = 1,    // alcohol detected
    LampGreen = 2,  // no alcohol
};

// True when the reply is one the tester gives ("true", "false" or an R…G…B… triple);
// code is the lamp it reports, or LampNone when the reply is not recognised.
bool ParseLampReply(const std::wstring& reply, LampCode& code);
